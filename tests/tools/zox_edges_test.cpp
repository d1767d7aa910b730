// zox run as a process at the edges of a report's plan: an --include pattern that matches no path of the run and a
// reversed --rule range are usage errors, an --output that is one of the inputs (by any name) is refused with nothing
// written, the message file is named absolutely and a product message file that cannot be read says why, and a
// source root that is only a string prefix of a path leaves the path whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ZoxTestSupport.h"

namespace {

using json = nlohmann::json;
using zoxtest::quote;

std::string const kZox = VELK_ZOX_EXE;
std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

// Runs zox with the arguments (shell words, redirections allowed) in dir, after the environment changes env, with a
// time limit so that a read that blocks fails the test instead of hanging it.
zoxtest::Run runZox(std::string const& dir, std::string const& env, std::string const& arguments) {
  return velktest::runCommand("cd " + quote(dir) + " && env " + env + " timeout 60 " + quote(kZox) + " " + arguments);
}

std::string realPath(std::string const& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool exists(std::string const& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct Record {
  std::string file;  // below the root
  int line;
  int number;
};

// Writes the error file of root/source into out, with records located in any file below root (headers too).
void writeErrorFile(std::string const& root, std::string const& out, std::string const& source,
                    std::vector<Record> const& records) {
  U_BPtr<M_OutputRavedi> writer = M_OutputRavedi::create(
      M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8((root + "/" + source).c_str())));
  ASSERT_TRUE(writer.isSet());
  writer->writeSessionStart();
  for (Record const& r : records) {
    std::string const path = root + "/" + r.file;
    U_BPtr<M_Diagnostic> record(
        new M_Diagnostic(r.number, U_Location(U_Filename(path.c_str(), path.c_str()), r.line, 1)));
    record->addParameter(U_String("x"));
    writer->writeDiagnostic(*record);
  }
  writer->close();
}

// A project under a temporary directory: root/src/a.c with one diagnostic of its own and one in the header
// root/include/h.h, and root/src/clean.c without diagnostics; their error files in out.
class ZoxEdgesProject : public ::testing::Test {
 protected:
  void SetUp() override {
    root = realPath(dir.path()) + "/project";
    out = realPath(dir.path()) + "/out";
    dir.write("out/.keep", "");
    dir.write("project/src/a.c", "#include \"../include/h.h\"\nint a;\nint b;\n");
    dir.write("project/src/clean.c", "int c;\n");
    dir.write("project/include/h.h", "int h;\n");
    writeErrorFile(root, out, "src/a.c", {{"src/a.c", 3, 2012}, {"include/h.h", 1, 2012}});
    writeErrorFile(root, out, "src/clean.c", {});
  }

  // zox report on the project from its root; extra comes before the sources.
  zoxtest::Run report(std::string const& extra, std::string const& env = "") const {
    return runZox(root, env,
                  "report --output-dir " + quote(out) + " --msg-file " + quote(kMsgFile) + " " + extra +
                      " src/a.c ./src/clean.c");
  }

  velktest::TempDir dir;
  std::string root;
  std::string out;
};

// A mistyped --include must not turn a gate green by reporting nothing: a pattern that matches no source and no
// reported file is a usage error naming it, and nothing is written. A pattern that matches only a header the results
// report, or only a source without diagnostics, is not a mistake. --allow-unmatched makes it a warning.
TEST_F(ZoxEdgesProject, AnIncludeThatMatchesNoPathIsAUsageError) {
  struct Case {
    std::string arguments;
    int status;
    std::string message;  // expected on the standard error stream ("" for none)
    std::string shown;    // expected in the report
  };
  std::string const unmatched =
      "' matches none of the source or reported file paths (as shown, relative to the "
      "source root '" +
      root + "')";
  Case const cases[] = {
      {"--include 'src/**' --fail-on-level 1", 1, "", "src/a.c:3:1: "},
      {"--include 'scr/**' --fail-on-level 1", 2, "zox: --include 'scr/**" + unmatched + "; correct it", ""},
      {"--include 'src/**' --include 'inlcude/*.h'", 2, "zox: --include 'inlcude/*.h" + unmatched, ""},
      {"--include 'include/*.h' --fail-on-level 1", 1, "", "include/h.h:1:1: "},
      {"--include src/clean.c --fail-on-level 1", 0, "", "Summary: 0 files"},
      {"--include '/**/src/a.c'", 2, "zox: --include '/**/src/a.c" + unmatched, ""},
      {"--include 'scr/**' --allow-unmatched --fail-on-level 1", 0, "zox: warning: --include 'scr/**" + unmatched,
       "Summary: 0 files"},
      {"--exclude 'scr/**' --fail-on-level 1", 1, "", "Summary: 2 files"},
      {"--rule 99-1", 2, "zox: --rule: the range '99-1' in '99-1' is reversed", ""},
      {"--rule 2012,3000-2999", 2, "zox: --rule: the range '3000-2999' in '2012,3000-2999' is reversed", ""},
  };
  std::string const output = dir.file("report.txt");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::remove(output.c_str());
    zoxtest::Run const run = report(c.arguments + " --output " + quote(output));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    if (c.status == 2) {
      EXPECT_FALSE(exists(output));
    } else {
      EXPECT_NE(velktest::readFile(output).find(c.shown), std::string::npos) << velktest::readFile(output);
    }
  }
  zoxtest::Run const help = runZox(root, "", "report --help");
  EXPECT_NE(help.out.find("--allow-unmatched"), std::string::npos);
  EXPECT_NE(help.out.find("--include pattern that matches no source or reported file"), std::string::npos);
  // Only the pattern that matches nothing is named.
  EXPECT_EQ(report("--include 'src/**' --include 'inlcude/*.h'").err.find("'src/**'"), std::string::npos);

  // Allowed, the warning is also in the report's warnings (JSON) and configuration notifications (SARIF).
  std::string const warning = "--include 'scr/**" + unmatched;
  zoxtest::Run const asJson = report("--format json --include 'scr/**' --allow-unmatched");
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  EXPECT_EQ(json::parse(asJson.out).at("warnings"), json::array({warning}));
  zoxtest::Run const asSarif = report("--format sarif --include 'scr/**' --allow-unmatched");
  ASSERT_EQ(asSarif.status, 0) << asSarif.err;
  json const notifications =
      json::parse(asSarif.out).at("runs")[0].at("invocations")[0].at("toolConfigurationNotifications");
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].at("message").at("text"), warning + ".");
}

