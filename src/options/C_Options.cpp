// The option set, the accessors and both products' spelling and category tables, all expanded from
// C_OptionTable.def. The spelling tables are computed and sorted at compile time, so they are constant data
// before any code runs.
#include "options/C_Options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "options/C_CmdArgs.h"

// Strips the parentheses of a Spellings argument, so that `C_UNPAREN Spellings` with Spellings
// written as ("a", "b") expands to the bare list "a", "b" inside a brace initialiser.
#define C_UNPAREN(...) __VA_ARGS__

// Each table row adds one member initialiser that begins with a comma after U_Ref(). Because the
// members are declared from the same .def file, the initialisers follow declaration order. Rows
// written with C_OPTION_DEFAULT also pass their default.
C_Options::C_Options(C_CmdArgs* cmdArgs)
    : U_Ref()
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) , m_##Accessor(U_String(Name))
#define C_OPTION_DEFAULT(Accessor, Name, Kind, Default, CategoryC, CategoryCpp, Spellings) \
  , m_##Accessor(U_String(Name), Default)
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) , m_##Accessor(U_String(Name))
#include "options/C_OptionTable.def"
{
  // Runs in the body, after every member exists, so forgetall and undef can be bound.
  setCmdArgs(cmdArgs);
}

// Copies each member, but does not call setCmdArgs, so the copied forgetall and undef stay unbound
// until the owner binds them.
C_Options::C_Options(C_Options const& other)
    : U_Ref(other)
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) , m_##Accessor(other.m_##Accessor)
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) , m_##Accessor(other.m_##Accessor)
#include "options/C_OptionTable.def"
{
}

C_Options::~C_Options() {}

// Only these two members act on a C_CmdArgs; the other kinds need no binding.
void C_Options::setCmdArgs(C_CmdArgs* cmdArgs) {
  m_ForgetAll.setCmdArgs(cmdArgs);
  m_Undef.setCmdArgs(cmdArgs);
}

// One accessor for each spelled option. Their member-function pointers become the accessor column
// of the spelling and category tables.
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) \
  C_OptionBase& C_Options::getAsBaseArg##Accessor() { return m_##Accessor; }
#include "options/C_OptionTable.def"

// Two free accessors per option. The form without arguments looks up the global C_CmdArgs on every
// call, so it sees whatever option set is global at that time.
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings)                 \
  C_Option##Kind& C_getArg##Accessor(C_Options& options) { return options.m_##Accessor; } \
  C_Option##Kind& C_getArg##Accessor() { return C_getArg##Accessor(C_CmdArgs::getGlobal().getOptions()); }
// Unspelled options get the same free accessors; the -1 categories and empty spellings are not
// used by this expansion.
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) C_OPTION(Accessor, Name, Kind, -1, -1, ())
#include "options/C_OptionTable.def"

// Calls the member-function pointer on `options`, returning that member as its base.
C_OptionBase& C_getOptionBase(C_Options& options, C_OptionAccessor accessor) { return (options.*accessor)(); }

C_OptionBase& C_getGlobalOptionBase(C_OptionAccessor accessor) {
  return C_getOptionBase(C_CmdArgs::getGlobal().getOptions(), accessor);
}

namespace {

// Index of a product's column in the vocabulary rows.
enum ProductColumn { kColumnC = 0, kColumnCpp = 1 };

// One spelled option of the vocabulary.
struct VocabularyRow {
  C_OptionAccessor accessor;
  int category[2];  // -1: not accepted by that product
  // Points at the option's kSpellings array; spellingCount gives its length.
  char const* const* spellings;
  int spellingCount;
};

// One array of spellings per spelled option, so the rows below can point at it from constant data.
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) \
  constexpr char const* kSpellings##Accessor[] = {C_UNPAREN Spellings};
#include "options/C_OptionTable.def"

