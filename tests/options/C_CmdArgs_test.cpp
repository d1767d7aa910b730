// Command-line processing: product identification, the argument loop, matching, messages and the two error
// switches, validation, the settings listing and the global instance.
#include "options/C_CmdArgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "options/C_AnalyserConfig.h"
#include "options/C_ConfigurationException.h"
#include "options/C_Product.h"
#include "support/TestSupport.h"

namespace {

// Binary directories without configuration files, so that processing reads the arguments only.
class CmdArgsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so m_bin exists before both guards point the
  // two products' binary variables at its empty directory.
  CmdArgsTest() : m_bin(), m_c("ZOCBIN", m_bin.path()), m_cpp("ZOCPPBIN", m_bin.path()) {}

  velktest::TempDir m_bin;
  velktest::EnvGuard m_c;
  velktest::EnvGuard m_cpp;
};

// Everything one run leaves behind: the argument set, the words that were not options, and the
// text written to each stream.
struct Outcome {
  U_BPtr<C_CmdArgs> args;
  C_OrphanStringHandler orphans;
  std::string err;
  std::string out;
};

// The captures start after construction, so err and out hold only what process() writes.
void runWords(Outcome& outcome, char const* product, std::vector<std::string> const& words) {
  std::vector<char const*> argv;
  for (std::string const& word : words) argv.push_back(word.c_str());
  outcome.args = new C_CmdArgs(product, static_cast<int>(argv.size()), argv.data());
  velktest::StreamCapture err(std::cerr);
  velktest::StreamCapture out(std::cout);
  outcome.args->process(outcome.orphans);
  outcome.err = err.text();
  outcome.out = out.text();
}

// Puts a '|' after each word, e.g. {"a.c", "b.c"} gives "a.c|b.c|", so an empty list gives "".
std::string orphansOf(C_OrphanStringHandler const& orphans) {
  std::string all;
  for (U_String const& word : orphans) all += word + "|";
  return all;
}

// Only exact names match, in any case: "ruv" gives 1, and "ruv++", "duver" and "ruvPP" give 0;
// anything longer, shorter, with a path or a suffix, and null give -1.
TEST(ProductTest, ExecutableNameSelectsTheProduct) {
  struct Case {
    char const* name;
    int index;
  } const cases[] = {
      {"ruv", 1},   {"RUV", 1},      {"Ruv", 1},         {"ruv++", 0},      {"RUV++", 0},     {"DUVER", 0},
      {"duver", 0}, {"ruvPP", 0},    {"ruv2", -1},       {"duver.exe", -1}, {"/bin/ruv", -1}, {"", -1},
      {"ru", -1},   {"ruv++++", -1}, {"duverduver", -1}, {nullptr, -1},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.name ? k.name : "(null)");
    EXPECT_EQ(k.index, C_getProductIndex(k.name));
    EXPECT_EQ(k.index != -1, validateProduct(k.name));
    EXPECT_EQ(k.index, productIndex);
    C_Product product(k.name);
    EXPECT_EQ(k.index, product.getIndex());
    EXPECT_EQ(k.index != -1, product.isValid());
  }
  // validateProduct sets the global productIndex, so it is cleared before products are built
  // again.
  productIndex = -1;
  EXPECT_EQ(2, C_Product("ruv++").getKind());
  EXPECT_EQ(1, C_Product("ruv").getKind());
  EXPECT_EQ(1, C_Product::getGlobal().getKind());  // the last valid product built
  EXPECT_STREQ("RUV++", DUVER_PRODUCT);
  EXPECT_STREQ("ruv", RUV_BASE);
}

// Each product row carries its environment variable names, its configuration file name, and the
// functions that supply its category table and reset its defaults.
TEST(ProductTest, ProductRowsHoldTheProductNames) {
  EXPECT_STREQ("DUVER", productTable[0].name);
  EXPECT_STREQ("ZOCPPBIN", productTable[0].binEnvVariable);
  EXPECT_STREQ("duver", productTable[0].configName);
  EXPECT_STREQ("ZOCOUTPATH", productTable[1].outputPathEnvVariable);
  EXPECT_STREQ("ZOCHELPFILES", productTable[1].helpEnvVariable);
  EXPECT_EQ(&C_getRUVOptionCategoryTable, productTable[1].categoryTableFn);
  EXPECT_EQ(&C_resetDUVEROptionDefaults, productTable[0].resetDefaultsFn);
}

TEST(ProductTest, UnsetBinaryDirectoryDoesNotStopConstruction) {
  velktest::EnvGuard unset("ZOCBIN");
  C_Product product("ruv");
  EXPECT_TRUE(product.isValid());
}

