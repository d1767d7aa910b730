// zox in CI pipelines, run as a process: the changed-lines gate and renames on a real `git diff -U0` of a generated
// project, the Code Climate form against the fields GitLab reads, and the JUnit form parsed by Python's XML parser,
// for hostile bytes too.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ZoxTestSupport.h"
#include "output/CodeClimateWriter.h"
#include "output/JunitWriter.h"

namespace {

using json = nlohmann::json;
using zoxtest::quote;
using zoxtest::runZox;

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
  void SetUp() override {
    dir.write("project/src/a.c", sourceText(10, {{7, "int p = *q;"}, {8, "S m;"}}));
    dir.write("project/src/old.c", sourceText(12));
    dir.write("project/src/keep.c", sourceText(3));
    dir.write("base/.keep", "");
    dir.write("change/.keep", "");
    using zoxtest::writeErrorFile;
    writeErrorFile(root(), dir.file("base"), "src/a.c", {{3, 2012, {"x"}}, {7, 5001, {"p"}}, {8, 3101, {"m", "S"}}});
    writeErrorFile(root(), dir.file("base"), "src/old.c", {{4, 2301, {"f"}}});
    writeErrorFile(root(), dir.file("base"), "src/keep.c", {{2, 3010, {"q", "r"}}});
    git("git init -q . && git add -A && git -c user.name=t -c user.email=t@example.org commit -qm base");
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
    git("git add -A && git diff -U0 -M --cached > ../diff.txt");
  }

  std::string root() const { return dir.path() + "/project"; }

  void git(std::string const& commands) {
    velktest::CommandRun const run = velktest::runCommand("cd " + quote(root()) + " && " + commands);
    ASSERT_EQ(run.status, 0) << commands << ": " << run.err;
  }

  void baseReport(std::string const& form) {
    zoxtest::Run const run = runZox("report --format " + form + " --output-dir ../base --msg-file " + quote(kMsgFile) +
                                        " src/a.c src/old.c src/keep.c",
                                    root());
    ASSERT_EQ(run.status, 0) << run.err;
    dir.write("base." + form, run.out);
  }

  // zox report on the changed state, from the project's root.
  zoxtest::Run report(std::string const& extra) const {
    return runZox(
        "report --output-dir ../change --msg-file " + quote(kMsgFile) + " " + extra + " src/a.c src/new.c src/keep.c",
        root());
  }

  velktest::TempDir dir;
};

// The top-level records of a JSON report as "STATE PATH:LINE NUMBER" ("-" without a state), absent ones included.
std::set<std::string> records(std::string const& report) {
  std::set<std::string> items;
  json const doc = json::parse(report);
  for (json const& f : doc.at("files")) {
    for (json const& d : f.at("diagnostics")) {
      items.insert(d.value("baselineState", "-") + " " + f.at("path").get<std::string>() + ":" +
                   std::to_string(d.at("line").get<int>()) + " " + std::to_string(d.at("messageNumber").get<int>()));
    }
  }
  for (json const& d : doc.value("absent", json::array())) {
    items.insert("absent " + d.at("fileName").get<std::string>() + ":" + std::to_string(d.at("line").get<int>()) + " " +
                 d.at("ruleId").get<std::string>());
  }
  return items;
}

TEST_F(ChangeInGit, TheDiffIsReadAsGitWroteIt) {
  EXPECT_NE(velktest::readFile(dir.file("diff.txt")).find("rename from src/old.c"), std::string::npos);
}

TEST_F(ChangeInGit, ChangedLinesSelectAndGateTheChangesDiagnosticsAndRenamesPairThem) {
  std::string const diff = quote(dir.file("diff.txt"));
  std::string const baseline = quote(dir.file("base.json"));
  struct Case {
    std::string options;
    std::set<std::string> expected;
  };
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
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find("Summary: 2 files, 3 diagnostics (3 active"), std::string::npos) << text.out;
  zoxtest::Run const quiet = report("--changed-lines " + diff + " --rule 2012,3010 --fail-on-level 4");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
}

TEST_F(ChangeInGit, AMalformedDiffIsAUsageErrorThatNamesTheLine) {
  std::string const diff = velktest::readFile(dir.file("diff.txt"));
  std::size_t const hunk = diff.find("@@ -0,0 +1,2 @@");
  ASSERT_NE(hunk, std::string::npos);
  std::string broken = diff;
  broken.replace(hunk, 15, "@@ -0,0 +1,9 @@");
  dir.write("broken.txt", broken);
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
  for (json const& result : log.at("runs").at(0).at("results")) {
    json const& location = result.at("locations").at(0).at("physicalLocation");
    fingerprints[location.at("artifactLocation").at("uri").get<std::string>() + ":" +
                 std::to_string(location.at("region").at("startLine").get<int>()) + " " +
                 result.at("ruleId").get<std::string>()] =
        result.at("partialFingerprints").at("zoxDiagnostic/v2").get<std::string>();
  }
  ASSERT_TRUE(issues.is_array());
  ASSERT_EQ(issues.size(), 6u);
  std::map<std::string, std::string> severities;
  std::set<std::string> seen;
  for (json const& issue : issues) {
    SCOPED_TRACE(issue.dump());
    for (char const* field : {"description", "check_name", "fingerprint", "severity"})
      EXPECT_TRUE(issue.at(field).is_string());
    std::string const path = issue.at("location").at("path");
    int const line = issue.at("location").at("lines").at("begin");
    std::string const key = path + ":" + std::to_string(line) + " " + issue.at("check_name").get<std::string>();
    EXPECT_EQ(issue.at("fingerprint"), fingerprints.at(key));
    EXPECT_TRUE(seen.insert(issue.at("fingerprint")).second) << "fingerprints are unique";
    severities[key] = issue.at("severity");
  }
  std::map<std::string, std::string> const expected = {{"src/a.c:1 M6001", "major"},  {"src/a.c:5 M2012", "minor"},
                                                       {"src/a.c:9 M5001", "major"},  {"src/new.c:2 M5020", "major"},
                                                       {"src/new.c:4 M2301", "info"}, {"src/keep.c:2 M3010", "minor"}};
  EXPECT_EQ(severities, expected);
  EXPECT_NE(run.out.find("\"description\": \"Division by zero: 'z' is 0 on this path.\""), std::string::npos);
}

TEST(ZoxCodeClimateTest, SeveritiesFollowTheLevelBands) {
  struct Case {
    int level;
    char const* severity;
  };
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
  return run.status == 0 ? run.out : "parse failed: " + run.out;
}

TEST_F(ChangeInGit, JunitHasATestCasePerFileAndAFailurePerDiagnosticAtTheGate) {
  zoxtest::Run const all = report("--format junit --output " + quote(dir.file("all.xml")));
  ASSERT_EQ(all.status, 0) << all.err;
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
  EXPECT_NE(parsed.find("src/keep.c: \n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("src/gone.c: error load cannot load error file"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("tests=4 failures=3 errors=1"), std::string::npos) << parsed;
}

TEST(ZoxJunitTest, AnyBytesMakeWellFormedXml) {
  velktest::TempDir dir;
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
  EXPECT_TRUE(zox::junitFailure(3, -1));
  EXPECT_TRUE(zox::junitFailure(7, 7));
  EXPECT_FALSE(zox::junitFailure(6, 7));
}

}  // namespace