// --output never replaces what the run reads: the error files of the sources, the message file, the baseline, the
// source list (named or on standard input), the compilation database and the sources, by their own name or through a
// symbolic or hard link. The run is refused (status 2) and every input stays as it was.
TEST_F(ZoxEdgesProject, AnOutputThatIsAnInputIsRefused) {
  std::string const msgFile = realPath(dir.write("config/duver.msg", velktest::readFile(kMsgFile)));
  std::string const list = dir.write("list.txt", "src/a.c\n");
  std::string const database =
      dir.write("compile_commands.json", "[{\"directory\": " + json(root).dump() + ", \"file\": \"src/a.c\"}]");
  zoxtest::Run const first = report("--format json");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string const baseline = dir.write("base.json", first.out);
  std::string const errorFile = out + "/a.c.err";
  ASSERT_EQ(::symlink(errorFile.c_str(), dir.file("link.err").c_str()), 0);
  ASSERT_EQ(::link(errorFile.c_str(), dir.file("hard.err").c_str()), 0);
  ASSERT_EQ(::symlink(msgFile.c_str(), dir.file("link.msg").c_str()), 0);
  std::vector<std::string> const inputs = {errorFile,         out + "/clean.c.err", msgFile, list, database, baseline,
                                           root + "/src/a.c", root + "/include/h.h"};
  std::vector<std::string> before;
  for (std::string const& input : inputs) before.push_back(velktest::readFile(input));

  std::string const named = "--output-dir " + quote(out) + " --msg-file " + quote(msgFile) + " ";
  struct Case {
    std::string arguments;  // of zox report, run in the root
    std::string env;
    std::string output;
    std::string input;  // as the refusal names it; "" when the run writes its report
  };
  Case const cases[] = {
      {named + "src/a.c", "", errorFile, "the error file '" + errorFile + "' of 'src/a.c'"},
      {named + "src/a.c src/clean.c", "", out + "/clean.c.err",
       "the error file '" + out + "/clean.c.err' of 'src/clean.c'"},
      {named + "src/a.c", "", dir.file("link.err"), "the error file '" + errorFile + "' of 'src/a.c'"},
      {named + "src/a.c", "", dir.file("hard.err"), "the error file '" + errorFile + "' of 'src/a.c'"},
      {named + "src/a.c", "", msgFile, "the message file '" + msgFile + "'"},
      {named + "src/a.c", "", dir.file("link.msg"), "the message file '" + msgFile + "'"},
      {"--output-dir " + quote(out) + " src/a.c", "-u ZOCBIN ZOCPPBIN=" + quote(dir.file("config")), msgFile,
       "the message file '" + msgFile + "'"},
      {named + "--baseline " + quote(baseline) + " src/a.c", "", baseline, "the baseline '" + baseline + "'"},
      {named + "--sources-from " + quote(list), "", list, "the source list '" + list + "'"},
      {named + "--sources-from - <" + quote(list), "", list, "the source list read from standard input"},
      {named + "--compile-commands " + quote(database), "", database, "the compilation database '" + database + "'"},
      {named + "src/a.c", "", root + "/src/a.c", "the source file 'src/a.c'"},
      {named + "src/a.c", "", root + "/include/h.h", "the reported file '" + root + "/include/h.h'"},
      {named + "src/a.c", "", dir.file("report.txt"), ""},
  };
  for (Case const& c : cases) {
    for (std::string const form : {"text", "html"}) {
      SCOPED_TRACE(c.arguments + " --format " + form + " --output " + c.output);
      zoxtest::Run const run =
          runZox(root, c.env, "report --format " + form + " --output " + quote(c.output) + " " + c.arguments);
      if (c.input.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        continue;
      }
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.err, "zox: --output '" + c.output + "' is " + c.input +
                             ", an input of this run: the report would replace it, so nothing is written\n");
      EXPECT_EQ(run.out, "");
      for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(velktest::readFile(inputs[i]), before[i]) << inputs[i];
    }
  }
}