// Word lists -> one option's representation, messages on standard error and the non-option words.
TEST_F(CmdArgsTest, WordsAndTheirEffect) {
  // Values can be attached with '=', attached directly, or given as the next word; abbreviations
  // such as "maxerr" match, and the last value given wins. A switch shows "+ (on)", a trailing '-'
  // turns it off, and "=-" is rejected. "-dEBUG=1" goes to debug, because the longest prefix wins,
  // while in ruv "-systemdefine" is read as "-s" (size) with the value "ystemdefine". Unknown
  // words are reported and the loop goes on; empty words are dropped.
  struct Case {
    char const* product;
    std::vector<std::string> words;
    C_OptionAccessor option;
    std::string representation;
    std::string err;
    std::string orphans;
  } const cases[] = {
      // clang-format off
      {"ruv", {"-MAXERRORS=3"}, &C_Options::getAsBaseArgMaxErrors, "3", "", ""},
      {"ruv", {"-maxerrors5"}, &C_Options::getAsBaseArgMaxErrors, "5", "", ""},
      {"ruv", {"-maxerrors", "5"}, &C_Options::getAsBaseArgMaxErrors, "5", "", ""},
      {"ruv", {"-maxerr=4", "-maxerrors=6"}, &C_Options::getAsBaseArgMaxErrors, "6", "", ""},
      {"ruv", {"-maxerr"}, &C_Options::getAsBaseArgMaxErrors, "0",
       "\nERROR: Argument expected after maxerrors\n\n", ""},
      {"ruv", {"-no", "5"}, &C_Options::getAsBaseArgNoMsg, "5", "", ""},
      {"ruv", {"-n1-3,7"}, &C_Options::getAsBaseArgNoMsg, "1-3 7", "", ""},
      {"ruv", {"-nomsg", "9"}, &C_Options::getAsBaseArgNoMsg, "9", "", ""},
      {"ruv", {"-nosort"}, &C_Options::getAsBaseArgNoSort, "+ (on)", "", ""},
      {"ruv", {"-nosort"}, &C_Options::getAsBaseArgNoMsg, "", "", ""},
      {"ruv", {"-nogen"}, &C_Options::getAsBaseArgNoGen, "+ (on)", "", ""},
      {"ruv", {"-nogen-"}, &C_Options::getAsBaseArgNoGen, "- (off)", "", ""},
      {"ruv", {"-NG-"}, &C_Options::getAsBaseArgNoGen, "- (off)", "", ""},
      {"ruv", {"-nogen=-"}, &C_Options::getAsBaseArgNoGen, "+ (on)",
       "\nERROR: = is not a valid argument for option: nogen\n\n", ""},
      {"ruv", {"-dEBUG=1"}, &C_Options::getAsBaseArgDebug, "1, ", "", ""},
      {"ruv", {"-dEBUG=1"}, &C_Options::getAsBaseArgDefines, "", "", ""},
      {"ruv", {"-dFOO"}, &C_Options::getAsBaseArgDefines, "FOO, ", "", ""},
      {"ruv", {"-d", "A=1", "-dB"}, &C_Options::getAsBaseArgDefines, "A=1, B, ", "", ""},
      {"ruv", {"-systemdefine"}, &C_Options::getAsBaseArgSize, "ystemdefine, ", "", ""},
      {"duver", {"-systemdefine", "X"}, &C_Options::getAsBaseArgSystemDefine, "X, ", "", ""},
      {"duver", {"-sdY"}, &C_Options::getAsBaseArgSystemDefine, "Y, ", "", ""},
      {"ruv", {"-k+r", "on"}, &C_Options::getAsBaseArgKandR, "on", "", ""},
      {"duver", {"-k+r"}, &C_Options::getAsBaseArgKandR, "",
       "\nERROR: Unknown argument: -k+r\n\n", ""},
      {"ruv", {"-"}, &C_Options::getAsBaseArgMaxErrors, "0", "\nERROR: Unknown argument: -\n\n", ""},
      {"ruv", {"-zzz", "a.c", "-yy"}, &C_Options::getAsBaseArgMaxErrors, "0",
       "\nERROR: Unknown argument: -zzz\n\n\nERROR: Unknown argument: -yy\n\n", "a.c|"},
      {"ruv", {"+x", "a.c", "", "b.c"}, &C_Options::getAsBaseArgMaxErrors, "0", "", "+x|a.c|b.c|"},
      {"ruv", {"-t4", "-tab=2"}, &C_Options::getAsBaseArgTabStop, "2", "", ""},
      {"ruv", {"-maxerrors", "3", "-f", "maxerr"}, &C_Options::getAsBaseArgMaxErrors, "0", "", ""},
      {"ruv", {"-forget=MAXERRORS", "-maxerrors=2"}, &C_Options::getAsBaseArgMaxErrors, "2", "", ""},
      {"ruv", {"-forget", "zzz"}, &C_Options::getAsBaseArgMaxErrors, "0",
       "\nERROR: zzz is not a valid argument for option: forgetall\n\n", ""},
      {"ruv", {"-dFOO", "-dFOO=1", "-dFOO=", "-dFOOBAR", "-dfoo", "-undef", "FOO"},
       &C_Options::getAsBaseArgDefines, "FOOBAR, foo, ", "", ""},
      {"ruv", {"-dFOO", "-dFOO=1", "-dBAR", "-undef=FOO"}, &C_Options::getAsBaseArgUndef, "FOO, FOO=1, ", "", ""},
      {"duver", {"-dFOO", "-sdFOO=2", "-sdBAR", "-undef", "FOO"}, &C_Options::getAsBaseArgSystemDefine, "BAR, ",
       "", ""},
      {"duver", {"-dFOO", "-sdFOO=2", "-undef", "FOO"}, &C_Options::getAsBaseArgUndef, "FOO, FOO=2, ", "", ""},
      {"ruv", {"-dA", "-undef", "A=1"}, &C_Options::getAsBaseArgDefines, "A, ",
       "\nERROR: A=1 is not a valid argument for option: undef\n\n", ""},
      {"ruv", {"-prodoption=x", "-vo", "y", "-zocppoption", "z"}, &C_Options::getAsBaseArgProdOption, "x, y, z, ",
       "", ""},
      {"ruv", {"-i/usr/include", "-i", "inc"}, &C_Options::getAsBaseArgIncludes, "/usr/include, inc", "", ""},
      {"ruv", {"-via=/nonexistent/v.txt"}, &C_Options::getAsBaseArgVia, "",
       "\nERROR: Unable to open /nonexistent/v.txt\n\n", ""},
      // clang-format on
  };
  // In the undef cases, undef removes every define with exactly that name (case-sensitive) and
  // lists the removed entries, e.g. "FOO, FOO=1, ", while "-dfoo" and "-dFOOBAR" stay.
  for (Case const& k : cases) {
    std::string trace = k.product;
    for (std::string const& word : k.words) trace += " " + word;
    SCOPED_TRACE(trace);
    Outcome outcome;
    runWords(outcome, k.product, k.words);
    // Without an error switch the set stays valid even when messages were written.
    EXPECT_TRUE(outcome.args->isValid());
    // The accessor picks the option that the case checks, out of the processed set.
    EXPECT_EQ(k.representation, C_getOptionBase(outcome.args->getOptions(), k.option).getValueRepresentation());
    EXPECT_EQ(k.err, outcome.err);
    EXPECT_EQ(k.orphans, orphansOf(outcome.orphans));
  }
}

