/*
 * Checks how C_ProductConfigs turns a product name and the environment into variable names and
 * into configuration, help, message, output and resource paths. It also checks how the main-source
 * registry and quiet-file suppression answer for a processed C_CmdArgs. Each test sets the
 * variables it needs with velktest::EnvGuard, which restores them when its scope ends, and builds
 * its files in a TempDir. The main-source registry and the suppressed-file cache outlive a single
 * test, so the tests that use them clear or reset them first and again at the end.
 */
#include "options/C_ProductConfigs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "options/C_MainSourceFiles.h"
#include "options/C_Product.h"
#include "support/TestSupport.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"
#include "text/QT_Locale.h"

namespace {

// Round-trips text between std::string and QL_String through UTF-8, so expectations can be written
// as plain strings.
QL_String ql(std::string const& text) { return QL_String::createUTF8(U_String(text)); }
std::string str(QL_String const& text) { return text.getUTF8(); }

// A locale fixed for one test: LANG set, the language code recomputed on every call, the locale codec recomputed.
class LocaleGuard {
 public:
  // The codec is reset after LANG changes so the next codecForLocale sees the new language. It is
  // reset again on destruction so a codec found for this LANG is not kept for later tests.
  explicit LocaleGuard(std::string const& lang) : m_lang("LANG", lang), m_noCache("NO_LANG_CACHE", "1") {
    QT_Locale::resetCodecForLocale();
  }
  ~LocaleGuard() { QT_Locale::resetCodecForLocale(); }

