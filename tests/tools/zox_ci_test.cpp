// zox in CI pipelines, run as a process: the changed-lines gate and renames on a real `git diff -U0` of a generated
// project, the Code Climate form against the fields GitLab reads, the JUnit form parsed by Python's XML parser (for
// hostile bytes too), one report of two analysers' outputs in two languages, and SARIF within GitHub's upload limits
// with snippets and help URIs (validated by the SARIF Multitool with the GitHub rules when it is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ZoxTestSupport.h"
#include "output/CodeClimateWriter.h"
#include "output/JunitWriter.h"
#include "output/SarifLimits.h"

namespace {

using json = nlohmann::json;
using zoxtest::quote;
using zoxtest::runZox;

// The bundled message file that turns message numbers into text and levels.
std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

// The lines of a source file: "line N" with the given overrides.
std::string sourceText(int lines, std::map<int, std::string> const& overrides = {}) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    auto const o = overrides.find(i);
    text += (o == overrides.end() ? "line " + std::to_string(i) : o->second) + "\n";
  }
  return text;
}

// A git repository with a base commit and a change in its work tree, and the error files of both states:
//   src/a.c    two lines inserted at the top, old line 7 changed (now 9), old line 8 removed;
//              2012 'x' moves 3 -> 5, 5001 'p' moves 7 -> 9 (its line changed), 3101 'm' 'S' at 8 is gone,
//              6001 'z' is new on the inserted line 1
//   src/old.c  renamed to src/new.c, line 2 changed; 2301 'f' stays at line 4, 5020 'arr' 'i' is new at line 2
//   src/keep.c unchanged; 3010 'q' 'r' at line 2
// diff.txt holds `git diff -U0 -M` of the change.
class ChangeInGit : public ::testing::Test {
 protected:
  // The base state is built, committed and reported first; only then is the work tree changed and
  // the diff taken.
  void SetUp() override {
    dir.write("project/src/a.c", sourceText(10, {{7, "int p = *q;"}, {8, "S m;"}}));
    dir.write("project/src/old.c", sourceText(12));
    dir.write("project/src/keep.c", sourceText(3));
    dir.write("base/.keep", "");
    dir.write("change/.keep", "");
    using zoxtest::writeErrorFile;
    // Base diagnostics as line, message number and parameters, matching the layout described above
    // the class.
    writeErrorFile(root(), dir.file("base"), "src/a.c", {{3, 2012, {"x"}}, {7, 5001, {"p"}}, {8, 3101, {"m", "S"}}});
    writeErrorFile(root(), dir.file("base"), "src/old.c", {{4, 2301, {"f"}}});
    writeErrorFile(root(), dir.file("base"), "src/keep.c", {{2, 3010, {"q", "r"}}});
    // The identity is given inline so the commit does not depend on any git configuration of the
    // machine.
    git("git init -q . && git add -A && git -c user.name=t -c user.email=t@example.org commit -qm base");
    // Reported now, while the base error files match the base sources.
    baseReport("json");

    std::map<int, std::string> a;
    for (int i = 1; i <= 6; ++i) a[i + 2] = "line " + std::to_string(i);
    a[1] = "int z = 1 / 0;";
    a[2] = "int y;";
    a[9] = "int p = *r;";
    a[10] = "line 9";
    a[11] = "line 10";
    dir.write("project/src/a.c", sourceText(11, a));
    git("git mv src/old.c src/new.c");
    dir.write("project/src/new.c", sourceText(12, {{2, "int arr[2]; arr[i];"}}));
    writeErrorFile(root(), dir.file("change"), "src/a.c", {{1, 6001, {"z"}}, {5, 2012, {"x"}}, {9, 5001, {"p"}}});
    writeErrorFile(root(), dir.file("change"), "src/new.c", {{2, 5020, {"arr", "i"}}, {4, 2301, {"f"}}});
    writeErrorFile(root(), dir.file("change"), "src/keep.c", {{2, 3010, {"q", "r"}}});
    // --cached diffs the index against the base commit, so the change is staged first; the diff
    // lands in the temporary directory beside the project.
    git("git add -A && git diff -U0 -M --cached > ../diff.txt");
  }

  std::string root() const { return dir.path() + "/project"; }