TEST_F(CmdArgsTest, EchoPrintsWhenRead) {
  Outcome outcome;
  // Each echo value is printed to standard output as it is read, with a line feed after it.
  runWords(outcome, "ruv", {"-e", "one", "-echo=two"});
  EXPECT_EQ("one\ntwo\n", outcome.out);
}

// "-eica" turns an unknown argument into an exception; "-eicv" does the same for a bad value, a
// missing value and a via file that cannot be opened, while unknown arguments are still only
// reported. "-errorinvalidcfgarg" acts like "-eica" here, and "-eica-" switches it off again.
// Messages written before the switch turns on stay on standard error.
TEST_F(CmdArgsTest, ErrorSwitchesEndProcessing) {
  struct Case {
    std::vector<std::string> words;
    std::string thrown;  // "" when processing completes
    std::string err;
  } const cases[] = {
      // clang-format off
      {{"-eica", "-zzz"}, "\nERROR: Unknown argument: -zzz\n\n", ""},
      {{"-zzz", "-errorinvalidcfgarg", "-yy", "-xx"}, "\nERROR: Unknown argument: -yy\n\n",
       "\nERROR: Unknown argument: -zzz\n\n"},
      {{"-eica", "-nogenx"}, "", "\nERROR: x is not a valid argument for option: nogen\n\n"},
      {{"-eicv", "-nogenx"}, "\nERROR: x is not a valid argument for option: nogen\n\n", ""},
      {{"-eicv", "-maxerr"}, "\nERROR: Argument expected after maxerrors\n\n", ""},
      {{"-eicv", "-via", "/nonexistent/v"}, "\nERROR: Unable to open /nonexistent/v\n\n", ""},
      {{"-eicv", "-zzz"}, "", "\nERROR: Unknown argument: -zzz\n\n"},
      {{"-eicv", "-eica-", "-zzz", "-maxerr"}, "\nERROR: Argument expected after maxerrors\n\n",
       "\nERROR: Unknown argument: -zzz\n\n"},
      // clang-format on
  };
  for (Case const& k : cases) {
    std::string trace;
    for (std::string const& word : k.words) trace += " " + word;
    SCOPED_TRACE(trace);
    std::vector<char const*> argv;
    for (std::string const& word : k.words) argv.push_back(word.c_str());
    C_CmdArgs args("ruv", static_cast<int>(argv.size()), argv.data());
    C_OrphanStringHandler orphans;
    velktest::StreamCapture err(std::cerr);
    std::string thrown;
    // productIndex is cleared beforehand, so the check after processing shows that process() puts
    // it back even when it throws.
    productIndex = -1;
    try {
      args.process(orphans);
    } catch (C_ConfigurationException const& e) {
      thrown = e.what();
    }
    EXPECT_EQ(k.thrown, thrown);
    EXPECT_EQ(k.err, err.text());
    // The set is valid exactly when nothing was thrown.
    EXPECT_EQ(k.thrown.empty(), args.isValid());
    EXPECT_EQ(-1, productIndex);  // restored either way
  }
}