 private:
  // Both guards put their variables back when the LocaleGuard goes, after the destructor body has
  // run.
  velktest::EnvGuard m_lang;
  velktest::EnvGuard m_noCache;
};

// Processes `words` for `product` with the binary directory `bin` and returns the argument set.
U_BPtr<C_CmdArgs> processed(char const* product, std::vector<char const*> const& words) {
  // The word count is passed as argc. Stray strings from processing go to a local
  // C_OrphanStringHandler that is dropped on return.
  U_BPtr<C_CmdArgs> args(new C_CmdArgs(product, static_cast<int>(words.size()), words.data()));
  C_OrphanStringHandler orphans;
  args->process(orphans);
  return args;
}

// The configuration file is the binary directory plus "<product>.cfg", with or without a trailing
// slash: "/opt/x/" gives "/opt/x/duver.cfg" and "/opt/y" gives "/opt/y/ruv.cfg".
TEST(ProductConfigs, NamesAndConfigurationFilePerProduct) {
  struct Case {
    char const* product;
    char const* binVariable;
    char const* binValue;
    std::string configFile;
    char const* helpVariable;
    char const* outputVariable;
    char const* key;
  } cases[] = {
      {"duver", "ZOCPPBIN", "/opt/x/", "/opt/x/duver.cfg", "ZOCPPHELPFILES", "ZOCPPOUTPATH", "duver"},
      {"ruv", "ZOCBIN", "/opt/y", "/opt/y/ruv.cfg", "ZOCHELPFILES", "ZOCOUTPATH", "ruv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    velktest::EnvGuard bin(c.binVariable, c.binValue);
    C_Product product(c.product);
    EXPECT_EQ(C_ProductConfigs::getBinEnvVariable(product), c.binVariable);
    EXPECT_EQ(str(C_ProductConfigs::getConfigFilename(product)), c.configFile);
    EXPECT_EQ(C_ProductConfigs::getHelpEnvVariable(product), c.helpVariable);
    EXPECT_EQ(C_ProductConfigs::getOutputPathEnvVariable(product), c.outputVariable);
    EXPECT_EQ(C_ProductConfigs::getKeyName(product), c.key);
    EXPECT_EQ(C_ProductConfigs::getConfigName(), c.key);  // the product just built is the current one
  }
}

TEST(ProductConfigs, UnsetBinaryDirectoryThrows) {
  // Given only a name, the guard leaves ZOCBIN unset, so resolving the message file has no binary
  // directory and must throw.
  velktest::EnvGuard bin("ZOCBIN");
  C_Product product("ruv");
  try {
    C_ProductConfigs::getMessageFilename(product);
    ADD_FAILURE() << "no exception";
  } catch (C_ConfigurationException const& e) {
    EXPECT_STREQ(e.what(), "\nERROR: ZOCBIN environment variable not found\n");
  }
}

// The cases run in order and each adds one more directory that stays, so each expected path shows
// the newest outranking all made before: the help root, then help_ja, help_ja_JP and help_jp_euc.
TEST(ProductConfigs, HelpDirectoryTriesJapaneseVariantThenCodeThenLanguage) {
  velktest::TempDir dir;
  velktest::EnvGuard help("ZOCPPHELPFILES", dir.path());
  LocaleGuard locale("ja_JP.eucJP");
  C_Product product("duver");
  // The later cases rest on a codec being found for this locale.
  ASSERT_NE(QT_Locale::codecForLocale(), nullptr);
  struct Case {
    std::string create;  // made before asking
    std::string expected;
  } cases[] = {
      {"", dir.path()},
      {"help_ja", dir.file("help_ja")},
      {"help_ja_JP", dir.file("help_ja_JP")},
      {"help_jp_euc", dir.file("help_jp_euc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Writing a file inside the name makes the directory exist.
    if (!c.create.empty()) dir.write(c.create + "/.keep", "");
    EXPECT_EQ(str(C_ProductConfigs::getHelpPath(product)), c.expected);
  }
  // Unlike the binary directory, a missing help variable gives an empty path, not an exception.
  velktest::EnvGuard noHelp("ZOCPPHELPFILES");
  EXPECT_TRUE(C_ProductConfigs::getHelpPath(product).empty());
}

// Under de_DE the plain name is returned even when absent, a readable ruv.de.msg is preferred to
// it, and ruv.de_DE.msg to both.
TEST(ProductConfigs, MessageFilesPreferLocalisedReadableFiles) {
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCBIN", dir.path());
  LocaleGuard locale("de_DE");
  C_Product product("ruv");
  EXPECT_EQ(str(C_ProductConfigs::getMessageFilename(product)), dir.file("ruv.msg"));  // need not exist
  dir.write("ruv.de.msg", "x");
  EXPECT_EQ(str(C_ProductConfigs::getMessageFilename(product)), dir.file("ruv.de.msg"));
  dir.write("ruv.de_DE.msg", "x");
  EXPECT_EQ(str(C_ProductConfigs::getMessageFilename(product)), dir.file("ruv.de_DE.msg"));

  // User message files: the given directory first, else the binary directory.
  dir.write("user/ruv.usr.de.mine", "x");
  dir.write("ruv.usr.other", "x");
  struct Case {
    char const* usrfile;
    std::string directory;
    std::string expected;
  } cases[] = {
      {"mine", dir.file("user"), dir.file("user/ruv.usr.de.mine")},
      {"other", dir.file("user"), dir.file("ruv.usr.other")},
      {"none", dir.file("user"), dir.file("ruv.usr.none")},
  };
  // "mine" is found localised in the given directory. "other" exists only unlocalised in the
  // binary directory and is taken from there. "none" exists nowhere and still gives the
  // binary-directory name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usrfile);
    EXPECT_EQ(str(C_ProductConfigs::getUserMessageFilename(product, ql(c.usrfile), ql(c.directory))), c.expected);
  }
}

// The output path is "." with ZOCOUTPATH unset, the variable's value when set, and the -outputpath
// argument over both.
TEST(ProductConfigs, OutputPathAndResourceDirectory) {
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCBIN", dir.path());
  {
    velktest::EnvGuard out("ZOCOUTPATH");
    EXPECT_EQ(str(C_ProductConfigs::getOutputPath(*processed("ruv", {}))), ".");
  }
  velktest::EnvGuard out("ZOCOUTPATH", "/var/out");
  EXPECT_EQ(str(C_ProductConfigs::getOutputPath(*processed("ruv", {}))), "/var/out");
  EXPECT_EQ(str(C_ProductConfigs::getOutputPath(*processed("ruv", {"-outputpath", "/o"}))), "/o");

  // An unset resource variable gives the default. A set one gives its directory, or its "fr"
  // subdirectory under fr_FR once that exists.
  LocaleGuard locale("fr_FR");
  velktest::EnvGuard res("VELK_TEST_RESOURCES", dir.path());
  EXPECT_EQ(str(C_ProductConfigs::getResourceDir("VELK_TEST_RESOURCES_UNSET", "/default")), "/default");
  EXPECT_EQ(str(C_ProductConfigs::getResourceDir("VELK_TEST_RESOURCES", "/default")), dir.path());
  dir.write("fr/.keep", "");
  EXPECT_EQ(str(C_ProductConfigs::getResourceDir("VELK_TEST_RESOURCES", "/default")), dir.file("fr"));
}

TEST(ProductConfigs, ImplicitHeaderLocationsAndMainSourceFiles) {
  velktest::TempDir dir;
  dir.write("implicit.h", "");
  velktest::EnvGuard bin("ZOCPPBIN", dir.path());
  // always-first: the header locations are computed for this directory, whatever earlier tests asked.
  U_BPtr<C_CmdArgs> args = processed("duver", {"-debug", "always-first"});
  U_Location location = C_ProductConfigs::getImplicitFile(*args, ImplicitFileLine35);
  EXPECT_EQ(location.getLine(), 35);
  EXPECT_EQ(location.getColumn(), 0);
  // The expected header goes through getRealPath, since the location names the resolved path,
  // which can differ from the TempDir text.
  QL_Filename header = QL_Filename::create(QL_FileStat::getRealPath(ql(dir.file("implicit.h"))));
  EXPECT_TRUE(location.getFilename() == header);

  QL_Filename source = QL_Filename::create(ql(dir.file("a.c")));
  // Here a file is main only once registered: absent before, present by name and by location
  // after, gone after clearing.
  EXPECT_FALSE(C_isMainSourceFile(*args, source));
  C_addMainSourceFile(source);
  C_addMainSourceFile(header);
  EXPECT_TRUE(C_isMainSourceFile(*args, source));
  EXPECT_TRUE(C_isMainSourceFile(*args, U_Location(source, 3, 1)));
  EXPECT_FALSE(C_isMainSourceFile(*args, header));  // the implicit header never is
  EXPECT_FALSE(C_isMainSourceFile(*args, U_Location()));
  C_clearMainSourceFileCache();
  EXPECT_FALSE(C_isMainSourceFile(*args, source));

  // Processing registers the cross-module analysis file after clearing the registry.
  C_addMainSourceFile(source);
  std::string cma = dir.file("x.cma");
  U_BPtr<C_CmdArgs> cross = processed("duver", {"-debug", "always-first", "-cmaf", cma.c_str()});
  EXPECT_FALSE(C_isMainSourceFile(*cross, source));
  EXPECT_TRUE(C_isMainSourceFile(*cross, QL_Filename::create(ql(dir.file("x.cma")))));
  // Clearing at the end keeps the registered analysis file out of later tests.
  C_clearMainSourceFileCache();
}

TEST(ProductConfigs, QuietEntriesSuppressByDirectoryOrPrefix) {
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCBIN", dir.path());
  dir.write("lib/a.c", "");
  dir.write("src/gen/a.c", "");
  // The trailing slash makes lib a directory entry, so library.c, which only shares the text, is
  // not suppressed.
  std::string lib = dir.file("lib") + "/";
  // Without a slash src/gen acts as a text prefix, catching src/generated.c as well as
  // src/gen/a.c.
  std::string gen = dir.file("src/gen");
  U_BPtr<C_CmdArgs> args = processed("ruv", {"-quiet", lib.c_str(), "-q", gen.c_str()});
  // Both process-wide stores are cleared so answers and registrations from earlier tests do not
  // leak in.
  C_resetSuppressedFileCache();
  C_clearMainSourceFileCache();
  // lib/main.c lies in a quiet directory but is registered as main, and the cases expect it not
  // suppressed.
  C_addMainSourceFile(QL_Filename::create(ql(dir.file("lib/main.c"))));
  struct Case {
    char const* file;
    bool suppressed;
  } cases[] = {
      {"lib/a.c", true},         {"library.c", false},   {"src/gen/a.c", true},
      {"src/generated.c", true}, {"src/other.c", false}, {"lib/main.c", false},
  };
  for (int round = 0; round < 2; ++round) {  // the second round answers from the cache
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      QL_Filename file = QL_Filename::create(ql(dir.file(c.file)));
      EXPECT_EQ(C_isSuppressedFile(*args, file), c.suppressed);
      EXPECT_EQ(C_isSuppressedFile(*args, U_Location(file, 1, 1)), c.suppressed);
    }
  }
  // An empty location is never suppressed.
  EXPECT_FALSE(C_isSuppressedFile(*args, U_Location()));
  C_clearMainSourceFileCache();
  C_resetSuppressedFileCache();
}

// The cache keeps an answer once given, even when another argument set asks; "always-first" bypasses it.
TEST(ProductConfigs, SuppressionCacheUnlessAlwaysFirst) {
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCBIN", dir.path());
  std::string quiet = dir.path() + "/";
  QL_Filename file = QL_Filename::create(ql(dir.file("x.c")));
  struct Case {
    char const* debug;
    bool secondAnswer;
  } cases[] = {{"none", true}, {"always-first", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    // Resetting per case keeps the first case's cached answer from deciding the second case.
    C_resetSuppressedFileCache();
    U_BPtr<C_CmdArgs> quietArgs = processed("ruv", {"-debug", c.debug, "-quiet", quiet.c_str()});
    U_BPtr<C_CmdArgs> plainArgs = processed("ruv", {"-debug", c.debug});
    EXPECT_TRUE(C_isSuppressedFile(*quietArgs, file));
    EXPECT_EQ(C_isSuppressedFile(*plainArgs, file), c.secondAnswer);
  }
  C_resetSuppressedFileCache();
}

}  // namespace
