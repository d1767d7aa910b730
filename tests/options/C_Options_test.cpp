// The option vocabulary: spelling tables, category tables, accessors, defaults and product defaults.
#include "options/C_Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "options/C_CmdArgs.h"
#include "options/C_Product.h"

namespace {

// Expected figures for one product: its spelling table with its actual and expected sizes, and the
// getter of its category table with the expected entry count.
struct TableFigures {
  char const* product;
  C_OptionMapping const* table;
  int size;
  int expectedSize;
  C_OptionCategoryTable const& (*categoryTable)();
  std::size_t expectedCategories;
};

std::vector<TableFigures> figures() {
  // RUV is expected to have 173 spellings and 92 categorised options, and DUVER 234 and 121.
  return {{"RUV", C_optionRUVTable, C_optionRUVTableSize, 173, &C_getRUVOptionCategoryTable, 92},
          {"DUVER", C_optionDUVERTable, C_optionDUVERTableSize, 234, &C_getDUVEROptionCategoryTable, 121}};
}

TEST(OptionTablesTest, SizesOrderAndSpellingsMatchTheVocabulary) {
  for (TableFigures const& f : figures()) {
    SCOPED_TRACE(f.product);
    EXPECT_EQ(f.expectedSize, f.size);
    EXPECT_EQ(f.expectedCategories, f.categoryTable().size());
    std::set<std::string> seen;
    for (int i = 0; i < f.size; ++i) {
      std::string spelling = f.table[i].spelling;
      // Each spelling must be unique and have no upper-case letter.
      EXPECT_TRUE(seen.insert(spelling).second) << "duplicate " << spelling;
      for (char c : spelling) EXPECT_FALSE(c >= 'A' && c <= 'Z') << spelling;
      if (i > 0) {
        // Each spelling must sort strictly after the previous one by strcmp.
        EXPECT_LT(std::strcmp(f.table[i - 1].spelling, f.table[i].spelling), 0) << spelling;
      }
    }
    // Every option a product spells is listed once in its category table, and only those.
    std::vector<C_OptionAccessor> spelled;
    for (int i = 0; i < f.size; ++i) {
      // Several spellings can share an accessor ("n" and "no" both reach nomsg), so each accessor
      // is collected only once.
      if (std::find(spelled.begin(), spelled.end(), f.table[i].accessor) == spelled.end()) {
        spelled.push_back(f.table[i].accessor);
      }
    }
    // The counts must match, and each category entry must be among the spelled accessors.
    EXPECT_EQ(spelled.size(), f.categoryTable().size());
    for (auto const& entry : f.categoryTable()) {
      EXPECT_NE(spelled.end(), std::find(spelled.begin(), spelled.end(), entry.first));
    }
  }
}

TEST(OptionTablesTest, ProductRowsPointAtTheirTables) {
  // Row 0 is the DUVER table and row 1 the RUV table, with the same sizes as above.
  EXPECT_EQ(C_optionDUVERTable, productTable[0].optionTable);
  EXPECT_EQ(234, productTable[0].optionTableSize);
  EXPECT_EQ(C_optionRUVTable, productTable[1].optionTable);
  EXPECT_EQ(173, productTable[1].optionTableSize);
  EXPECT_EQ(0, productTable[2].kind);
}

// Counts the option set's members and getAsBaseArg accessors straight from the vocabulary list.
TEST(OptionTablesTest, VocabularyHas145MembersAnd141BaseAccessors) {
  int members = 0, baseAccessors = 0;
// Each vocabulary entry expands to increments: a spelled entry counts as both a member and a base
// accessor, and an unspelled entry counts only as a member, so four entries are unspelled.
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) ++members, ++baseAccessors;
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) ++members;
#include "options/C_OptionTable.def"
  EXPECT_EQ(145, members);
  EXPECT_EQ(141, baseAccessors);
}

