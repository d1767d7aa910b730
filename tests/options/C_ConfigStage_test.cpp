// The configuration stage of processing: the product's configuration file (analyser sections, then option words),
// the command line after it, and via files read where they are named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/C_AnalyserConfig.h"
#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "options/C_Options.h"
#include "options/C_OrphanHandler.h"
#include "text/QL_FileStat.h"
#include "text/QT_Locale.h"
#include "support/TestSupport.h"

namespace {

struct Result {
  std::vector<std::string> sources;
  int maxErrors = -1;
  std::string err;
  std::string exception;  // what() of a C_ConfigurationException that ended processing
  int reportedErrors = 0;
};

class ConfigStageTest : public ::testing::Test {
 protected:
  ConfigStageTest() : m_bin("ZOCBIN", m_dir.file("bin")) { cfgResetDefaults(); }
  ~ConfigStageTest() override { cfgResetDefaults(); }

  // Processes `words` for the C product in the test directory and collects what came out.
  Result run(std::vector<std::string> words) {
    std::vector<char const*> argv;
    for (std::string& w : words) {
      if (w.rfind("@", 0) == 0) w = m_dir.file(w.substr(1));  // @name: a file of the test directory
      argv.push_back(w.c_str());
    }
    U_BPtr<C_CmdArgs> args(new C_CmdArgs("ruv", static_cast<int>(argv.size()), argv.data()));
    C_OrphanStringHandler orphans;
    Result result;
    {
      velktest::StreamCapture err(std::cerr);
      try {
        args->process(orphans);
      } catch (C_ConfigurationException const& e) {
        result.exception = e.what();
      }
      result.err = err.text();
    }
    for (U_String const& w : orphans) result.sources.push_back(w);
    result.maxErrors = C_getArgMaxErrors(args->getOptions());
    result.reportedErrors = args->getReportedErrors();
    return result;
  }