// Attached via-file names (with or without '=') open the file where they stand; forget undoes what the
// configuration file gave, and the command line gives it again.
TEST_F(CmdArgsTest, AttachedViaNamesAndForgetAcrossSources) {
  // The configuration file in the binary directory adds maxerrors 5 and the define CFG before the
  // command line is read.
  m_bin.write("ruv.cfg", "#options\n-maxerrors 5\n-dCFG\n");
  // The via file's words are read at the place where the file is named: "v.c" comes before "a.c"
  // among the orphans, and "-via" + path works without '='. Reading the file through "-list" reads
  // it again, so VIA is defined twice. Forgetting d removes the configuration's CFG define.
  std::string via = m_bin.write("words.via", "v.c -dVIA\n");
  struct Case {
    std::vector<std::string> words;
    std::string maxErrors;
    std::string defines;
    std::string orphans;
  } const cases[] = {
      {{"a.c"}, "5", "CFG, ", "a.c|"},
      {{"-via=" + via, "a.c"}, "5", "CFG, VIA, ", "v.c|a.c|"},
      {{"-via" + via, "-list=" + via}, "5", "CFG, VIA, VIA, ", "v.c|v.c|"},
      {{"-forget", "maxerrors", "-f=d"}, "0", "", ""},
      {{"-forget=maxerrors", "-maxerrors=7", "-f", "d", "-via", via}, "7", "VIA, ", "v.c|"},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.words[0]);
    Outcome outcome;
    runWords(outcome, "ruv", k.words);
    C_Options& options = outcome.args->getOptions();
    EXPECT_EQ(k.maxErrors, C_getArgMaxErrors(options).getValueRepresentation());
    EXPECT_EQ(k.defines, C_getArgDefines(options).getValueRepresentation());
    EXPECT_EQ(k.orphans, orphansOf(outcome.orphans));
    EXPECT_EQ("", outcome.err);
  }
  // Both via and list record the file name they read.
  Outcome recorded;
  runWords(recorded, "ruv", {"-via=" + via, "-list", via});
  C_OptionStringList::Values expected{via};
  EXPECT_EQ(expected, static_cast<C_OptionStringList::Values const&>(C_getArgVia(recorded.args->getOptions())));
  EXPECT_EQ(expected, static_cast<C_OptionStringList::Values const&>(C_getArgList(recorded.args->getOptions())));
}

// A via exception has return code 10 without the code being set; an explicit code is reported as
// set. A via exception can also be bound to a C_InvalidArgValueException reference and keeps its
// own text.
TEST(ConfigurationExceptionTest, TextsAndReturnCodes) {
  C_InvalidArgException unknown("-x");
  C_InvalidArgValueException value("nogen", "=");
  C_ValueExpectedException expected("maxerrors");
  C_InvalidViaException via("/a/b");
  EXPECT_STREQ("\nERROR: Unknown argument: -x\n\n", unknown.what());
  EXPECT_STREQ("\nERROR: = is not a valid argument for option: nogen\n\n", value.what());
  EXPECT_STREQ("\nERROR: Argument expected after maxerrors\n\n", expected.what());
  EXPECT_STREQ("\nERROR: Unable to open /a/b\n\n", via.what());
  EXPECT_EQ(10, via.getReturnCode());
  EXPECT_FALSE(via.isReturnCodeSet());
  C_ConfigurationException coded(3, "x");
  EXPECT_EQ(3, coded.getReturnCode());
  EXPECT_TRUE(coded.isReturnCodeSet());
  C_InvalidArgValueException const& asValue = via;
  EXPECT_STREQ("\nERROR: Unable to open /a/b\n\n", asValue.what());
}

