// The results client zox, run as a process on the bundled example project: text, JSON and SARIF reports, exit
// codes, --fail-on-level, damaged and missing error files, usage errors, the dump of error files and, when the SARIF
// Multitool is installed, validation of the SARIF output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using json = nlohmann::json;

std::string const kZox = VELK_ZOX_EXE;
std::string const kOut = VELK_EXAMPLE_OUT;
std::string const kProject = std::string(VELK_SOURCE_DIR) + "/examples/project";
std::string const kConfig = std::string(VELK_SOURCE_DIR) + "/examples/config";
std::string const kMsgFile = kConfig + "/duver.msg";
std::string const kSources = "src/main.cpp src/shapes.cpp src/legacy.c";

struct ZoxRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quote(std::string const& s) { return "'" + s + "'"; }

// Runs zox with the arguments (shell words) in directory dir; environment assignments may precede it in env.
ZoxRun runZox(std::string const& arguments, std::string const& dir = kProject, std::string const& env = "") {
  velktest::TempDir temp;
  std::string const command = "cd " + quote(dir) + " && env " + env + " " + quote(kZox) + " " + arguments + " >" +
                              quote(temp.file("out")) + " 2>" + quote(temp.file("err"));
  int const raw = std::system(command.c_str());
  ZoxRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = velktest::readFile(temp.file("out"));
  run.err = velktest::readFile(temp.file("err"));
  return run;
}

std::string reportArgs(std::string const& extra, std::string const& out = kOut) {
  return "report --output-dir " + quote(out) + " --msg-file " + quote(kMsgFile) + " " + extra;
}

// The top-level JSON records of one file (by path suffix).
json const& fileDiagnostics(json const& doc, std::string const& suffix) {
  for (json const& f : doc.at("files")) {
    std::string const path = f.at("path").get<std::string>();
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return f.at("diagnostics");
  }
  static json const none = json::array();
  ADD_FAILURE() << "no file ending in " << suffix;
  return none;
}

json const* findRecord(json const& records, int number, int line) {
  for (json const& r : records) {
    if (r.at("messageNumber") == number && r.at("line") == line) return &r;
  }
  return nullptr;
}