  velktest::TempDir m_dir;
  velktest::EnvGuard m_bin;
};

using Words = std::vector<std::string>;

TEST_F(ConfigStageTest, CommandLineOverridesConfigurationFile) {
  m_dir.write("bin/ruv.cfg", "#messages\nE!\n#options\n-maxerrors 5 cfg.c\n");
  Result fromFile = run({"a.c"});
  EXPECT_EQ(fromFile.maxErrors, 5);
  EXPECT_EQ(fromFile.sources, (Words{"cfg.c", "a.c"}));
  EXPECT_STREQ(cfgErrorText, "E!");
  EXPECT_EQ(run({"-maxerrors", "9", "a.c"}).maxErrors, 9);
}

TEST_F(ConfigStageTest, ConfigurationFileVariants) {
  struct Case {
    char const* name;
    std::string file;  // empty: no configuration file
    int maxErrors;
    Words sources;
  } cases[] = {
      {"no configuration file", "", 0, {"a.c"}},
      {"no options header", "#messages\nE\n-maxerrors 5\n", 0, {"a.c"}},
      {"options only", "#options\n-maxerrors 4\n", 4, {"a.c"}},
      {"CR LF line ends", "#messages\r\nE\r\n#options\r\n-maxerrors\r\n6\r\nx.c\r\n", 6, {"x.c", "a.c"}},
      {"comment and quoted words", "#options\n* -maxerrors 1\n\"-maxerrors\" '7'\n", 7, {"a.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) m_dir.write("bin/ruv.cfg", c.file);
    Result r = run({"a.c"});
    EXPECT_EQ(r.maxErrors, c.maxErrors);
    EXPECT_EQ(r.sources, c.sources);
    EXPECT_EQ(r.exception, "");
  }
}

// Under a UTF-8 locale the words of a via file keep their bytes: a Latin-1 file name stays the name of its file.
TEST_F(ConfigStageTest, ViaFileWordsKeepTheirBytes) {
  velktest::EnvGuard lang("LANG", "C.UTF-8");
  QT_Locale::resetCodecForLocale();
  m_dir.write("names.via", "caf\xE9.c caf\xC3\xA9.c\n");
  m_dir.write("marked.via", "\xEF\xBB\xBFm\xC3\xA9.c\n");  // a UTF-8 byte-order mark is dropped
  Result r = run({"-via", "@names.via", "-via", "@marked.via"});
  EXPECT_EQ(r.sources, (Words{"caf\xE9.c", "caf\xC3\xA9.c", "m\xC3\xA9.c"}));
  QT_Locale::resetCodecForLocale();
}

TEST_F(ConfigStageTest, ViaFilesAreReadWhereTheyAreNamed) {
  m_dir.write("bin/ruv.cfg", "#options\ncfg.c\n");
  m_dir.write("inner.via", "i.c -maxerrors 2\n");
  m_dir.write("outer.via", "b1.c -via " + m_dir.file("inner.via") + " b2.c\n");
  Result r = run({"a.c", "-via", "@outer.via", "d.c"});
  EXPECT_EQ(r.sources, (Words{"cfg.c", "a.c", "b1.c", "i.c", "b2.c", "d.c"}));
  EXPECT_EQ(r.maxErrors, 2);
  EXPECT_EQ(r.err, "");
}

// A via file naming itself (directly or in a cycle) or a chain deeper than the bound is refused and reported like
// a via file that cannot be opened, with a second line that names the cycle or the bound; processing goes on and
// ends.
TEST_F(ConfigStageTest, SelfInclusionAndDeepNestingAreRefused) {
  m_dir.write("self.via", "s.c -via " + m_dir.file("self.via") + "\n");
  m_dir.write("cycle1.via", "c1.c -via " + m_dir.file("cycle2.via") + "\n");
  m_dir.write("cycle2.via", "c2.c -via " + m_dir.file("cycle1.via") + "\n");
  for (int i = 0; i < 200; ++i)
    m_dir.write("chain" + std::to_string(i) + ".via", "-via " + m_dir.file("chain" + std::to_string(i + 1) + ".via"));
  m_dir.write("chain200.via", "end.c\n");
  std::string const self = QL_FileStat::getRealPath(QL_String::createUTF8(m_dir.file("self.via"))).getUTF8();
  std::string const cycle1 = QL_FileStat::getRealPath(QL_String::createUTF8(m_dir.file("cycle1.via"))).getUTF8();
  std::string const cycle2 = QL_FileStat::getRealPath(QL_String::createUTF8(m_dir.file("cycle2.via"))).getUTF8();
  std::string const cycle = "The via file is already being read, so the via files form a cycle: ";
  struct Case {
    char const* via;
    Words sources;
    std::string err;
  } cases[] = {
      {"@self.via", {"s.c", "a.c"},
       "\nERROR: Unable to open " + m_dir.file("self.via") + "\n" + cycle + self + " -> " + self + "\n\n"},
      {"@cycle1.via", {"c1.c", "c2.c", "a.c"},
       "\nERROR: Unable to open " + m_dir.file("cycle1.via") + "\n" + cycle + cycle1 + " -> " + cycle2 + " -> " +
           cycle1 + "\n\n"},
      {"@chain0.via", {"a.c"},
       "\nERROR: Unable to open " + m_dir.file("chain63.via") +
           "\nVia files are nested too deeply: at most 64 argument sources (the command line, the configuration "
           "file and via files) are read at once.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.via);
    Result r = run({"-via", c.via, "a.c"});
    EXPECT_EQ(r.sources, c.sources);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.reportedErrors, 1);
  }
}

TEST_F(ConfigStageTest, UnterminatedQuoteEndsProcessingWithItsMessage) {
  struct Case {
    char const* name;
    std::string cfg;
    std::string via;
  } cases[] = {
      {"configuration file", "#options\n-maxerrors 3 \"a b\n", ""},
      {"via file", "", "x.c 'p q\nr.c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dir.write("bin/ruv.cfg", c.cfg);
    m_dir.write("q.via", c.via);
    Result r = run({"-via", "@q.via", "a.c"});
    std::string expected = c.via.empty() ? "\nERROR: Closing \" missing in argument 'a b'\n"
                                         : "\nERROR: Closing ' missing in argument 'p q'\n";
    EXPECT_EQ(r.exception, expected);
  }
}

}  // namespace