// matchArg returns the option that the text starts with, taking the longest match and the number
// of characters it used. Among options that share a prefix, "no" and "n12" go to nomsg; "dFOO"
// matches only d, with length 1, while "dEBUG=1" matches debug. Empty text, digits and non-ASCII
// bytes match nothing and give length 0.
TEST(MatchArgTest, LongestCaseInsensitivePrefix) {
  C_CmdArgs args("ruv");
  struct Case {
    char const* text;
    char const* option;  // "" for no match
    int length;
  } const cases[] = {
      {"nomsg", "nomsg", 5},
      {"NOmsgX", "nomsg", 5},
      {"no", "nomsg", 2},
      {"n12", "nomsg", 1},
      {"nosort", "nosort", 6},
      {"nogenX", "nogen", 5},
      {"maxerrorsX", "maxerrors", 9},
      {"debug", "debug", 5},
      {"deb", "debug", 3},
      {"dEBUG=1", "debug", 5},
      {"dFOO", "d", 1},
      {"", "", 0},
      {"9", "", 0},
      {"\xc3\xa4", "", 0},
      {"zzz", "", 0},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.text);
    int length = -1;
    C_OptionBase* option = matchArg(args, k.text, length, C_optionRUVTable, C_optionRUVTableSize);
    EXPECT_EQ(k.option, option ? std::string(option->getName()) : std::string());
    EXPECT_EQ(k.length, length);
  }
  int length = -1;
  C_CmdArgs invalid("ruv2");
  // For an invalid product no option is matched, and length is still set to 0.
  EXPECT_EQ(nullptr, matchArg(invalid, "nomsg", length, C_optionRUVTable, C_optionRUVTableSize));
  EXPECT_EQ(0, length);
}

TEST(ExpectArgTest, StripsOneEqualsSign) {
  // expectArg takes the next line and strips exactly one leading '=', so "==x" gives "=x"; an
  // empty line gives "", and the end of input throws C_ValueExpectedException.
  std::istringstream words("==x\n\nlast");
  EXPECT_EQ("=x", expectArg("o", words).getUTF8());
  EXPECT_EQ("", expectArg("o", words).getUTF8());
  EXPECT_EQ("last", expectArg("o", words).getUTF8());
  EXPECT_THROW(expectArg("o", words), C_ValueExpectedException);
}

TEST_F(CmdArgsTest, ValidationOutcomes) {
  cfgResetDefaults();  // no help text: showing the help prints nothing
  struct Case {
    char const* product;
    std::vector<std::string> words;
    bool allowNoSourceFiles;
    bool throws;
    std::string errStart;
    std::string outStart;
  } const cases[] = {
      {"ruv2", {"a.c"}, false, true, "\n\nERROR: This executable must not be renamed!\n\n", ""},
      {"ruv", {"a.c"}, false, false, "", ""},
      {"ruv", {}, true, false, "", ""},
      {"ruv", {}, false, true, "Current option settings:\n-align ", ""},
      {"ruv", {"-settings", "a.c"}, false, true, "", "Current option settings:\n-align "},
      {"ruv", {"-help", "-settings", "a.c"}, false, true, "", ""},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(std::string(k.product) + (k.words.empty() ? "" : " " + k.words[0]));
    Outcome outcome;
    runWords(outcome, k.product, k.words);
    // New captures, so that only the validation's output is compared.
    velktest::StreamCapture err(std::cerr);
    velktest::StreamCapture out(std::cout);
    bool threw = false;
    try {
      outcome.args->validateCommandline(outcome.orphans, k.allowNoSourceFiles);
    } catch (C_ConfigurationException const& e) {
      threw = true;
      EXPECT_STREQ("", e.what());
      EXPECT_EQ(10, e.getReturnCode());
      EXPECT_FALSE(e.isReturnCodeSet());
    }
    EXPECT_EQ(k.throws, threw);
    EXPECT_EQ(k.errStart, err.text().substr(0, k.errStart.size()));
    EXPECT_EQ(k.outStart, out.text().substr(0, k.outStart.size()));
    if (k.errStart.empty()) {
      EXPECT_EQ("", err.text());
    }
    if (k.outStart.empty()) {
      EXPECT_EQ("", out.text());
    }
  }
  // Clears the global instance, so later tests start without one.
  C_CmdArgs::getGlobalPtr() = nullptr;
}

// The listing of a processed C set and C++ set without any option given; each line ends at the '|'.
const char kFreshCListing[] = R"(-align                   |
-alwayssearchincludedirectoriesfirst - (off)|
-arithrsh                - (off)|
-bitsigned               - (off)|
-calling                 |
-callpack                |
-coderegex               |
-comment                 |
-d                       |
-echo                    |
-enabledataflow          - (off)|
-encoding                |
-errnosettingfunction    |
-extensions              |
-foldplainchar           - (off)|
-forceinclude            |
-forgetall               |
-heap                    512|
-help                    - (off)|
-hiddenmessage           - (off)|
-i                       |
-indentlevel             0|
-intrinsictype           |
-k+r                     |
-list                    |
-maxerrors               0|
-maxlinelength           0|
-metrics                 + (on)|
-namelength              31|
-namerulefile            |
-nomsg                   |
-only                    |
-outputpath              |
-overwrite               - (off)|
-ppfilename              - (off)|
-pplist                  - (off)|
-ppmetrics               - (off)|
-prodoption              |
-quiet                   |
-remark                  |
-rememberfirstdefinedirective + (on)|
-settings                - (off)|
-size                    |
-skippragma              |
-slashwhite              - (off)|
-strictrank              - (off)|
-strictsignedness        + (on)|
-style                   exdented|
-tabstop                 8|
-threshold               |
-undef                   |
-unsignedchar            - (off)|
-url                     |
-version                 - (off)|
-via                     |
-warncall                |
-xcase                   - (off)|
-xnamelength             6|
)";

