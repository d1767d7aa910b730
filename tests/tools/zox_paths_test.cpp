// The results client zox and file names, run as a process: names that are not valid in the locale's encoding reach
// the file system byte for byte, sources that name no file are refused, unreachable error files say why, paths are
// shown from the source root whatever their spelling, and a dump whose output is lost fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ZoxTestSupport.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "support/TestSupport.h"

namespace {

std::string const kZox = VELK_ZOX_EXE;
std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

using ZoxRun = velktest::CommandRun;

std::string quote(std::string const& s) { return "'" + s + "'"; }

// Runs zox with arguments (shell words) in dir under the environment assignments and options env. Standard output
// is collected unless output gives another redirection.
ZoxRun runZox(std::string const& dir, std::string const& env, std::string const& arguments,
              std::string const& output = "") {
  return velktest::runCommand("cd " + quote(dir) + " && env " + env + " " + quote(kZox) + " " + arguments, output);
}

// Writes the error file of source (in the directory dir) into out as out/<source>.err, its name made here byte by
// byte: one diagnostic 2012 at line 12.
void writeErrorFile(std::string const& dir, std::string const& source, std::string const& out) {
  std::string const written = out + "/written.tmp";
  U_BPtr<M_OutputRavedi> writer = M_OutputRavedi::create(QL_String::createUTF8(written));
  M_Diagnostic d(2012, U_Location(U_Filename(U_String(dir + "/" + source), U_String(source)), 12, 7));
  d.addParameter(M_createParamType(U_String("scratch")));
  writer->writeDiagnostic(d);
  writer->close();
  ASSERT_EQ(std::rename(written.c_str(), (out + "/" + source + ".err").c_str()), 0);
}

std::string localeEnv(char const* locale) {
  return std::string("-u LC_CTYPE -u LANGUAGE LC_ALL=") + locale + " LANG=" + locale;
}

TEST(ZoxPathsTest, NamesOutsideTheLocaleEncodingFindTheirErrorFiles) {
  struct Case {
    char const* locale;
    std::string source;
  } const cases[] = {
      {"C", "caf\xE9.c"},           {"C.UTF-8", "caf\xE9.c"},  // Latin-1, not valid UTF-8
      {"C", "caf\xC3\xA9.c"},       {"C.UTF-8", "caf\xC3\xA9.c"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + testing::PrintToString(c.source));
    velktest::TempDir project;
    std::string const out = project.file("out");
    project.write("out/.keep", "");
    project.write(c.source, "int x;\n");
    project.write("list.txt", c.source + "\n");
    writeErrorFile(project.path(), c.source, out);
    std::string const env = localeEnv(c.locale);
    std::string const report = "report --output-dir out --msg-file " + quote(kMsgFile) + " ";

    for (std::string const& sources : {quote(c.source), std::string("--sources-from list.txt")}) {
      SCOPED_TRACE(sources);
      ZoxRun const run = runZox(project.path(), env, report + sources);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      // The text form shows the name escaped for a terminal; what matters is that the error file was found.
      EXPECT_NE(run.out.find(":12:7: warning: Local variable 'scratch' is never used."), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("Summary: 1 file, 1 diagnostic"), std::string::npos) << run.out;
    }
    ZoxRun const dump = runZox(project.path(), env, "dump " + quote("out/" + c.source + ".err"));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("diagnostics: 1"), std::string::npos) << dump.out;
  }
}

// "" and "/" would make the error file "<output folder>.err", beside the folder; "." and ".." name no file either.
TEST(ZoxPathsTest, SourcesThatNameNoFileAreRefused) {
  velktest::TempDir project;
  project.write("out/.keep", "");
  project.write("out.err", "");  // what such a name would have read
  for (std::string const source : {"", "/", ".", "src/..", "src/./"}) {
    SCOPED_TRACE(source);
    ZoxRun const run = runZox(project.path(), "", "report --output-dir out --msg-file " + quote(kMsgFile) + " a.c " +
                                                   quote(source));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("zox: '" + source + "' is not a source file name: it names no file"), std::string::npos)
        << run.err;
  }
}

TEST(ZoxPathsTest, UnreachableErrorFilesSayWhy) {
  velktest::TempDir project;
  project.write("out/.keep", "");
  ASSERT_EQ(::symlink("loop.c.err", project.file("out/loop.c.err").c_str()), 0);
  std::string const longName(300, 'n');
  struct Case {
    std::string source;
    char const* reason;
  } const cases[] = {
      {"loop.c", "unreachable: a symbolic link loop (too many levels of symbolic links)"},
      {longName + ".c", "unreachable: the name is too long"},
      {"absent.c", "missing"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.reason);
    ZoxRun const run =
        runZox(project.path(), "", "report --output-dir out --msg-file " + quote(kMsgFile) + " " + quote(c.source));
    EXPECT_EQ(run.status, 3);
    std::string const expected =
        "zox: cannot load error file 'out/" + c.source + ".err' of '" + c.source + "': " + c.reason + "\n";
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  }
}