// The header of the HTML page and the JSON report name the message file absolutely, also when it was given relative
// to the current directory, so that an archived report still says which file it was.
TEST_F(ZoxEdgesProject, TheMessageFileIsNamedAbsolutely) {
  std::string const config = realPath(dir.path()) + "/config";
  dir.write("config/duver.msg", velktest::readFile(kMsgFile));
  struct Case {
    std::string how;
    std::string env;
  } const cases[] = {
      {"--msg-file ../config/duver.msg", ""},
      {"", "-u ZOCBIN ZOCPPBIN=../config"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.how + c.env);
    zoxtest::Run const page =
        runZox(root, c.env, "report --format html --output-dir " + quote(out) + " " + c.how + " src/a.c");
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_NE(page.out.find("<dt>Message file</dt><dd>" + config + "/duver.msg</dd>"), std::string::npos);
    zoxtest::Run const asJson =
        runZox(root, c.env, "report --format json --output-dir " + quote(out) + " " + c.how + " src/a.c");
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out).at("messageFile"), config + "/duver.msg");
  }
}

// A product message file (in the directory ZOCPPBIN names) that cannot be read is named with the reason that fits:
// a FIFO is not opened (it would block) and is not called missing.
TEST_F(ZoxEdgesProject, AProductMessageFileThatCannotBeReadSaysWhy) {
  std::string const config = dir.file("config");
  std::string const msgFile = config + "/duver.msg";
  struct Case {
    char const* kind;
    std::string reason;
  } const cases[] = {
      {"fifo", "is not a regular file"},
      {"directory", "is a directory"},
      {"empty", "holds no message entries"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kind);
    velktest::runCommand("rm -rf " + quote(config) + " && mkdir " + quote(config));
    std::string const kind = c.kind;
    if (kind == "fifo") { ASSERT_EQ(::mkfifo(msgFile.c_str(), 0600), 0); }
    if (kind == "directory") { ASSERT_EQ(::mkdir(msgFile.c_str(), 0700), 0); }
    if (kind == "empty") dir.write("config/duver.msg", "");
    zoxtest::Run const run =
        runZox(root, "-u ZOCBIN ZOCPPBIN=" + quote(config), "report --output-dir " + quote(out) + " src/a.c");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("zox: warning: message texts and levels are unknown (the message file '" + msgFile + "' " +
                           c.reason + "); "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("missing or empty"), std::string::npos) << run.err;
  }
}

// A source root that is a string prefix of a path but not one of its directories (/p/sr and /p/src/main.cpp) leaves
// the path whole; the directory itself takes its own files.
TEST(ZoxEdgesTest, ASourceRootThatIsOnlyAStringPrefixLeavesThePathWhole) {
  velktest::TempDir dir;
  std::string const base = realPath(dir.path());
  dir.write("sr/.keep", "");
  dir.write("src/main.cpp", "int a;\nint b;\nint c;\n");
  dir.write("out/.keep", "");
  writeErrorFile(base, base + "/out", "src/main.cpp", {{"src/main.cpp", 3, 2012}});
  struct Case {
    std::string sourceRoot;
    std::string shown;
  } const cases[] = {
      {base + "/sr", base + "/src/main.cpp"},
      {base + "/src", "main.cpp"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sourceRoot);
    std::string const arguments = "report --output-dir out --msg-file " + quote(kMsgFile) + " --source-root " +
                                  quote(c.sourceRoot) + " src/main.cpp";
    zoxtest::Run const text = runZox(base, "", arguments);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(c.shown + ":3:1: ", 0), 0u) << text.out;
    zoxtest::Run const asJson = runZox(base, "", arguments + " --format json");
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out).at("files")[0].at("path"), c.shown);
  }
}

}  // namespace