  // Commands run from the project's root; any nonzero status fails the test with the commands and
  // their error output.
  void git(std::string const& commands) {
    velktest::CommandRun const run = velktest::runCommand("cd " + quote(root()) + " && " + commands);
    ASSERT_EQ(run.status, 0) << commands << ": " << run.err;
  }

  void baseReport(std::string const& form) {
    // The base error files are read from ../base, and the output is saved beside the project as
    // base.FORM.
    zoxtest::Run const run = runZox("report --format " + form + " --output-dir ../base --msg-file " + quote(kMsgFile) +
                                        " src/a.c src/old.c src/keep.c",
                                    root());
    ASSERT_EQ(run.status, 0) << run.err;
    dir.write("base." + form, run.out);
  }

  // zox report on the changed state, from the project's root.
  zoxtest::Run report(std::string const& extra) const {
    // Always reports the three sources of the changed state, with the change's error files.
    return runZox(
        "report --output-dir ../change --msg-file " + quote(kMsgFile) + " " + extra + " src/a.c src/new.c src/keep.c",
        root());
  }

  // Owns every file of the test and goes away with the fixture.
  velktest::TempDir dir;
};

// The top-level records of a JSON report as "STATE PATH:LINE NUMBER" ("-" without a state), absent ones included.
std::set<std::string> records(std::string const& report) {
  std::set<std::string> items;
  json const doc = json::parse(report);
  for (json const& f : doc.at("files")) {
    for (json const& d : f.at("diagnostics")) {
      // Records without a baselineState get "-", as when no baseline was given.
      items.insert(d.value("baselineState", "-") + " " + f.at("path").get<std::string>() + ":" +
                   std::to_string(d.at("line").get<int>()) + " " + std::to_string(d.at("messageNumber").get<int>()));
    }
  }
  for (json const& d : doc.value("absent", json::array())) {
    // Absent records carry fileName and ruleId (for example M3101) instead of path and number, so
    // they read differently from the others.
    items.insert("absent " + d.at("fileName").get<std::string>() + ":" + std::to_string(d.at("line").get<int>()) + " " +
                 d.at("ruleId").get<std::string>());
  }
  return items;
}

TEST_F(ChangeInGit, TheDiffIsReadAsGitWroteIt) {
  // -M recorded the rename as one, instead of a deletion and an addition.
  EXPECT_NE(velktest::readFile(dir.file("diff.txt")).find("rename from src/old.c"), std::string::npos);
}