// Each line holds the name padded to 24 columns and then one space, or a longer name followed by
// one space, and then the value; "-maxerrors" is 10 characters followed by 15 spaces before "0".
const char kFreshCppListing[] = R"(-align                   |
-allowconstconvdeduction - (off)|
-allowfnptrconvdeduction - (off)|
-allowimplicitconvptrmbr - (off)|
-allowimplicitlangconv   - (off)|
-allowtempnonconstrefbind - (off)|
-allowtmplargnullptrconv - (off)|
-alwaysusedirectinitializer - (off)|
-arithrsh                - (off)|
-bitsigned               - (off)|
-c++03alignment          - (off)|
-c++03auto               - (off)|
-c++03constexpr          - (off)|
-c++03decltype           - (off)|
-c++03exceptionspecification - (off)|
-c++03initializer        - (off)|
-c++03linkage            - (off)|
-c++03nomove             - (off)|
-c++03nostaticassert     - (off)|
-c++03nounicodechartypes - (off)|
-c++03nouserdefinedliterals - (off)|
-c++03nullptr            - (off)|
-c++03plainolddata       - (off)|
-c++11autodeduction      - (off)|
-c++11nodigitseparators  - (off)|
-coderegex               |
-d                       |
-delayparsefntemplates   - (off)|
-dontusec99decintlittypes + (on)|
-echo                    |
-enabledataflow          - (off)|
-encoding                |
-forceinclude            |
-forgetall               |
-help                    - (off)|
-hiddenmessage           - (off)|
-hidemacrowarnings       - (off)|
-i                       |
-intrinsictype           |
-introducefriendnames    - (off)|
-layoutfile              |
-layoutignoreheaders     - (off)|
-layoutindentwidth       0|
-layoutusehangingindent  - (off)|
-list                    |
-maxerrors               0|
-maxrecursivetemplatenestingdepth 200|
-metrics                 + (on)|
-namerulefile            |
-nestedcomments          - (off)|
-nomsg                   |
-noseparateargexpandedcomma - (off)|
-only                    |
-outputpath              |
-ppfilename              - (off)|
-pplist                  - (off)|
-ppmetrics               - (off)|
-pponly                  - (off)|
-preproc32bittype        - (off)|
-preproccppkeywords      + (on)|
-prodoption              |
-propagatetemplateparameters - (off)|
-quiet                   |
-remark                  |
-rememberfirstdefinedirective + (on)|
-rvaluerefbind           + (on)|
-searchdependentbaseclasses - (off)|
-settings                - (off)|
-showalias               + (on)|
-size                    |
-slashwhite              - (off)|
-stdisglobal             - (off)|
-stripemptyvaargcomma    - (off)|
-systemdefine            |
-systeminclude           |
-tabstop                 8|
-threshold               |
-undef                   |
-url                     |
-version                 - (off)|
-via                     |
-warncall                |
-warnkeyword             |
-warnpragma              |
)";

// The '|' marks only keep the raw string's trailing spaces visible, so they are removed before
// comparing.
std::string withoutBars(std::string text) {
  std::string result;
  for (char c : text) {
    if (c != '|') result += c;
  }
  return result;
}

// A fresh set lists every listed option in the table's order, each with its default value.
TEST_F(CmdArgsTest, SettingsListingOfFreshSets) {
  struct Case {
    char const* product;
    char const* listing;
  } const cases[] = {{"ruv", kFreshCListing}, {"duver", kFreshCppListing}};
  for (Case const& k : cases) {
    SCOPED_TRACE(k.product);
    Outcome outcome;
    runWords(outcome, k.product, {});
    std::ostringstream listing;
    outcome.args->displaySettings(listing);
    EXPECT_EQ(withoutBars(k.listing), listing.str());
  }
}

TEST_F(CmdArgsTest, HiddenOptionsAreListedOnRequest) {
  Outcome outcome;
  // The debug keyword "showhiddenoptions" adds hidden options to the listing; "-cmaf" is the
  // abbreviated form of crossmoduleanalysisfile.
  runWords(outcome, "ruv", {"-debug", "showhiddenoptions", "-cmaf", "x.cma"});
  std::ostringstream listing;
  outcome.args->displaySettings(listing);
  EXPECT_NE(std::string::npos, listing.str().find("-crossmoduleanalysisfile x.cma\n"));
  EXPECT_NE(std::string::npos, listing.str().find("-debug                   showhiddenoptions, \n"));
  EXPECT_NE(std::string::npos, listing.str().find("-expandfilenames         + (on)\n"));
  EXPECT_NE(std::string::npos, listing.str().find("-pponly                  - (off)\n"));  // 2 in C
}