TEST(ZoxReportTest, TextReportOfTheExample) {
  ZoxRun const run = runZox(reportArgs(kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "include/config.h:7:19: warning 3010: Macro parameter 'x' is used without parentheses; this expansion r"
            "eads 'a + 1 * a + 1'.\n"
            "  include/geometry.h:5:1: info 1599: Included from here.\n"
            "    src/main.cpp:3:1: info 1599: Included from here.\n"
            "  src/main.cpp:13:10: info 1598: Expanded from macro 'SQUARE'.\n"
            "include/geometry.h:10:27: portability 4021: Implicit conversion from 'int' to 'double' in 'scaledArea<"
            "double>'.\n"
            "  src/main.cpp:17:17: info 1597: Instantiated as 'scaledArea<double>'.\n"
            "  src/main.cpp:3:1: info 1599: Included from here.\n"
            "include/geometry.h:16:7: warning 3101: Member 'id' of 'Shape' is not initialised by any constructor.\n"
            "  src/main.cpp:3:1: info 1599: Included from here.\n"
            "src/legacy.c:7:1: fatal 1001: Syntax error: ';' expected before '}'.\n"
            "src/legacy.c:9:5: info 2301: Function is never called. [legacy_twice]\n"
            "src/main.cpp:12:7: warning 2012: Local variable 'scratch' is never used.\n"
            "src/main.cpp:25:4: error 5001: Pointer 'counter' may be null when it is dereferenced.\n"
            "  src/main.cpp:21:8: info 1588: Initialised here.\n"
            "  src/main.cpp:23:5: info 1587: 'counter' is modified here.\n"
            "src/main.cpp:32:15: info 2044: Format '%f %f %d\\n' is checked against the argument types double, doub"
            "le, int.\n"
            "src/shapes.cpp:5:23: error 6001: Division by zero: 'whole' is 0 on this path.\n"
            "  src/shapes.cpp:9:18: info 1570: Called from here.\n"
            "    src/shapes.cpp:17:10: info 1570: Called from here.\n"
            "src/shapes.cpp:15:14: error 5020: Array 'shapes' is read beyond its last element (index 'count').\n"
            "Summary: 5 files, 13 diagnostics (10 active, 1 suppressed by comment, 1 suppressed by baseline, 1 hidd"
            "en), 1 syntax error\n");
}

TEST(ZoxReportTest, ShowSuppressedMarksHiddenDiagnostics) {
  ZoxRun const run = runZox(reportArgs("--show-suppressed " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  struct Case {
    char const* line;
  };
  Case const cases[] = {
      {"src/main.cpp:28:7: warning 2012: Local variable 'unusedDebug' is never used. [suppressed by comment]\n"},
      {"src/main.cpp:31:17: warning 6014: The result of 'ratio' may be undefined. [suppressed by baseline]\n"},
      {"src/main.cpp:34:14: portability 3020: Constant 0xFFFFFFFF does not fit into 'int'. [hidden by pragma]\n"},
      {"src/legacy.c:7:1: fatal 1001: Syntax error: ';' expected before '}'.\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
  }
  ZoxRun const plain = runZox(reportArgs(kSources));
  EXPECT_EQ(plain.out.find("unusedDebug"), std::string::npos);
  EXPECT_EQ(plain.out.find("[suppressed"), std::string::npos);
}

TEST(ZoxReportTest, JsonHoldsEveryRecordFieldAndTheSummary) {
  ZoxRun const run = runZox(reportArgs("--format json " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  json const doc = json::parse(run.out);

  std::vector<std::string> paths;
  for (json const& f : doc.at("files")) paths.push_back(f.at("path"));
  std::vector<std::string> const expected = {kProject + "/include/config.h", kProject + "/include/geometry.h",
                                             kProject + "/src/legacy.c", kProject + "/src/main.cpp",
                                             kProject + "/src/shapes.cpp"};
  EXPECT_EQ(paths, expected);

  json const& main = fileDiagnostics(doc, "/src/main.cpp");
  // A sub-message list: the parameter stands in as "<subdiags>", its entries become sub-records in list order.
  json const* deref = findRecord(main, 5001, 25);
  ASSERT_NE(deref, nullptr);
  EXPECT_EQ(deref->at("parameters"), json({"counter", "<subdiags>"}));
  EXPECT_EQ(deref->at("levelName"), "error");
  EXPECT_EQ(deref->at("level"), 7);
  EXPECT_EQ(deref->at("language"), 0);
  EXPECT_EQ(deref->at("column"), 4);
  EXPECT_EQ(deref->at("flags"), 0);
  ASSERT_EQ(deref->at("subDiagnostics").size(), 2u);
  EXPECT_EQ(deref->at("subDiagnostics")[0].at("messageNumber"), 1588);
  EXPECT_EQ(deref->at("subDiagnostics")[0].at("language"), 4);
  EXPECT_EQ(deref->at("subDiagnostics")[1].at("messageNumber"), 1587);
  EXPECT_EQ(deref->at("subDiagnostics")[1].at("message"), "'counter' is modified here.");

  // A text-list parameter is one text, joined by ", ".
  json const* format = findRecord(main, 2044, 32);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->at("parameters")[1], "double, double, int");

  struct FlagCase {
    int number;
    int line;
    unsigned flags;
    std::vector<std::string> names;
  };
  FlagCase const flagCases[] = {
      {2012, 12, 0, {}},
      {2012, 28, 1, {"suppressed-by-comment"}},
      {6014, 31, 4, {"suppressed-by-baseline"}},
      {3020, 34, 2, {"pragma-hidden"}},
  };
  for (FlagCase const& c : flagCases) {
    SCOPED_TRACE(std::to_string(c.number) + "@" + std::to_string(c.line));
    json const* r = findRecord(main, c.number, c.line);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->at("flags"), c.flags);
    EXPECT_EQ(r->at("suppression").get<std::vector<std::string>>(), c.names);
  }

  // The hard error stays active inside a suppression region that names its message.
  json const* syntax = findRecord(fileDiagnostics(doc, "/src/legacy.c"), 1001, 7);
  ASSERT_NE(syntax, nullptr);
  EXPECT_EQ(syntax->at("flags"), 0);

  // The header diagnostic reported by two translation units is one record.
  int memberRecords = 0;
  for (json const& r : fileDiagnostics(doc, "/include/geometry.h")) memberRecords += r.at("messageNumber") == 3101;
  EXPECT_EQ(memberRecords, 1);

  json const& summary = doc.at("summary");
  EXPECT_EQ(summary.at("sources"), 3);
  EXPECT_EQ(summary.at("loaded"), 3);
  EXPECT_EQ(summary.at("files"), 5);
  EXPECT_EQ(summary.at("suppressedByComment"), 1);
  EXPECT_EQ(summary.at("suppressedByBaseline"), 1);
  EXPECT_EQ(summary.at("hidden"), 1);
  EXPECT_EQ(summary.at("syntaxErrors"), 1);
  EXPECT_EQ(summary.at("diagnostics").get<int>(), summary.at("active").get<int>() + 3);
  EXPECT_TRUE(doc.at("failures").empty());
}

TEST(ZoxReportTest, JsonShowsLocationHistoryAsSubRecords) {
  ZoxRun const run = runZox(reportArgs("--format json " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  json const doc = json::parse(run.out);

  // The macro body in config.h: reached through two includes and one expansion.
  json const* macro = findRecord(fileDiagnostics(doc, "/include/config.h"), 3010, 7);
  ASSERT_NE(macro, nullptr);
  std::multiset<int> numbers;
  std::function<void(json const&)> collect = [&](json const& r) {
    for (json const& sub : r.at("subDiagnostics")) {
      numbers.insert(sub.at("messageNumber").get<int>());
      collect(sub);
    }
  };
  collect(*macro);
  EXPECT_EQ(numbers.count(1598), 1u);  // expanded from SQUARE
  EXPECT_EQ(numbers.count(1599), 2u);  // config.h from geometry.h, geometry.h from main.cpp

  // The template body, instantiated as scaledArea<double> from main.cpp:17.
  json const* conversion = findRecord(fileDiagnostics(doc, "/include/geometry.h"), 4021, 10);
  ASSERT_NE(conversion, nullptr);
  bool instantiated = false;
  for (json const& sub : conversion->at("subDiagnostics")) {
    if (sub.at("messageNumber") == 1597) {
      instantiated = true;
      EXPECT_EQ(sub.at("parameters"), json({"scaledArea<double>"}));
      EXPECT_EQ(sub.at("line"), 17);
    }
  }
  EXPECT_TRUE(instantiated);

  // The call chain ratio <- average <- totalArea.
  json const* division = findRecord(fileDiagnostics(doc, "/src/shapes.cpp"), 6001, 5);
  ASSERT_NE(division, nullptr);
  ASSERT_EQ(division->at("subDiagnostics").size(), 1u);
  json const& call = division->at("subDiagnostics")[0];
  EXPECT_EQ(call.at("messageNumber"), 1570);
  EXPECT_EQ(call.at("line"), 9);
  ASSERT_EQ(call.at("subDiagnostics").size(), 1u);
  EXPECT_EQ(call.at("subDiagnostics")[0].at("line"), 17);
}

TEST(ZoxReportTest, FailOnLevelGatesOnActiveDiagnostics) {
  // Active levels of the example: main.cpp up to 7 (error), legacy.c 9 (fatal); the suppressed and hidden ones
  // (levels 4 and 5) never count.
  struct Case {
    char const* sources;
    char const* option;
    int status;
  };
  Case const cases[] = {
      {"src/main.cpp src/shapes.cpp src/legacy.c", "", 0},
      {"src/main.cpp src/shapes.cpp src/legacy.c", "--fail-on-level 9", 1},
      {"src/main.cpp src/shapes.cpp src/legacy.c", "--fail-on-level 10", 0},
      {"src/main.cpp", "--fail-on-level 7", 1},
      {"src/main.cpp", "--fail-on-level 8", 0},
      {"src/main.cpp", "--fail-on-level 0", 1},
      {"src/legacy.c", "--fail-on-level 9 --format json", 1},
      {"src/legacy.c", "--fail-on-level 9 --format sarif", 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.sources) + " " + c.option);
    ZoxRun const run = runZox(reportArgs(std::string(c.option) + " " + c.sources));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_FALSE(run.out.empty());
  }
}

TEST(ZoxReportTest, UnusableErrorFilesAreNamedAndTheOthersStillReported) {
  velktest::TempDir out;
  std::string const main = velktest::readFile(kOut + "/main.cpp.err");
  std::string const shapes = velktest::readFile(kOut + "/shapes.cpp.err");
  ASSERT_GT(shapes.size(), 40u);
  out.write("main.cpp.err", main);
  out.write("shapes.cpp.err", shapes.substr(0, shapes.size() - 7));               // ends inside a record
  out.write("legacy.c.err", std::string("\x00\x97\x00\x00\x00\x00\x00\x00", 8));  // unknown version
  // missing.c has no error file at all.

  ZoxRun const run =
      runZox(reportArgs("--format json src/main.cpp src/shapes.cpp src/legacy.c src/missing.c", out.path()));
  EXPECT_EQ(run.status, 3);
  struct Case {
    char const* file;
    char const* reason;
  };
  Case const cases[] = {
      {"shapes.cpp.err", "damaged or of an unknown version"},
      {"legacy.c.err", "damaged or of an unknown version"},
      {"missing.c.err", "missing"},
  };
  json const doc = json::parse(run.out);
  ASSERT_EQ(doc.at("failures").size(), 3u);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    std::string const message = "zox: cannot load error file '" + out.path() + "/" + c.file + "'";
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    bool listed = false;
    for (json const& f : doc.at("failures")) {
      if (f.at("errorFile") == out.path() + "/" + c.file) {
        listed = true;
        EXPECT_EQ(f.at("reason"), c.reason);
      }
    }
    EXPECT_TRUE(listed);
  }
  EXPECT_EQ(doc.at("summary").at("loaded"), 1);
  EXPECT_FALSE(fileDiagnostics(doc, "/src/main.cpp").empty());
  EXPECT_EQ(run.err.find('\r'), std::string::npos);  // no progress line when standard error is not a terminal

  // An empty error file is not damaged: it holds no diagnostics.
  velktest::TempDir empty;
  empty.write("main.cpp.err", "");
  ZoxRun const none = runZox(reportArgs("src/main.cpp", empty.path()));
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("Summary: 0 files, 0 diagnostics"), std::string::npos) << none.out;
}

// Loading many error files with standard error on a terminal (made with script(1)) keeps a progress line there;
// fewer files show none.
TEST(ZoxReportTest, ProgressLineOnATerminalWhenLoadingManyFiles) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) not installed";
  velktest::TempDir out;
  std::string const errorFile = velktest::readFile(kOut + "/legacy.c.err");
  struct Case {
    int files;
    bool progress;
  };
  Case const cases[] = {{12, true}, {9, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.files);
    std::string sources;
    for (int i = 1; i <= c.files; ++i) {
      out.write("unit" + std::to_string(i) + ".c.err", errorFile);
      sources += " src/unit" + std::to_string(i) + ".c";
    }
    std::string const inner = quote(kZox) + " " + reportArgs(sources, out.path());
    std::string const command = "cd " + quote(kProject) + " && script -qec \"" + inner + "\" /dev/null >" +
                                quote(out.file("terminal")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string const terminal = velktest::readFile(out.file("terminal"));
    std::string const last = "\rzox: loading error files " + std::to_string(c.files) + "/" + std::to_string(c.files);
    EXPECT_EQ(terminal.find(last) != std::string::npos, c.progress) << terminal;
    EXPECT_EQ(terminal.find("\r\033[K") != std::string::npos, c.progress);
    EXPECT_NE(terminal.find("Summary: "), std::string::npos);
  }
}

TEST(ZoxReportTest, UsageErrorsExitWithStatus2) {
  velktest::TempDir temp;
  struct Case {
    std::string arguments;
    char const* message;
  };
  Case const cases[] = {
      {"report --no-such-option src/main.cpp", "--no-such-option"},
      {"report --output-dir " + quote(temp.file("absent")) + " src/main.cpp", "does not exist"},
      {"report --format xml src/main.cpp", "xml"},
      {"report --language 5 src/main.cpp", "--language"},
      {"report --output-dir " + quote(kOut), "no source files given"},
      {"report --msg-file " + quote(temp.file("none.msg")) + " --output-dir " + quote(kOut) + " src/main.cpp",
       "cannot read message file"},
      {"report --sources-from " + quote(temp.file("none.txt")) + " --output-dir " + quote(kOut),
       "cannot read the source list"},
      {"", "subcommand"},
      {"frobnicate", "frobnicate"},
      {"dump", "errorfiles"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments);
    ZoxRun const run = runZox(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("zox: ", 0), 0u) << run.err;
  }
  ZoxRun const help = runZox("report --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--fail-on-level"), std::string::npos);
}

TEST(ZoxReportTest, SourcesFromAFileMatchSourcesOnTheCommandLine) {
  velktest::TempDir temp;
  std::string const list =
      temp.write("sources.txt", "# the example's sources\nsrc/main.cpp\n\n  src/shapes.cpp  \r\nsrc/legacy.c\n");
  ZoxRun const fromFile = runZox(reportArgs("--sources-from " + quote(list)));
  ZoxRun const direct = runZox(reportArgs(kSources));
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, direct.out);
  ZoxRun const fromStdin = runZox(reportArgs("--sources-from - < " + quote(list)));
  EXPECT_EQ(fromStdin.out, direct.out);
}