// Spelling -> own name, per product ("" where the product does not spell it).
TEST(OptionTablesTest, SpellingsReachTheirOptions) {
  struct Case {
    char const* spelling;
    char const* inC;
    char const* inCpp;
  } const cases[] = {
      {"a", "align", "align"},
      {"k+r", "k+r", ""},
      {"c++03align", "", "c++03alignment"},
      {"d", "d", "d"},
      {"i", "i", "i"},
      {"n", "nomsg", "nomsg"},
      {"no", "nomsg", "nomsg"},
      {"rodozovud", "prodoption", "prodoption"},
      {"zocppoption", "prodoption", "prodoption"},
      {"sd", "", "systemdefine"},
      {"f", "forgetall", "forgetall"},
      {"forget", "forgetall", "forgetall"},
      {"t", "tabstop", "tabstop"},
      {"u", "unsignedchar", ""},
      {"remfdd", "rememberfirstdefinedirective", "rememberfirstdefinedirective"},
  };
  // "ruv" builds the C option set and "duver" the C++ one, so each table's accessor is resolved
  // against its own product.
  C_CmdArgs c("ruv");
  C_CmdArgs cpp("duver");
  for (Case const& k : cases) {
    SCOPED_TRACE(k.spelling);
    struct {
      C_CmdArgs* args;
      C_OptionMapping const* table;
      int size;
      char const* expected;
    } const products[] = {{&c, C_optionRUVTable, C_optionRUVTableSize, k.inC},
                          {&cpp, C_optionDUVERTable, C_optionDUVERTableSize, k.inCpp}};
    for (auto const& p : products) {
      std::string found;
      for (int i = 0; i < p.size; ++i) {
        // The name comes from the option the accessor reaches, which can differ from the spelling
        // ("rodozovud" reaches prodoption); it stays empty when the product has no such spelling.
        if (std::string(p.table[i].spelling) == k.spelling) {
          found = C_getOptionBase(p.args->getOptions(), p.table[i].accessor).getName();
        }
      }
      EXPECT_EQ(p.expected, found);
    }
  }
}

// Names come in category-table order, which is the listing order.
std::vector<std::string> listedNames(C_OptionCategoryTable const& table, C_Options& options) {
  std::vector<std::string> names;
  for (auto const& entry : table) names.push_back(C_getOptionBase(options, entry.first).getName());
  return names;
}

// A missing name gives names.size(), so a check that one name directly follows another fails when
// both are missing.
std::size_t position(std::vector<std::string> const& names, std::string const& name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return names.size();
}

TEST(OptionTablesTest, ListingOrderFollowsMembersWithTheThreeMoves) {
  C_CmdArgs c("ruv");
  std::vector<std::string> inC = listedNames(C_getRUVOptionCategoryTable(), c.getOptions());
  // In C, "i" comes right after "ident", and "unsignedchar" right after "undef".
  EXPECT_EQ(position(inC, "ident") + 1, position(inC, "i"));
  EXPECT_EQ(position(inC, "undef") + 1, position(inC, "unsignedchar"));
  EXPECT_EQ("align", inC.front());
  EXPECT_EQ("xnamelength", inC.back());

  C_CmdArgs cpp("duver");
  std::vector<std::string> inCpp = listedNames(C_getDUVEROptionCategoryTable(), cpp.getOptions());
  EXPECT_EQ(position(inCpp, "ident") + 1, position(inCpp, "i"));
  // In C++, the three c++03 entries must sit together directly after c++03nostaticassert.
  std::size_t unicode = position(inCpp, "c++03nounicodechartypes");
  EXPECT_EQ(unicode + 1, position(inCpp, "c++03nouserdefinedliterals"));
  EXPECT_EQ(unicode + 2, position(inCpp, "c++03nullptr"));
  EXPECT_EQ(position(inCpp, "c++03nostaticassert") + 1, unicode);
  EXPECT_EQ("warnpragma", inCpp.back());
}

TEST(OptionTablesTest, CategoriesOfSampleOptions) {
  struct Case {
    C_OptionAccessor accessor;
    int inC;  // -1: not listed
    int inCpp;
  } const cases[] = {
      {&C_Options::getAsBaseArgAlign, 0, 0},  {&C_Options::getAsBaseArgDebug, 3, 3},
      {&C_Options::getAsBaseArgPpOnly, 2, 0}, {&C_Options::getAsBaseArgCreatePPH, -1, 3},
      {&C_Options::getAsBaseArgHeap, 0, -1},  {&C_Options::getAsBaseArgCrossModuleAnalysisFile, 2, 2},
  };
  // An accessor not in the table gives -1, as Heap does for C++ and CreatePPH for C.
  auto categoryOf = [](C_OptionCategoryTable const& table, C_OptionAccessor accessor) {
    for (auto const& entry : table) {
      if (entry.first == accessor) return static_cast<int>(entry.second);
    }
    return -1;
  };
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // Accessors cannot be printed, so the case index identifies a failing case.
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].inC, categoryOf(C_getRUVOptionCategoryTable(), cases[i].accessor));
    EXPECT_EQ(cases[i].inCpp, categoryOf(C_getDUVEROptionCategoryTable(), cases[i].accessor));
  }
}