TEST_F(CmdArgsTest, CustomTableCalls) {
  // The counter is static because the local struct's static functions cannot capture a local
  // variable.
  static int resets = 0;
  struct Custom {
    static C_OptionCategoryTable const& table() {
      static C_OptionCategoryTable const only{{&C_Options::getAsBaseArgMaxErrors, C_OptionCategory::Listed}};
      return only;
    }
    static void reset(C_Options& options) {
      ++resets;
      C_getArgHeap(options).resetOption();
    }
  };
  C_CmdArgs args("ruv");
  // Replaces both the category table, which decides what is listed, and the reset function;
  // processing calls the reset function once.
  args.setOptionTableCalls(&Custom::table, &Custom::reset);
  C_OrphanStringHandler orphans;
  args.process(orphans);
  EXPECT_EQ(1, resets);
  std::ostringstream listing;
  args.displaySettings(listing);
  EXPECT_EQ("-maxerrors               0\n", listing.str());
  EXPECT_EQ(1u, args.getOptionCategoryTable().size());
}

TEST_F(CmdArgsTest, ProcessingRunsOnceUntilArgumentsAreAppended) {
  char const* argv[] = {"-dA", "a.c"};
  // A new set is not valid until it has been processed; for duver, preproccppkeywords is on by
  // default.
  C_CmdArgs args("duver", 2, argv);
  EXPECT_FALSE(args.isValid());
  C_OrphanStringHandler orphans;
  args.process(orphans);
  EXPECT_TRUE(args.isValid());
  EXPECT_TRUE(args.isProcessed());
  EXPECT_TRUE(C_getArgPreProcCppKeywords(args.getOptions()));

  // The arguments are already consumed, so this adds neither defines nor orphans.
  args.process(orphans);  // nothing left to read
  EXPECT_EQ("A, ", C_getArgDefines(args.getOptions()).getValueRepresentation());
  EXPECT_EQ(1u, orphans.size());

  // Appending arguments makes the set unprocessed and invalid again, so the next process() call
  // runs; the arguments then hold three words.
  args.appendArgs(U_String("-dB"));
  EXPECT_FALSE(args.isValid());
  EXPECT_FALSE(args.isProcessed());
  C_OrphanStringHandler again;
  args.process(again);
  EXPECT_EQ(3u, args.getArguments().size());
  EXPECT_EQ(1u, again.size());
  EXPECT_TRUE(args.isValid());

  // A caller's parser may bring words of its own once the arguments are consumed.
  C_CmdArgParser parser(true);
  parser.push(U_BPtr<C_ArgsSource>(new C_ArgvSource(std::vector<U_String>{"-maxerrors=9", "b.c"})));
  // The parser's words are read as well: maxerrors becomes 9 and "b.c" is a second orphan.
  args.process(again, parser);
  EXPECT_EQ(9, static_cast<int>(C_getArgMaxErrors(args.getOptions())));
  EXPECT_EQ(2u, again.size());
}

TEST_F(CmdArgsTest, InvalidProductReadsNothing) {
  char const* argv[] = {"-zzz", "a.c"};
  // With an invalid product there are no options: processing the argument words or a stream reads
  // nothing, writes nothing and leaves no orphans, and the listing is empty.
  C_CmdArgs args("ruv2", 2, argv);
  EXPECT_FALSE(args.hasOptions());
  C_OrphanStringHandler orphans;
  velktest::StreamCapture err(std::cerr);
  args.process(orphans);
  std::istringstream words("-maxerrors\n");
  args.process(words, orphans);
  EXPECT_TRUE(orphans.empty());
  EXPECT_FALSE(args.isValid());
  EXPECT_EQ("", err.text());
  std::ostringstream listing;
  args.displaySettings(listing);
  EXPECT_EQ("", listing.str());
}