TEST(ZoxReportTest, ProductConfigurationSuppliesTheMessageFile) {
  ZoxRun const viaProduct =
      runZox("report --output-dir " + quote(kOut) + " " + kSources, kProject, "ZOCPPBIN=" + quote(kConfig));
  ZoxRun const viaOption = runZox(reportArgs(kSources));
  ASSERT_EQ(viaProduct.status, 0) << viaProduct.err;
  EXPECT_EQ(viaProduct.out, viaOption.out);

  ZoxRun const without = runZox("report --output-dir " + quote(kOut) + " src/main.cpp", kProject, "-u ZOCPPBIN");
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_NE(without.err.find("zox: warning: no message texts"), std::string::npos) << without.err;
  EXPECT_NE(without.out.find("src/main.cpp:12:7: fatal 2012: Unknown error [scratch]"), std::string::npos)
      << without.out;
}

TEST(ZoxSarifTest, OneRunWithRulesResultsSuppressionsAndFingerprints) {
  ZoxRun const run = runZox(reportArgs("--format sarif " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  json const doc = json::parse(run.out);
  EXPECT_EQ(doc.at("version"), "2.1.0");
  ASSERT_EQ(doc.at("runs").size(), 1u);
  json const& sarifRun = doc.at("runs")[0];
  json const& driver = sarifRun.at("tool").at("driver");
  EXPECT_EQ(driver.at("name"), "zox");
  json const& rules = driver.at("rules");
  std::set<std::string> ruleIds;
  for (json const& rule : rules) {
    EXPECT_TRUE(ruleIds.insert(rule.at("id").get<std::string>()).second) << rule.dump();
    EXPECT_FALSE(rule.at("shortDescription").at("text").get<std::string>().empty());
  }
  EXPECT_EQ(sarifRun.at("originalUriBaseIds").at("SRCROOT").at("uri"), "file://" + kProject + "/");

  json const& results = sarifRun.at("results");
  std::set<std::string> fingerprints;
  json const* comment = nullptr;
  json const* baseline = nullptr;
  json const* deref = nullptr;
  for (json const& r : results) {
    int const index = r.at("ruleIndex");
    ASSERT_LT(static_cast<std::size_t>(index), rules.size());
    EXPECT_EQ(rules[static_cast<std::size_t>(index)].at("id"), r.at("ruleId"));
    EXPECT_TRUE(fingerprints.insert(r.at("partialFingerprints").at("zoxDiagnostic/v1").get<std::string>()).second);
    json const& physical = r.at("locations")[0].at("physicalLocation");
    std::string const uri = physical.at("artifactLocation").at("uri");
    int const line = physical.at("region").at("startLine");
    if (uri == "src/main.cpp" && line == 28) comment = &r;
    if (uri == "src/main.cpp" && line == 31) baseline = &r;
    if (uri == "src/main.cpp" && line == 25) deref = &r;
  }
  EXPECT_EQ(results.size(), fingerprints.size());
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->at("ruleId"), "M2012");
  EXPECT_EQ(comment->at("level"), "warning");
  EXPECT_EQ(comment->at("suppressions")[0].at("kind"), "inSource");
  ASSERT_NE(baseline, nullptr);
  EXPECT_EQ(baseline->at("suppressions")[0].at("kind"), "external");
  ASSERT_NE(deref, nullptr);
  EXPECT_EQ(deref->at("level"), "error");
  EXPECT_EQ(deref->at("message").at("text"), "Pointer 'counter' may be null when it is dereferenced.");
  EXPECT_EQ(deref->count("suppressions"), 0u);
  json const& related = deref->at("relatedLocations");
  ASSERT_EQ(related.size(), 2u);
  EXPECT_EQ(related[0].at("physicalLocation").at("region").at("startLine"), 21);
  EXPECT_EQ(related[1].at("message").at("text"), "info 1587: 'counter' is modified here.");

  // The same input gives the same fingerprints.
  ZoxRun const again = runZox(reportArgs("--format sarif " + kSources));
  EXPECT_EQ(again.out, run.out);
}

// Finds the SARIF Multitool: the npm package's command or the tool's own executable.
std::string findMultitool() {
  for (char const* name : {"sarif-multitool", "Sarif.Multitool"}) {
    std::string const probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return name;
  }
  return "";
}

TEST(ZoxSarifTest, ValidatesWithTheSarifMultitool) {
  std::string const tool = findMultitool();
  if (tool.empty()) GTEST_SKIP() << "SARIF Multitool not installed (npm install -g @microsoft/sarif-multitool)";
  velktest::TempDir temp;
  ZoxRun const run = runZox(reportArgs("--format sarif " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string const input = temp.write("example.sarif", run.out);
  std::string const output = temp.file("validation.sarif");
  std::string const command = "cd " + quote(temp.path()) + " && " + tool + " validate -o " + quote(output) + " " +
                              quote(input) + " >" + quote(temp.file("log")) + " 2>&1";
  int const status = std::system(command.c_str());
  std::string const log = velktest::readFile(temp.file("log"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  json const validation = json::parse(velktest::readFile(output));
  json const& validationRun = validation.at("runs")[0];
  json const& validationRules = validationRun.at("tool").at("driver").value("rules", json::array());
  for (json const& r : validationRun.at("results")) {
    // A result without a level takes its rule's default level, and "warning" without either.
    std::string level = "warning";
    std::size_t const index = r.value("ruleIndex", validationRules.size());
    if (index < validationRules.size() && validationRules[index].contains("defaultConfiguration"))
      level = validationRules[index]["defaultConfiguration"].value("level", level);
    level = r.value("level", level);
    EXPECT_TRUE(level != "error" && level != "warning") << r.dump(2) << "\n" << log;
  }
}

TEST(ZoxDumpTest, DumpsEveryRecordOfAnErrorFile) {
  ZoxRun const run = runZox("dump " + quote(kOut + "/main.cpp.err") + " " + quote(kOut + "/legacy.c.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  char const* const expected[] = {
      "error file: ",
      "version: 9600 (record format 3), header word 0\n",
      "sessions: 1, diagnostics: 9, suppression records: 2\n",
      "in expansion of macro \"SQUARE\": ",
      "instantiated (depth 1) as \"scaledArea<double>\" from: ",
      "parameter 2: list [\"double\", \"double\", \"int\"]\n",
      "parameter 2: message list of 2\n",
      "flags: pragma-hidden\n",
      "suppression 1: kind 1 (comment), tag \"velk-suppress\"\n",
      "messages: 2012, 3000-3099\n",
      "suppression 2: kind 2 (baseline), tag \"baseline\"\n",
      "flags: hard-error\n",
      "sessions: 1, diagnostics: 2, suppression records: 1\n",
  };
  for (char const* text : expected) {
    SCOPED_TRACE(text);
    EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
  }

  velktest::TempDir temp;
  std::string const damaged = temp.write("damaged.err", velktest::readFile(kOut + "/main.cpp.err").substr(0, 30));
  ZoxRun const bad =
      runZox("dump " + quote(damaged) + " " + quote(temp.file("absent.err")) + " " + quote(kOut + "/legacy.c.err"));
  EXPECT_EQ(bad.status, 3);
  EXPECT_NE(bad.err.find("zox: cannot read error file '" + damaged + "': damaged or of an unknown version"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("zox: cannot read error file '" + temp.file("absent.err") + "': missing"), std::string::npos);
  EXPECT_NE(bad.out.find("flags: hard-error"), std::string::npos);
}

}  // namespace