// A path is shown relative to the source root however the root was named and the path recorded: through a symbolic
// link to the root (either way round), with "." and ".." steps (through a directory that is there or one that is
// not). A path that only shares a string prefix with the root is no path below it. The fingerprint of the same file
// is the same in every spelling, and holds its line's text (the source is read through the recorded path).
TEST(ZoxPathsTest, PathsAreShownFromTheSourceRootWhateverTheirSpelling) {
  velktest::TempDir temp;
  std::string const real = temp.path() + "/real/proj";
  std::string const link = temp.path() + "/link";
  temp.write("real/proj/a.c", "int a;\nint b = 1 / 0;\n");
  temp.write("real/proj/sub/.keep", "");
  temp.write("real/pro/.keep", "");
  temp.write("out/.keep", "");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  struct Case {
    std::string recordedRoot;  // the error file records recordedRoot + "/" + relative
    std::string relative;
    std::string sourceRoot;
    std::string shown;
  } const cases[] = {
      {real, "a.c", real, "a.c"},
      {link, "a.c", real, "a.c"},
      {real, "a.c", link, "a.c"},
      {link, "a.c", link, "a.c"},
      {real, "sub/../a.c", link, "a.c"},
      {real, "sub/../../proj/./a.c", real, "a.c"},
      {real, "gone/../../proj//a.c", real, "a.c"},
      {link, "sub/../a.c", real, "a.c"},
      {real, "a.c", temp.path() + "/real/pro", real + "/a.c"},
  };
  std::string fingerprint;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.recordedRoot + "/" + c.relative + " from " + c.sourceRoot);
    zoxtest::writeErrorFile(c.recordedRoot, temp.file("out"), c.relative, {{2, 6001, {"b"}}});
    ZoxRun const run =
        runZox("/", "",
               "report --format json --output-dir " + quote(temp.file("out")) + " --msg-file " + quote(kMsgFile) +
                   " --source-root " + quote(c.sourceRoot) + " " + quote(c.recordedRoot + "/" + c.relative));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json const doc = nlohmann::json::parse(run.out);
    nlohmann::json const& file = doc.at("files").at(0);
    EXPECT_EQ(file.at("path"), c.shown);
    EXPECT_EQ(file.at("diagnostics").at(0).at("fileName"), c.shown);
    if (c.shown != "a.c") continue;
    if (fingerprint.empty()) fingerprint = file.at("diagnostics").at(0).at("fingerprint");
    EXPECT_EQ(file.at("diagnostics").at(0).at("fingerprint"), fingerprint);
    ZoxRun const text =
        runZox("/", "",
               "report --output-dir " + quote(temp.file("out")) + " --msg-file " + quote(kMsgFile) + " --source-root " +
                   quote(c.sourceRoot) + " " + quote(c.recordedRoot + "/" + c.relative));
    EXPECT_EQ(text.out.compare(0, 8, "a.c:2:1:"), 0) << text.out;
  }
  // Without the source the fingerprint is another one: this one held the line's text.
  ASSERT_EQ(std::remove((real + "/a.c").c_str()), 0);
  zoxtest::writeErrorFile(real, temp.file("out"), "a.c", {{2, 6001, {"b"}}});
  ZoxRun const unread = runZox("/", "",
                               "report --format json --output-dir " + quote(temp.file("out")) + " --msg-file " +
                                   quote(kMsgFile) + " --source-root " + quote(link) + " " + quote(real + "/a.c"));
  ASSERT_EQ(unread.status, 0) << unread.err;
  nlohmann::json const doc = nlohmann::json::parse(unread.out);
  EXPECT_EQ(doc.at("files").at(0).at("path"), "a.c");
  EXPECT_NE(doc.at("files").at(0).at("diagnostics").at(0).at("fingerprint"), fingerprint);
}

// A dump that cannot be written (standard output closed, or a full device) fails with a message, like a report.
TEST(ZoxPathsTest, ALostDumpFails) {
  velktest::TempDir project;
  project.write("out/.keep", "");
  project.write("a.c", "");
  writeErrorFile(project.path(), "a.c", project.file("out"));
  for (std::string const output : {">&-", ">/dev/full"}) {
    SCOPED_TRACE(output);
    ZoxRun const run = runZox(project.path(), "", "dump out/a.c.err", output);
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("zox: cannot write the dump: "), std::string::npos) << run.err;
  }
}

}  // namespace