constexpr VocabularyRow kVocabulary[] = {
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) \
  {&C_Options::getAsBaseArg##Accessor,                                    \
   {CategoryC, CategoryCpp},                                              \
   kSpellings##Accessor,                                                  \
   static_cast<int>(std::size(kSpellings##Accessor))},
#include "options/C_OptionTable.def"
};

// Adds up the spellings of every row the product accepts, which fixes the spelling table's array
// size at compile time.
constexpr std::size_t countSpellings(ProductColumn column) {
  std::size_t count = 0;
  for (VocabularyRow const& row : kVocabulary) {
    if (row.category[column] != -1) count += static_cast<std::size_t>(row.spellingCount);
  }
  return count;
}

// Byte-wise order of two NUL-terminated spellings, as unsigned bytes.
constexpr bool spellingLess(char const* a, char const* b) {
  // Stops at the first differing byte or at the end of `a`. A prefix sorts first: for "in" and
  // "include" the loop stops at '\0' against 'c', so it returns true. Equal strings return false.
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

// The spelling table of one product: every spelling of its options, sorted (insertion sort; the tables are
// nearly in order already, because most options sort near their neighbours).
template <ProductColumn Column>
constexpr std::array<C_OptionMapping, countSpellings(Column)> buildSpellingTable() {
  // The array is value-initialised so every slot can be assigned inside constant evaluation.
  std::array<C_OptionMapping, countSpellings(Column)> table{};
  std::size_t used = 0;
  for (VocabularyRow const& row : kVocabulary) {
    if (row.category[Column] == -1) continue;
    for (int i = 0; i < row.spellingCount; ++i) {
      C_OptionMapping entry{row.spellings[i], row.accessor};
      std::size_t pos = used;
      // Shifts larger entries one slot up. The comparison is strict, so equal spellings keep
      // vocabulary order.
      while (pos > 0 && spellingLess(entry.spelling, table[pos - 1].spelling)) {
        table[pos] = table[pos - 1];
        --pos;
      }
      table[pos] = entry;
      ++used;
    }
  }
  return table;
}

constexpr auto kRUVTable = buildSpellingTable<kColumnC>();
constexpr auto kDUVERTable = buildSpellingTable<kColumnCpp>();

// Listing order: member order with the C_LISTED_BEFORE moves applied, restricted to the product's options.
C_OptionCategoryTable buildCategoryTable(ProductColumn column) {
  // Works on a copy of the vocabulary, so the moves do not touch the constant data.
  std::vector<VocabularyRow> order(std::begin(kVocabulary), std::end(kVocabulary));
  auto find = [&order](C_OptionAccessor accessor) {
    return std::find_if(order.begin(), order.end(),
                        [accessor](VocabularyRow const& row) { return row.accessor == accessor; });
  };
  // Erases the moved row before it looks for the anchor, because the erase shifts the rows after
  // it. Both rows are used without checking that find met them.
  auto moveBefore = [&order, &find](C_OptionAccessor moved, C_OptionAccessor anchor) {
    auto from = find(moved);
    VocabularyRow row = *from;
    order.erase(from);
    order.insert(find(anchor), row);
  };
#define C_LISTED_BEFORE(Moved, Anchor) moveBefore(&C_Options::getAsBaseArg##Moved, &C_Options::getAsBaseArg##Anchor);
#include "options/C_OptionTable.def"

  C_OptionCategoryTable table;
  for (VocabularyRow const& row : order) {
    // Leaves out options this product does not accept, marked by category -1.
    if (row.category[column] == -1) continue;
    table.emplace_back(row.accessor, static_cast<C_OptionCategory::Kind>(row.category[column]));
  }
  return table;
}

}  // namespace

C_OptionMapping const* const C_optionRUVTable = kRUVTable.data();
int const C_optionRUVTableSize = static_cast<int>(kRUVTable.size());
C_OptionMapping const* const C_optionDUVERTable = kDUVERTable.data();
int const C_optionDUVERTableSize = static_cast<int>(kDUVERTable.size());

C_OptionCategoryTable const& C_getRUVOptionCategoryTable() {
  // Built on the first call; the static keeps it for the rest of the process.
  static C_OptionCategoryTable const table = buildCategoryTable(kColumnC);
  return table;
}

C_OptionCategoryTable const& C_getDUVEROptionCategoryTable() {
  static C_OptionCategoryTable const table = buildCategoryTable(kColumnCpp);
  return table;
}

void C_resetRUVOptionDefaults(C_Options&) {}

// resetDefault changes the value only while preproccppkeywords has not been given, so a value the
// user gave survives.
void C_resetDUVEROptionDefaults(C_Options& options) { C_getArgPreProcCppKeywords(options).resetDefault(true); }

QL_String QL_getFilenameDisplayPath(C_Options& options, QL_Filename const& file) {
  return C_getArgExpandFilenames(options) ? file.getAbsPath() : file.getRelPath();
}