TEST(OptionSetTest, MembersStartAtTheirDefaults) {
  // No owning C_CmdArgs is needed just to build and read the option set.
  C_Options options(nullptr);
  EXPECT_EQ("maxerrors", C_getArgMaxErrors(options).getName());
  EXPECT_EQ(0, static_cast<int>(C_getArgMaxErrors(options)));
  EXPECT_EQ(512, static_cast<int>(C_getArgHeap(options)));
  EXPECT_EQ(200, static_cast<int>(C_getArgMaxRecursiveTemplateNestingDepth(options)));
  EXPECT_EQ(8, static_cast<int>(C_getArgTabStop(options)));
  EXPECT_EQ("exdented", C_getArgStyle(options).str());
  EXPECT_TRUE(C_getArgNoGen(options));
  EXPECT_TRUE(C_getArgExpandFilenames(options));
  EXPECT_FALSE(C_getArgPreProcCppKeywords(options));
  // An option's own name can differ from its accessor's name, as KandR's "k+r" shows.
  EXPECT_EQ("k+r", C_getArgKandR(options).getName());
  EXPECT_EQ("c++03alignment", C_getArgCpp03Alignment(options).getName());
  EXPECT_EQ("rememberfirstdefinedirective", C_getArgREMemberFirstDefineDirective(options).getName());
  // Members no product spells still have their accessors.
  EXPECT_EQ("classpath", C_getArgClassPath(options).getName());
  EXPECT_EQ(nullptr, C_getArgClosePrec(options).c_str());
  EXPECT_TRUE(C_getArgJavaDocTag(options).empty());
  EXPECT_EQ("syntaxreccmds", C_getArgSyntaxRecCmds(options).getName());
  // Every base accessor reaches an option that is not given yet.
  for (int i = 0; i < C_optionDUVERTableSize; ++i) {
    EXPECT_FALSE(C_getOptionBase(options, C_optionDUVERTable[i].accessor).isSet());
  }
}

TEST(OptionSetTest, ProductDefaults) {
  C_Options options(nullptr);
  // The RUV defaults leave the keyword option off, while the DUVER defaults turn it on.
  C_resetRUVOptionDefaults(options);
  EXPECT_FALSE(C_getArgPreProcCppKeywords(options));
  C_resetDUVEROptionDefaults(options);
  EXPECT_TRUE(C_getArgPreProcCppKeywords(options));

  // A value already given is kept.
  C_Options given(nullptr);
  std::istringstream minus("-");
  // A suffix "-" gives the option as off before the product defaults are applied.
  C_getArgPreProcCppKeywords(given).handleArgument(minus, C_HasSuffix(true));
  C_resetDUVEROptionDefaults(given);
  EXPECT_FALSE(C_getArgPreProcCppKeywords(given));
  C_getArgPreProcCppKeywords(given).resetOption();
  // The DUVER default was recorded while the given value stayed in place, so reset brings it out
  // as true.
  EXPECT_TRUE(C_getArgPreProcCppKeywords(given));
}

TEST(OptionSetTest, CopyCopiesEveryValue) {
  C_Options options(nullptr);
  std::istringstream words("7\nFOO=1\n");
  // Both options read from one stream in order: maxerrors takes "7", then the define list takes
  // "FOO=1".
  C_getArgMaxErrors(options).handleArgument(words, C_HasSuffix(false));
  C_getArgDefines(options).handleArgument(words, C_HasSuffix(false));
  // The copy keeps each value and whether it was given.
  C_Options copy(options);
  EXPECT_EQ(7, static_cast<int>(C_getArgMaxErrors(copy)));
  EXPECT_TRUE(C_getArgMaxErrors(copy).isSet());
  EXPECT_EQ("FOO=1, ", C_getArgDefines(copy).getValueRepresentation());
}

}  // namespace