TEST_F(CmdArgsTest, GlobalInstanceAndItsAccessors) {
  C_CmdArgs::getGlobalPtr() = nullptr;
  // Without a global instance, getGlobal throws and C_hasDebug answers false.
  EXPECT_THROW(C_CmdArgs::getGlobal(), U_AssertException);
  EXPECT_FALSE(C_hasDebug("x"));

  Outcome outcome;
  runWords(outcome, "duver", {"-maxerrors=7", "-debug=always-first"});
  productIndex = -1;
  // Installs a separate copy as the global instance (the pointers differ) and sets productIndex to
  // the set's product, 0 for duver.
  outcome.args->assignToGlobalOptions();
  EXPECT_EQ(0, productIndex);
  EXPECT_NE(outcome.args.pointer(), C_CmdArgs::getGlobalPtr().pointer());
  EXPECT_EQ(7, static_cast<int>(C_getArgMaxErrors()));
  EXPECT_EQ(&C_getGlobalOptionBase(&C_Options::getAsBaseArgMaxErrors), &C_getArgMaxErrors());
  EXPECT_TRUE(C_hasDebug("always-first"));
  // Debug keywords match only whole keywords: "always" does not match "always-first". An empty
  // pointer gives false.
  EXPECT_FALSE(C_hasDebug("always"));
  EXPECT_TRUE(C_hasDebug(outcome.args, "always-first"));
  EXPECT_TRUE(C_hasDebug(outcome.args->getOptions(), "always-first"));
  EXPECT_FALSE(C_hasDebug(U_BPtr<C_CmdArgs>(), "always-first"));

  // The copy's forget and undef act on the copy.
  C_CmdArgs& global = C_CmdArgs::getGlobal();
  // Forget and undef here change only the global copy; the original keeps maxerrors 7.
  std::istringstream words("-forget\nmaxerrors\n-dX\n-undef\nX\n");
  C_OrphanStringHandler orphans;
  global.process(words, orphans);
  EXPECT_EQ(0, static_cast<int>(C_getArgMaxErrors()));
  EXPECT_EQ(7, static_cast<int>(C_getArgMaxErrors(outcome.args->getOptions())));
  EXPECT_EQ("X, ", C_getArgUndef().getValueRepresentation());
  // Clears the global instance and the product index for the tests that follow.
  C_CmdArgs::getGlobalPtr() = nullptr;
  productIndex = -1;
}

TEST(CmdArgParserTest, SourcesAreReadTopFirstAndEmptyArgvWordsSkipped) {
  C_CmdArgParser parser(false);
  // Sources are read from the one pushed last; empty strings and null argv entries give no word.
  parser.push(U_BPtr<C_ArgsSource>(new C_ArgvSource(std::vector<U_String>{"a", "", "b"})));
  char const* argv[] = {"x", nullptr, "y"};
  parser.push(U_BPtr<C_ArgsSource>(new C_ArgvSource(3, argv)));
  std::string all;
  QL_String word;
  while (parser.getWord(word)) all += word.getUTF8() + "|";
  EXPECT_EQ("x|y|a|b|", all);
  // After the last word every source has been removed, and further calls keep returning false.
  EXPECT_EQ(0u, parser.depth());
  EXPECT_FALSE(parser.getWord(word));
}

TEST(CmdArgParserTest, StreamBufferDeliversWordsOfAnyLengthAsLines) {
  std::string longWord(5000, 'w');
  C_CmdArgParser parser(false);
  parser.push(U_BPtr<C_ArgsSource>(new C_ArgvSource(std::vector<U_String>{"short", longWord, "x"})));
  // The buffer delivers each word as one line, whatever its length, e.g. the 5000-character word.
  C_CmdArgStreamBuffer buffer(&parser);
  std::istream words(&buffer);
  std::string line;
  ASSERT_TRUE(std::getline(words, line));
  EXPECT_EQ("short", line);
  ASSERT_TRUE(std::getline(words, line));
  EXPECT_EQ(longWord, line);
  EXPECT_EQ('x', words.get());
  EXPECT_TRUE(words.unget());  // put-back survives the refill
  EXPECT_EQ('x', words.get());
  EXPECT_EQ('\n', words.get());
  // Two put-backs, across the line feed, go back to 'x', so a refill of the buffer must keep the
  // characters already read.
  EXPECT_TRUE(words.unget());
  EXPECT_TRUE(words.unget());
  EXPECT_EQ('x', words.get());
  ASSERT_TRUE(std::getline(words, line));
  EXPECT_FALSE(std::getline(words, line));
}

// Arbitrary words of any bytes and length give messages or values, never a crash.
TEST_F(CmdArgsTest, ArbitraryWordsNeverCrash) {
  // The fixed seed makes every run produce the same words. Every 20th run builds words of up to
  // 2999 characters, the others of up to 11.
  std::mt19937 random(4711);
  std::string const alphabet = "-=+dDnNoOmMaAxXsSvViI0123456789 \t\r\"'\\$*";
  for (int run = 0; run < 200; ++run) {
    std::vector<std::string> words;
    int count = static_cast<int>(random() % 8);
    for (int w = 0; w < count; ++w) {
      std::string word;
      int length = static_cast<int>(random() % (run % 20 == 0 ? 3000 : 12));
      for (int i = 0; i < length; ++i) {
        // A quarter of the characters are random bytes from 1 to 255; zero is left out, so c_str()
        // never cuts a word short.
        word += (random() % 4 == 0) ? static_cast<char>(random() % 255 + 1) : alphabet[random() % alphabet.size()];
      }
      // Half the words get a leading '-', so that they go through option matching.
      if (random() % 2 == 0) word = "-" + word;
      words.push_back(word);
    }
    for (char const* product : {"ruv", "duver"}) {
      Outcome outcome;
      EXPECT_NO_THROW(runWords(outcome, product, words));
      EXPECT_TRUE(outcome.args->isValid());
    }
  }
}

}  // namespace