TEST_F(ChangeInGit, ChangedLinesSelectAndGateTheChangesDiagnosticsAndRenamesPairThem) {
  std::string const diff = quote(dir.file("diff.txt"));
  std::string const baseline = quote(dir.file("base.json"));
  struct Case {
    std::string options;
    std::set<std::string> expected;
  };
  // With changed lines alone, only diagnostics on added or changed lines remain: a.c:1 (added),
  // a.c:9 (changed) and new.c:2 (changed); a.c:5 only moved and keep.c is untouched.
  std::vector<Case> const cases = {
      {"--changed-lines " + diff, {"- src/a.c:1 6001", "- src/a.c:9 5001", "- src/new.c:2 5020"}},
      // Without the renames the renamed file's diagnostic is new and its old one absent.
      {"--baseline " + baseline,
       {"new src/a.c:1 6001", "unchanged src/a.c:5 2012", "unchanged src/a.c:9 5001", "new src/new.c:2 5020",
        "new src/new.c:4 2301", "unchanged src/keep.c:2 3010", "absent src/a.c:8 M3101", "absent src/old.c:4 M2301"}},
      {"--baseline " + baseline + " --renames " + diff,
       {"new src/a.c:1 6001", "unchanged src/a.c:5 2012", "unchanged src/a.c:9 5001", "new src/new.c:2 5020",
        "unchanged src/new.c:4 2301", "unchanged src/keep.c:2 3010", "absent src/a.c:8 M3101"}},
      // The changed lines after the comparison: the moved line 9 stays unchanged, the removed line's diagnostic is
      // absent, the unchanged lines are left out.
      {"--baseline " + baseline + " --changed-lines " + diff,
       {"new src/a.c:1 6001", "unchanged src/a.c:9 5001", "new src/new.c:2 5020", "absent src/a.c:8 M3101"}},
      {"--baseline " + baseline + " --changed-lines " + diff + " --new-only",
       {"new src/a.c:1 6001", "new src/new.c:2 5020"}},
      {"--changed-lines - < " + diff + " --include 'src/new.c'", {"- src/new.c:2 5020"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.options);
    zoxtest::Run const run = report("--format json " + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(records(run.out), c.expected);
  }

  // The gate counts only the change's lines: the unchanged lines hold no diagnostic of level 7 or more (5001 at 9 is
  // on a changed line, so the gate on new ones alone decides).
  zoxtest::Run const text = report("--changed-lines " + diff + " --fail-on-level 7");
  // a.c:1 and a.c:9 reach level 7, so the gate fails.
  EXPECT_EQ(text.status, 1) << text.err;
  // Three diagnostics in two files: src/a.c and src/new.c, as src/keep.c has no changed line.
  EXPECT_NE(text.out.find("Summary: 2 files, 3 diagnostics (3 active"), std::string::npos) << text.out;
  // Rules 2012 and 3010 sit only on unchanged lines, so the changed lines hold nothing for the
  // gate.
  zoxtest::Run const quiet = report("--changed-lines " + diff + " --rule 2012,3010 --fail-on-level 4");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
}

TEST_F(ChangeInGit, AMalformedDiffIsAUsageErrorThatNamesTheLine) {
  std::string const diff = velktest::readFile(dir.file("diff.txt"));
  // The header of the hunk for the two lines inserted at the top of src/a.c.
  std::size_t const hunk = diff.find("@@ -0,0 +1,2 @@");
  ASSERT_NE(hunk, std::string::npos);
  std::string broken = diff;
  // The header is 15 characters; the rewrite claims 9 added lines where only 2 follow.
  broken.replace(hunk, 15, "@@ -0,0 +1,9 @@");
  dir.write("broken.txt", broken);
  // One-based line of the header in the diff: the newlines before it, plus one.
  std::string const line = std::to_string(std::count(diff.begin(), diff.begin() + hunk, '\n') + 1);
  struct Case {
    std::string options;
    std::string error;
  };
  std::vector<Case> const cases = {
      {"--changed-lines " + quote(dir.file("broken.txt")),
       "line " + std::to_string(std::stoi(line) + 3) + ": the hunk of line " + line + " ends early"},
      {"--renames " + quote(dir.file("base.json")), "line 1: this is not a unified diff"},
      {"--renames " + quote(dir.file("missing.txt")), "cannot read the diff"},
      {"--renames " + quote(dir.file("diff.txt")) + " --changed-lines " + quote(dir.file("diff.txt")), "excludes"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.options);
    zoxtest::Run const run = report(c.options);
    // Usage errors exit with 2 and print nothing on standard output.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST_F(ChangeInGit, CodeClimateIssuesCarryTheFieldsGitLabReadsAndTheSarifFingerprints) {
  zoxtest::Run const run = report("--format codeclimate");
  ASSERT_EQ(run.status, 0) << run.err;
  json const issues = json::parse(run.out);
  zoxtest::Run const sarif = report("--format sarif");
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  std::map<std::string, std::string> fingerprints;  // "path:line rule" -> fingerprint
  json const log = json::parse(sarif.out);
  // Keyed by "uri:line ruleId", the same key built from each Code Climate issue below.
  for (json const& result : log.at("runs").at(0).at("results")) {
    json const& location = result.at("locations").at(0).at("physicalLocation");
    fingerprints[location.at("artifactLocation").at("uri").get<std::string>() + ":" +
                 std::to_string(location.at("region").at("startLine").get<int>()) + " " +
                 result.at("ruleId").get<std::string>()] =
        result.at("partialFingerprints").at("zoxDiagnostic/v2").get<std::string>();
  }
  ASSERT_TRUE(issues.is_array());
  // One issue per diagnostic of the changed state: six.
  ASSERT_EQ(issues.size(), 6u);
  std::map<std::string, std::string> severities;
  std::set<std::string> seen;
  for (json const& issue : issues) {
    SCOPED_TRACE(issue.dump());
    // The fields GitLab needs, each required to be a string.
    for (char const* field : {"description", "check_name", "fingerprint", "severity"})
      EXPECT_TRUE(issue.at(field).is_string());
    std::string const path = issue.at("location").at("path");
    int const line = issue.at("location").at("lines").at("begin");
    std::string const key = path + ":" + std::to_string(line) + " " + issue.at("check_name").get<std::string>();
    // The Code Climate fingerprint equals the SARIF partial fingerprint of the same diagnostic.
    EXPECT_EQ(issue.at("fingerprint"), fingerprints.at(key));
    // insert's second member is false on a duplicate.
    EXPECT_TRUE(seen.insert(issue.at("fingerprint")).second) << "fingerprints are unique";
    severities[key] = issue.at("severity");
  }
  std::map<std::string, std::string> const expected = {{"src/a.c:1 M6001", "major"},  {"src/a.c:5 M2012", "minor"},
                                                       {"src/a.c:9 M5001", "major"},  {"src/new.c:2 M5020", "major"},
                                                       {"src/new.c:4 M2301", "info"}, {"src/keep.c:2 M3010", "minor"}};
  EXPECT_EQ(severities, expected);
  // The description is the message alone, without the bracketed level and number the text form
  // adds.
  EXPECT_NE(run.out.find("\"description\": \"Division by zero: 'z' is 0 on this path.\""), std::string::npos);
}

TEST(ZoxCodeClimateTest, SeveritiesFollowTheLevelBands) {
  struct Case {
    int level;
    char const* severity;
  };
  // Bands: 0 to 3 info, 4 to 6 minor, 7 and 8 major, 9 to 98 critical, 99 major, 100 blocker, and
  // -1 minor.
  for (Case const& c : std::vector<Case>{{-1, "minor"},
                                         {0, "info"},
                                         {3, "info"},
                                         {4, "minor"},
                                         {6, "minor"},
                                         {7, "major"},
                                         {8, "major"},
                                         {9, "critical"},
                                         {98, "critical"},
                                         {99, "major"},
                                         {100, "blocker"}}) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(zox::codeClimateSeverity(c.level), c.severity);
  }
}

// The test cases of a JUnit report as Python's XML parser reads them: "NAME: TYPE MESSAGE | ..." per test case, then
// the counts of the suite.
std::string parseJunit(std::string const& file) {
  velktest::TempDir dir;
  // Prints one line per test case of the first testsuite, each child element as "tag type message"
  // joined by " | ", then the suite's counts.
  std::string const script =
      dir.write("parse.py",
                "import sys, xml.etree.ElementTree as E\n"
                "s = E.parse(sys.argv[1]).getroot().find('testsuite')\n"
                "for c in s.findall('testcase'):\n"
                "    items = [(f.tag + ' ' + f.get('type') + ' ' + f.get('message')) for f in c]\n"
                "    print(c.get('name') + ': ' + ' | '.join(items))\n"
                "print('tests=%s failures=%s errors=%s' % (s.get('tests'), s.get('failures'), s.get('errors')))\n");
  velktest::CommandRun const run =
      velktest::runCommand("PYTHONIOENCODING=utf-8 python3 " + quote(script) + " " + quote(file) + " 2>&1");
  // A failed parse gets a prefix no expected string starts with, so it can never pass by accident.
  return run.status == 0 ? run.out : "parse failed: " + run.out;
}

TEST_F(ChangeInGit, JunitHasATestCasePerFileAndAFailurePerDiagnosticAtTheGate) {
  zoxtest::Run const all = report("--format junit --output " + quote(dir.file("all.xml")));
  ASSERT_EQ(all.status, 0) << all.err;
  // One test case per file in path order, one failure per diagnostic with the rule id as its type:
  // 3 tests, 6 failures.
  EXPECT_EQ(parseJunit(dir.file("all.xml")),
            "src/a.c: failure M6001 src/a.c:1:1: error: Division by zero: 'z' is 0 on this path. [error 6001] | "
            "failure M2012 src/a.c:5:1: warning: Local variable 'x' is never used. [warning 2012] | "
            "failure M5001 src/a.c:9:1: error: Pointer 'p' may be null when it is dereferenced. [error 5001]\n"
            "src/keep.c: failure M3010 src/keep.c:2:1: warning: Macro parameter 'q' is used without parentheses; "
            "this expansion reads 'r'. [warning 3010]\n"
            "src/new.c: failure M5020 src/new.c:2:1: error: Array 'arr' is read beyond its last element (index 'i'). "
            "[error 5020] | failure M2301 src/new.c:4:1: note: Function is never called. [f] [info 2301]\n"
            "tests=3 failures=6 errors=0\n");

  // With a gate, the diagnostics below it pass; a missing error file is a test case with an error.
  zoxtest::Run const gated =
      report("--format junit --fail-on-level 7 --output " + quote(dir.file("gated.xml")) + " src/gone.c");
  EXPECT_EQ(gated.status, 1) << gated.err;
  std::string const parsed = parseJunit(dir.file("gated.xml"));
  // keep.c's only diagnostic is a warning below the gate, so its test case holds no failure.
  EXPECT_NE(parsed.find("src/keep.c: \n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("src/gone.c: error load cannot load error file"), std::string::npos) << parsed;
  // Four test cases (three files and src/gone.c), three failures (6001, 5001 and 5020, each of
  // level 7) and one error.
  EXPECT_NE(parsed.find("tests=4 failures=3 errors=1"), std::string::npos) << parsed;
}

TEST(ZoxJunitTest, AnyBytesMakeWellFormedXml) {
  velktest::TempDir dir;
  // A file name with a control byte, markup and a double quote.
  dir.write("project/x\x01<&\">.c", "int a;\n");
  dir.write("out/.keep", "");
  std::string const hostile =
      std::string("a\x01\x02\x0b<b>&amp;]]>\"'\xff\xfe\xc0\xaf\xef\xbf\xbe\xed\xa0\x80\r\n\t z");
  zoxtest::writeErrorFile(dir.file("project"), dir.file("out"), "x\x01<&\">.c", {{1, 2012, {hostile}}});
  zoxtest::Run const run = runZox("report --format junit --output ../r.xml --output-dir ../out --msg-file " +
                                      quote(kMsgFile) + " " + quote("x\x01<&\">.c"),
                                  dir.file("project"));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string const parsed = parseJunit(dir.file("r.xml"));
  // The file name's control byte comes back as the replacement character, the same bytes the next
  // test calls fffd.
  EXPECT_EQ(parsed.rfind("x\xef\xbf\xbd<&\">.c: failure M2012 ", 0), 0u) << parsed;
  EXPECT_NE(parsed.find("tests=1 failures=1 errors=0"), std::string::npos) << parsed;
  // The failure's text keeps the record on its line, as the text form does.
  EXPECT_NE(velktest::readFile(dir.file("r.xml")).find("'a\\x01\\x02\\x0b&lt;b&gt;&amp;amp;]]&gt;\"'"),
            std::string::npos);
}

TEST(ZoxJunitTest, XmlEscapingOfTextAndAttributes) {
  struct Case {
    std::string text;
    bool attribute;
    std::string expected;
  };
  std::string const fffd = "\xef\xbf\xbd";
  // Quotes are escaped in attributes only; tab and line feed stay in text but become character
  // references in attributes; carriage return always does; other controls and invalid bytes become
  // the replacement character, while 0x7f and valid multibyte text are kept.
  std::vector<Case> const cases = {
      {"a<b>&c\"d'", false, "a&lt;b&gt;&amp;c\"d'"},
      {"a<b>&c\"d'", true, "a&lt;b&gt;&amp;c&quot;d'"},
      {"t\tn\nr\r", false, "t\tn\nr&#13;"},
      {"t\tn\nr\r", true, "t&#9;n&#10;r&#13;"},
      {std::string("\x00\x01\x1f\x7f", 4), false, fffd + fffd + fffd + "\x7f"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", false, fffd + fffd + fffd},
      {"\xff\xc3", true, fffd + fffd},
      {"caf\xc3\xa9 \xe2\x80\xa8", false, "caf\xc3\xa9 \xe2\x80\xa8"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zox::xmlEscaped(c.text, c.attribute), c.expected);
  }
  // A gate of -1 fails every level; otherwise a level fails when it reaches the gate: 7 fails at
  // 7, 6 does not.
  EXPECT_TRUE(zox::junitFailure(3, -1));
  EXPECT_TRUE(zox::junitFailure(7, 7));
  EXPECT_FALSE(zox::junitFailure(6, 7));
}

// The C++ analyser's error files (language 0) in out-cpp, the C analyser's (language 1) in out-c.
class TwoAnalysers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("project/src/main.cpp", sourceText(9, {{3, "  int unused;"}, {7, "  return *p;"}}));
    dir.write("project/src/util.c", sourceText(5, {{2, "  return n / 0;"}}));
    dir.write("out-cpp/.keep", "");
    dir.write("out-c/.keep", "");
    zoxtest::writeErrorFile(root(), dir.file("out-cpp"), "src/main.cpp", {{3, 2012, {"unused"}}, {7, 5001, {"p"}}});
    zoxtest::writeErrorFile(root(), dir.file("out-c"), "src/util.c", {{2, 6001, {"n"}}, {4, 2301, {"f"}}});
  }

  std::string root() const { return dir.path() + "/project"; }

  zoxtest::Run report(std::string const& extra) const {
    // Gives no output directory, leaving each test to name the inputs.
    return runZox("report --msg-file " + quote(kMsgFile) + " " + extra + " src/main.cpp src/util.c", root());
  }

  velktest::TempDir dir;
};

TEST_F(TwoAnalysers, BothLanguagesMakeOneReportOneGateAndOneSarifRunEach) {
  // Each --input pairs a language number with its output directory.
  std::string const inputs = "--input 0:../out-cpp --input 1:../out-c ";
  zoxtest::Run const text = report(inputs + "--fail-on-level 7");
  // 5001 and 6001 reach level 7, so the gate fails across both languages.
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find("src/main.cpp:7:1: error: Pointer 'p' may be null"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("src/util.c:2:1: error: Division by zero: 'n' is 0"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Summary: 2 files, 4 diagnostics (4 active"), std::string::npos) << text.out;

  zoxtest::Run const sarif = report(inputs + "--format sarif");
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  json const log = json::parse(sarif.out);
  // One SARIF run per language, told apart by automationDetails ids.
  ASSERT_EQ(log.at("runs").size(), 2u);
  struct Run {
    char const* id;
    char const* uri;
    std::set<std::string> rules;
  };
  // Rules of language 1 carry the suffix -L1, so the two runs' rule ids never clash.
  std::vector<Run> const runs = {{"zox/language-0/", "src/main.cpp", {"M2012", "M5001"}},
                                 {"zox/language-1/", "src/util.c", {"M6001-L1", "M2301-L1"}}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].id);
    json const& run = log.at("runs").at(i);
    EXPECT_EQ(run.at("automationDetails").at("id"), runs[i].id);
    std::set<std::string> rules;
    for (json const& result : run.at("results")) {
      EXPECT_EQ(result.at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"), runs[i].uri);
      rules.insert(result.at("ruleId").get<std::string>());
      // ruleIndex points into the driver's rules, and the rule there must have the result's id.
      json const& rule = run.at("tool").at("driver").at("rules").at(result.at("ruleIndex").get<std::size_t>());
      EXPECT_EQ(rule.at("id"), result.at("ruleId"));
    }
    EXPECT_EQ(rules, runs[i].rules);
  }
  std::string const tool = zoxtest::findMultitool();
  // The Multitool check runs only when the tool is found; otherwise only the structure above is
  // checked.
  if (!tool.empty()) { EXPECT_EQ(zoxtest::multitoolFindings(tool, sarif.out), std::vector<std::string>()); }

  // The fingerprints are those of the JSON form of the same inputs.
  zoxtest::Run const json1 = report(inputs + "--format json");
  ASSERT_EQ(json1.status, 0) << json1.err;
  std::set<std::string> jsonPrints;
  std::set<std::string> sarifPrints;
  json const jsonReport = json::parse(json1.out);
  for (json const& f : jsonReport.at("files"))
    for (json const& d : f.at("diagnostics")) jsonPrints.insert(d.at("fingerprint").get<std::string>());
  for (json const& run : log.at("runs"))
    for (json const& r : run.at("results"))
      sarifPrints.insert(r.at("partialFingerprints").at("zoxDiagnostic/v2").get<std::string>());
  // Both forms fingerprint the four diagnostics identically, and the four fingerprints are
  // distinct.
  EXPECT_EQ(jsonPrints, sarifPrints);
  EXPECT_EQ(jsonPrints.size(), 4u);
}

TEST_F(TwoAnalysers, BadInputsAreUsageErrors) {
  struct Case {
    std::string options;
    std::string error;
  };
  // The first case rejects language 5 because languages run from 0 to 4.
  std::vector<Case> const cases = {
      {"--input 5:../out-c", "--input '5:../out-c': the language is a number from 0 to 4"},
      {"--input ../out-c", "--input '../out-c': give it as N:DIR"},
      {"--input 1:../missing", "output directory '../missing' does not exist or is not a directory"},
      {"--input 0:../out-cpp --output-dir ../out-c", "--output-dir excludes --input"},
      {"--input 0:../out-cpp --input 0:../out-c", "language 0 is given to two --input"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.options);
    zoxtest::Run const run = report(c.options);
    // Each bad input is a usage error: status 2, nothing on standard output.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST(ZoxSarifLimitsProcessTest, ARunKeepsItsMostSevere25000Results) {
  velktest::TempDir dir;
  dir.write("out/.keep", "");
  std::vector<zoxtest::Diagnostic> diagnostics;
  // 25003 warnings, one per line from 1 to 25003.
  for (int i = 0; i < 25003; ++i) diagnostics.push_back({i + 1, 2012, {"v" + std::to_string(i)}});
  for (int line : {25001, 12000, 5}) diagnostics[static_cast<std::size_t>(line - 1)] = {line, 6001, {"e"}};
  zoxtest::writeErrorFile(dir.path(), dir.file("out"), "big.c", diagnostics);
  zoxtest::Run const run =
      runZox("report --format sarif --output-dir out --msg-file " + quote(kMsgFile) + " big.c", dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Only warnings are dropped: three are left out from the end, so the error at 25001 becomes the
  // last result.
  EXPECT_NE(run.err.find("zox: warning: the SARIF run of language 0 has 25003 results, more than the 25000 that "
                         "code scanning accepts: the 25000 most severe are kept, 3 are left out"),
            std::string::npos)
      << run.err;
  json const log = json::parse(run.out);
  json const& results = log.at("runs").at(0).at("results");
  ASSERT_EQ(results.size(), 25000u);
  int errors = 0;
  int lastLine = 0;
  for (json const& r : results) {
    int const line = r.at("locations").at(0).at("physicalLocation").at("region").at("startLine");
    // Strictly rising lines show the report order is kept and no result repeats.
    EXPECT_GT(line, lastLine);  // report order kept
    lastLine = line;
    if (r.at("ruleId") == "M6001") ++errors;
  }
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(lastLine, 25001);  // the last warnings are left out, the error among them kept
  // The warning is also recorded in the log itself, as a notification of the run.
  json const& notifications = log.at("runs").at(0).at("invocations").at(0).at("toolExecutionNotifications");
  EXPECT_NE(notifications.dump().find("3 are left out"), std::string::npos);
  std::string const tool = zoxtest::findMultitool();
  if (!tool.empty()) { EXPECT_EQ(zoxtest::multitoolFindings(tool, run.out), std::vector<std::string>()); }
}

TEST(ZoxSarifLimitsProcessTest, ALogKeepsWithin10MegabytesGzipped) {
  velktest::TempDir dir;
  dir.write("out/.keep", "");
  // A fixed seed makes the noise, and so the dropped results, the same on every run.
  std::mt19937 random(7);
  std::string const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-_.:;!?()[]{}<>=~^";
  std::vector<zoxtest::Diagnostic> diagnostics;
  for (int i = 0; i < 16; ++i) {
    // 1 MiB of characters from an alphabet of 82 per diagnostic; at about 6.4 bits per character,
    // the 16 parameters alone gzip to roughly 13 MB, more than the limit.
    std::string noise(std::size_t(1) << 20, ' ');
    for (char& c : noise) c = alphabet[random() % alphabet.size()];
    // Diagnostics 10 and 14 (i of 9 and 13) are errors; the rest are warnings.
    diagnostics.push_back({i + 1, i == 9 || i == 13 ? 6001 : 2012, {noise}});
  }
  zoxtest::writeErrorFile(dir.path(), dir.file("out"), "noisy.c", diagnostics);
  zoxtest::Run const run =
      runZox("report --format sarif --output-dir out --msg-file " + quote(kMsgFile) + " noisy.c", dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LE(zox::gzippedSize(run.out), zox::kMaxGzippedBytes);
  EXPECT_NE(run.err.find("more than the 10 MB (gzipped) that code scanning accepts"), std::string::npos) << run.err;
  json const log = json::parse(run.out);
  std::set<int> lines;
  for (json const& r : log.at("runs").at(0).at("results"))
    lines.insert(r.at("locations").at(0).at("physicalLocation").at("region").at("startLine").get<int>());
  // The two errors survive the trimming.
  EXPECT_EQ(lines.count(10), 1u);
  EXPECT_EQ(lines.count(14), 1u);
  // Some warnings are dropped, yet more than half the results are kept.
  EXPECT_LT(lines.size(), 16u);
  EXPECT_GT(lines.size(), 8u);
}

TEST(ZoxSarifSnippetTest, ResultsCarryTheirSourceLineAndRulesTheirHelp) {
  velktest::TempDir dir;
  dir.write("project/src/a.c",
            "int a;\n  int *p = 0;\treturn *p;  \n\xff\xfe"
            " bytes\r\n");
  dir.write("out/.keep", "");
  std::string const msgFile =
      dir.write("rules.msg",
                "#define warning 4 Warnings\n#define error 7 Errors\n"
                "2012 warning Local variable '%1' is never used.\n"
                "5001 error Pointer '%1' may be null.@@See https://docs.example.org/m5001.html, then fix it.\n");
  zoxtest::writeErrorFile(dir.file("project"), dir.file("out"), "src/a.c",
                          {{2, 5001, {"p"}}, {3, 2012, {"x"}}, {9, 2012, {"y"}}});
  zoxtest::writeErrorFile(dir.file("project"), dir.file("out"), "src/gone.c", {{1, 2012, {"g"}}});
  struct Case {
    std::string options;
    std::map<std::string, std::string> helpUris;  // rule id -> helpUri ("" none)
  };
  // Without a template only the rule with a link in its help gets a helpUri; with one, {id} and
  // {number} are filled in for every rule.
  std::vector<Case> const cases = {
      {"", {{"M5001", "https://docs.example.org/m5001.html"}, {"M2012", ""}}},
      {"--help-uri-template 'https://rules.example.org/{id}?n={number}'",
       {{"M5001", "https://rules.example.org/M5001?n=5001"}, {"M2012", "https://rules.example.org/M2012?n=2012"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.options);
    zoxtest::Run const run = runZox("report --format sarif --output-dir ../out --msg-file " + quote(msgFile) + " " +
                                        c.options + " src/a.c src/gone.c",
                                    dir.file("project"));
    ASSERT_EQ(run.status, 0) << run.err;
    json const log = json::parse(run.out);
    json const& sarifRun = log.at("runs").at(0);
    std::map<std::string, std::string> snippets;  // "path:line" -> snippet ("-" none)
    for (json const& r : sarifRun.at("results")) {
      json const& location = r.at("locations").at(0).at("physicalLocation");
      json const& region = location.at("region");
      snippets[location.at("artifactLocation").at("uri").get<std::string>() + ":" +
               std::to_string(region.at("startLine").get<int>())] =
          region.contains("snippet") ? region.at("snippet").at("text").get<std::string>() : "-";
    }
    // Snippets keep whitespace exactly, replace bytes that are not UTF-8 and drop the trailing
    // carriage return.
    std::map<std::string, std::string> const expected = {{"src/a.c:2", "  int *p = 0;\treturn *p;  "},
                                                         {"src/a.c:3",
                                                          "\xef\xbf\xbd\xef\xbf\xbd"
                                                          " bytes"},
                                                         {"src/a.c:9", "-"},
                                                         {"src/gone.c:1", "-"}};
    EXPECT_EQ(snippets, expected);
    std::map<std::string, std::string> helpUris;
    for (json const& rule : sarifRun.at("tool").at("driver").at("rules"))
      helpUris[rule.at("id").get<std::string>()] = rule.value("helpUri", "");
    EXPECT_EQ(helpUris, c.helpUris);
    std::string const tool = zoxtest::findMultitool();
    if (!tool.empty()) { EXPECT_EQ(zoxtest::multitoolFindings(tool, run.out), std::vector<std::string>()); }
  }
  // A template that is not an absolute URI is refused as a usage error.
  zoxtest::Run const bad = runZox("report --format sarif --output-dir ../out --msg-file " + quote(msgFile) +
                                      " --help-uri-template 'rules/{id}' src/a.c",
                                  dir.file("project"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--help-uri-template: 'rules/{id}' is not an absolute URI"), std::string::npos) << bad.err;
}

}  // namespace
