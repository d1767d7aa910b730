// The results client zox, run as a process on the bundled example project and on error files written here with the
// library's writer: text, JSON and SARIF reports (any bytes in, well-formed output out), the JSON Schema, stable
// fingerprints, exit codes, --fail-on-level, damaged and missing error files, unknown message texts, sources sharing
// an error file, usage errors, the dump of error files and, when the SARIF Multitool is installed, validation of
// the SARIF output with its GitHub rules.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ZoxTestSupport.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_Filename.h"

namespace {

using json = nlohmann::json;

// Every test runs zox as a separate process at the path the build supplies, so only its exit
// status, standard output and standard error are checked.
std::string const kZox = VELK_ZOX_EXE;
std::string const kOut = VELK_EXAMPLE_OUT;
std::string const kProject = std::string(VELK_SOURCE_DIR) + "/examples/project";
std::string const kConfig = std::string(VELK_SOURCE_DIR) + "/examples/config";
std::string const kMsgFile = kConfig + "/duver.msg";
// Three shell words relative to kProject; the reports built from them show five files, because
// diagnostics in include/config.h and include/geometry.h are reported through these sources.
std::string const kSources = "src/main.cpp src/shapes.cpp src/legacy.c";

using ZoxRun = velktest::CommandRun;

// Single quotes keep spaces, '#' and bytes that are not UTF-8 (as in HostileProject's file name)
// inside one shell word, with no expansion by the shell.
std::string quote(std::string const& s) { return "'" + s + "'"; }

// Runs zox with the arguments (shell words) in directory dir; environment assignments may precede it in env. The
// standard output goes to stdoutFile when it is given (and is then not captured).
ZoxRun runZox(std::string const& arguments, std::string const& dir = kProject, std::string const& env = "",
              std::string const& stdoutFile = "") {
  // With an empty env the plain env command runs zox in the inherited environment; callers pass
  // "-u NAME" options or NAME=value assignments there. An empty stdoutFile passes an empty
  // redirection, so runCommand captures standard output.
  return velktest::runCommand("cd " + quote(dir) + " && env " + env + " " + quote(kZox) + " " + arguments,
                              stdoutFile.empty() ? "" : ">" + quote(stdoutFile));
}

// The message file is always named, so texts and levels are known; extra comes last and carries
// both options and sources, so an option placed after the sources still reaches zox as an
// argument.
std::string reportArgs(std::string const& extra, std::string const& out = kOut) {
  return "report --output-dir " + quote(out) + " --msg-file " + quote(kMsgFile) + " " + extra;
}

// The top-level JSON records of one file (by its path as shown).
json const& fileDiagnostics(json const& doc, std::string const& path) {
  // Matches on the path as the report shows it, i.e. relative to the source root, not as it was
  // recorded in the error file.
  for (json const& f : doc.at("files")) {
    if (f.at("path") == path) return f.at("diagnostics");
  }
  // A static empty array keeps the returned reference valid after the call; ADD_FAILURE marks the
  // test failed but lets it go on, so callers iterating the result see no records.
  static json const none = json::array();
  ADD_FAILURE() << "no file " << path;
  return none;
}

using zoxtest::schemaViolation;

// Only top-level records are searched, first match wins; null means no record with that number on
// that line, and callers ASSERT on it before dereferencing.
json const* findRecord(json const& records, int number, int line) {
  for (json const& r : records) {
    if (r.at("messageNumber") == number && r.at("line") == line) return &r;
  }
  return nullptr;
}

// A project of its own: a source root with error files written here with the library's writer.
class WrittenProject {
 public:
  // dir is declared before root and out, so it is constructed first and dir.path() is usable in
  // these initialisers; reordering the members would break that.
  WrittenProject() : root(dir.path() + "/project"), out(dir.path() + "/out") {
    // Writing the .keep files creates the directories: report refuses an --output-dir that does
    // not exist, and error files are written into out.
    dir.write("project/src/.keep", "");
    dir.write("out/.keep", "");
  }

  // One record to write; file is below the root and is joined as root + "/" + file, so every
  // record holds an absolute path that report must show relative to the source root.
  struct Diagnostic {
    std::string file;  // below the root
    int line;
    int column;
    int number;
    std::vector<std::string> parameters;
  };

  // Writes the error file of source (a path below the root).
  void write(std::string const& source, std::vector<Diagnostic> const& diagnostics) const {
    // The error file name is formed from the output directory and the source's full path by the
    // library's own function, so report, which derives the name from the source, finds it.
    QL_String const errorFile =
        M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8((root + "/" + source).c_str()));
    U_BPtr<M_OutputRavedi> writer = M_OutputRavedi::create(errorFile);
    // ASSERT_TRUE in a void member returns from write at once when the writer could not be
    // created, leaving no error file behind.
    ASSERT_TRUE(writer.isSet());
    // The session start comes before any diagnostic; the dump counts it as "sessions: 1". close()
    // ends the file once all records are written.
    writer->writeSessionStart();
    for (Diagnostic const& d : diagnostics) {
      std::string const path = root + "/" + d.file;
      U_BPtr<M_Diagnostic> record(
          new M_Diagnostic(d.number, U_Location(U_Filename(path.c_str(), path.c_str()), d.line, d.column)));
      // Each parameter is written as a text, which is why the dump and the JSON show these as text
      // parameters.
      for (std::string const& p : d.parameters) record->addParameter(U_String(p.c_str()));
      writer->writeDiagnostic(*record);
    }
    writer->close();
  }

  // Sources come last, after extra, which holds options such as --format or --source-root.
  std::string reportArgs(std::string const& extra, std::string const& sources) const {
    return "report --output-dir " + quote(out) + " --msg-file " + quote(kMsgFile) + " " + extra + " " + sources;
  }

  // Owns the temporary directory for the project's lifetime; root and out both lie inside it.
  velktest::TempDir dir;
  std::string root;
  std::string out;
};

// Parameters and a file name holding bytes that are not UTF-8, control characters, markup characters, quotes and a
// very long text.
class HostileProject : public WrittenProject {
 public:
  // Byte 0xE9 (Latin-1, not valid UTF-8), a space and '#': the text and JSON forms must show a
  // replacement character, SARIF a percent-encoded URI.
  static std::string source() { return "src/caf\xE9 #1.c"; }
  // 100000 characters, long enough that any cut or fixed buffer in an output form would show as a
  // mismatch.
  static std::string longText() { return std::string(100000, 'x'); }

  HostileProject() {
    write(source(), {{source(),
                      3,
                      1,
                      2012,
                      {"bad\xFF\xFE"
                       "byte"}},
                     {source(),
                      4,
                      2,
                      2012,
                      {"two\nlines\ttab\x01"
                       "ctl"}},
                     {source(), 5, 3, 3101, {"<tag>&amp;", "say \"hi\" back\\slash"}},
                     {source(), 6, 4, 2012, {longText()}}});
  }

  // The source is given as an absolute path below root, so the shown path depends on the source
  // root, which defaults to the working directory.
  std::string reportArgs(std::string const& extra) const {
    return WrittenProject::reportArgs(extra, quote(root + "/" + source()));
  }
};

// One line per record in the form problem matchers read: FILE:LINE:COL: SEVERITY: MESSAGE [LEVELNAME NUMBER].
TEST(ZoxReportTest, TextReportOfTheExample) {
  // The whole output is compared byte for byte, so wording, order, severity names and the summary
  // are all fixed; notes follow the diagnostic they belong to, and suppressed or hidden records
  // are left out but counted in the summary (13 = 10 + 1 + 1 + 1).
  ZoxRun const run = runZox(reportArgs(kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "include/config.h:7:19: warning: Macro parameter 'x' is used without parentheses; this expansion reads "
            "'a + 1 * a + 1'. [warning 3010]\n"
            "include/geometry.h:5:1: note: Included from here. [info 1599]\n"
            "src/main.cpp:3:1: note: Included from here. [info 1599]\n"
            "src/main.cpp:13:10: note: Expanded from macro 'SQUARE'. [info 1598]\n"
            "include/geometry.h:10:27: warning: Implicit conversion from 'int' to 'double' in 'scaledArea<double>'. "
            "[portability 4021]\n"
            "src/main.cpp:17:17: note: Instantiated as 'scaledArea<double>'. [info 1597]\n"
            "src/main.cpp:3:1: note: Included from here. [info 1599]\n"
            "include/geometry.h:16:7: warning: Member 'id' of 'Shape' is not initialised by any constructor. "
            "[warning 3101]\n"
            "src/main.cpp:3:1: note: Included from here. [info 1599]\n"
            "src/legacy.c:7:1: error: Syntax error: ';' expected before '}'. [fatal 1001]\n"
            "src/legacy.c:9:5: note: Function is never called. [legacy_twice] [info 2301]\n"
            "src/main.cpp:12:7: warning: Local variable 'scratch' is never used. [warning 2012]\n"
            "src/main.cpp:25:4: error: Pointer 'counter' may be null when it is dereferenced. [error 5001]\n"
            "src/main.cpp:21:8: note: Initialised here. [info 1588]\n"
            "src/main.cpp:23:5: note: 'counter' is modified here. [info 1587]\n"
            "src/main.cpp:32:15: note: Format '%f %f %d\\n' is checked against the argument types double, double, "
            "int. [info 2044]\n"
            "src/shapes.cpp:5:23: error: Division by zero: 'whole' is 0 on this path. [error 6001]\n"
            "src/shapes.cpp:9:18: note: Called from here. [info 1570]\n"
            "src/shapes.cpp:17:10: note: Called from here. [info 1570]\n"
            "src/shapes.cpp:15:14: error: Array 'shapes' is read beyond its last element (index 'count'). "
            "[error 5020]\n"
            "Summary: 5 files, 13 diagnostics (10 active, 1 suppressed by comment, 1 suppressed by baseline, 1 hidd"
            "en), 1 syntax error\n");
}

// The suppressed and hidden records are shown with a trailing tag naming why; the hard error at
// legacy.c:7 is expected with no tag, since it stays active.
TEST(ZoxReportTest, ShowSuppressedMarksHiddenDiagnostics) {
  ZoxRun const run = runZox(reportArgs("--show-suppressed " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  struct Case {
    char const* line;
  };
  Case const cases[] = {
      {"src/main.cpp:28:7: warning: Local variable 'unusedDebug' is never used. [warning 2012] [suppressed by "
       "comment]\n"},
      {"src/main.cpp:31:17: warning: The result of 'ratio' may be undefined. [warning 6014] [suppressed by "
       "baseline]\n"},
      {"src/main.cpp:34:14: warning: Constant 0xFFFFFFFF does not fit into 'int'. [portability 3020] [hidden by "
       "pragma]\n"},
      {"src/legacy.c:7:1: error: Syntax error: ';' expected before '}'. [fatal 1001]\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
  }
  // Without --show-suppressed neither the suppressed record nor any "[suppressed" tag appears in
  // the text.
  ZoxRun const plain = runZox(reportArgs(kSources));
  EXPECT_EQ(plain.out.find("unusedDebug"), std::string::npos);
  EXPECT_EQ(plain.out.find("[suppressed"), std::string::npos);
}

// schemaViolation returns an empty string when the output meets the JSON Schema, so any field the
// schema forbids or needs fails here first.
TEST(ZoxReportTest, JsonHoldsEveryRecordFieldAndTheSummary) {
  ZoxRun const run = runZox(reportArgs("--format json " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(schemaViolation(run.out), "");
  json const doc = json::parse(run.out);
  EXPECT_EQ(doc.at("formatVersion"), 3);
  EXPECT_EQ(doc.at("tool").at("version"), VELK_ZOX_VERSION);
  // true because --msg-file was given; UnknownMessageTextsAreSaidOnceAndRefuseTheGate checks the
  // false case.
  EXPECT_EQ(doc.at("messageTexts"), true);

  // Paths below the source root (the working directory by default) are shown relative to it.
  std::vector<std::string> paths;
  // Comparing against an ordered vector also checks the order of the files, which here is sorted
  // by path.
  for (json const& f : doc.at("files")) paths.push_back(f.at("path"));
  std::vector<std::string> const expected = {"include/config.h", "include/geometry.h", "src/legacy.c", "src/main.cpp",
                                             "src/shapes.cpp"};
  EXPECT_EQ(paths, expected);

  json const& main = fileDiagnostics(doc, "src/main.cpp");
  // A sub-message list: the parameter stands in as "<subdiags>", its entries become sub-records in list order.
  json const* deref = findRecord(main, 5001, 25);
  ASSERT_NE(deref, nullptr);
  // The second parameter, a sub-message list, is replaced by the literal "<subdiags>" in the
  // parameter list.
  EXPECT_EQ(deref->at("parameters"), json({"counter", "<subdiags>"}));
  EXPECT_EQ(deref->at("levelName"), "error");
  EXPECT_EQ(deref->at("level"), 7);
  EXPECT_EQ(deref->at("severity"), "error");
  EXPECT_EQ(deref->at("ruleId"), "M5001");
  EXPECT_EQ(deref->at("fileName"), "src/main.cpp");
  // Only the length of the fingerprint is fixed here; its stability is tested in
  // FingerprintsStayAcrossWorkingDirectoriesAndMovedLines.
  EXPECT_EQ(deref->at("fingerprint").get<std::string>().size(), 16u);
  EXPECT_EQ(deref->at("language"), 0);
  EXPECT_EQ(deref->at("column"), 4);
  EXPECT_EQ(deref->at("flags"), 0);
  ASSERT_EQ(deref->at("subDiagnostics").size(), 2u);
  EXPECT_EQ(deref->at("subDiagnostics")[0].at("messageNumber"), 1588);
  // A sub-record in language 4 gets the suffix "-L4" on its rule id, while the top-level record in
  // language 0 is just "M5001"; sub-records carry no fingerprint of their own.
  EXPECT_EQ(deref->at("subDiagnostics")[0].at("language"), 4);
  EXPECT_EQ(deref->at("subDiagnostics")[0].at("ruleId"), "M1588-L4");
  EXPECT_EQ(deref->at("subDiagnostics")[0].count("fingerprint"), 0u);
  EXPECT_EQ(deref->at("subDiagnostics")[1].at("messageNumber"), 1587);
  EXPECT_EQ(deref->at("subDiagnostics")[1].at("message"), "'counter' is modified here.");

  // A text-list parameter is one text, joined by ", ".
  json const* format = findRecord(main, 2044, 32);
  ASSERT_NE(format, nullptr);
  // Index 1 is the second parameter: the list of argument types joined into one text.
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
  json const* syntax = findRecord(fileDiagnostics(doc, "src/legacy.c"), 1001, 7);
  ASSERT_NE(syntax, nullptr);
  // The suppression region in legacy.c covers message 1001, yet the syntax error keeps flags 0.
  EXPECT_EQ(syntax->at("flags"), 0);

  // The header diagnostic reported by two translation units is one record.
  int memberRecords = 0;
  // The comparison yields a bool that is added as 0 or 1, counting the 3101 records in the header.
  for (json const& r : fileDiagnostics(doc, "include/geometry.h")) memberRecords += r.at("messageNumber") == 3101;
  EXPECT_EQ(memberRecords, 1);

  json const& summary = doc.at("summary");
  // Three sources given and loaded, but five files reported, the two headers included.
  EXPECT_EQ(summary.at("sources"), 3);
  EXPECT_EQ(summary.at("loaded"), 3);
  EXPECT_EQ(summary.at("files"), 5);
  EXPECT_EQ(summary.at("suppressedByComment"), 1);
  EXPECT_EQ(summary.at("suppressedByBaseline"), 1);
  EXPECT_EQ(summary.at("hidden"), 1);
  EXPECT_EQ(summary.at("syntaxErrors"), 1);
  // Three records are suppressed or hidden, so the total is the active count plus three: 13 = 10 +
  // 3 in the example.
  EXPECT_EQ(summary.at("diagnostics").get<int>(), summary.at("active").get<int>() + 3);
  // No error file failed to load, so the failures array is empty.
  EXPECT_TRUE(doc.at("failures").empty());
}

TEST(ZoxReportTest, JsonShowsLocationHistoryAsSubRecords) {
  ZoxRun const run = runZox(reportArgs("--format json " + kSources));
  ASSERT_EQ(run.status, 0) << run.err;
  json const doc = json::parse(run.out);

  // The macro body in config.h: reached through two includes and one expansion.
  json const* macro = findRecord(fileDiagnostics(doc, "include/config.h"), 3010, 7);
  ASSERT_NE(macro, nullptr);
  std::multiset<int> numbers;
  // The std::function lets the lambda call itself to walk nested sub-records at any depth; a
  // multiset counts repeats, so the two include notes count 2.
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
  json const* conversion = findRecord(fileDiagnostics(doc, "include/geometry.h"), 4021, 10);
  ASSERT_NE(conversion, nullptr);
  bool instantiated = false;
  // Only the 1597 sub-record is checked; other sub-records of the conversion are skipped.
  for (json const& sub : conversion->at("subDiagnostics")) {
    if (sub.at("messageNumber") == 1597) {
      instantiated = true;
      EXPECT_EQ(sub.at("parameters"), json({"scaledArea<double>"}));
      EXPECT_EQ(sub.at("line"), 17);
    }
  }
  EXPECT_TRUE(instantiated);

  // The call chain ratio <- average <- totalArea.
  json const* division = findRecord(fileDiagnostics(doc, "src/shapes.cpp"), 6001, 5);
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
  // Status 1 when some active diagnostic has a level at or above the option: all three sources
  // reach 9 (legacy.c is fatal) but not 10; main.cpp alone reaches 7 but not 8; level 0 is reached
  // by any active one. No option gives 0.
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
    // The report is still written when the gate is reached; only the exit status changes.
    EXPECT_FALSE(run.out.empty());
  }
}

TEST(ZoxReportTest, UnusableErrorFilesAreNamedAndTheOthersStillReported) {
  velktest::TempDir out;
  // Real error files are read from the example output and then altered, so the failures come from
  // the content, not from a missing directory.
  std::string const main = velktest::readFile(kOut + "/main.cpp.err");
  std::string const shapes = velktest::readFile(kOut + "/shapes.cpp.err");
  // More than 40 bytes, so cutting the last 7 still leaves a file that starts well and ends inside
  // a record.
  ASSERT_GT(shapes.size(), 40u);
  out.write("main.cpp.err", main);
  // Dropping the last bytes leaves the final record unfinished, which the library reports as the
  // input ending inside a record.
  out.write("shapes.cpp.err", shapes.substr(0, shapes.size() - 7));               // ends inside a record
  // The length argument keeps the leading NUL bytes; built from the pointer alone the string would
  // stop at the first NUL and be empty.
  out.write("legacy.c.err", std::string("\x00\x97\x00\x00\x00\x00\x00\x00", 8));  // unknown version
  // missing.c has no error file at all.

  ZoxRun const run =
      runZox(reportArgs("--format json src/main.cpp src/shapes.cpp src/legacy.c src/missing.c", out.path()));
  // Status 3: error files failed to load and no --fail-on-level gate was reached.
  EXPECT_EQ(run.status, 3);
  struct Case {
    char const* file;
    char const* source;
    char const* reason;
    char const* detail;  // the library's cause, shown after the reason on standard error
  };
  Case const cases[] = {
      {"shapes.cpp.err", "src/shapes.cpp", "damaged or of an unknown version",
       " (Problems reading binary file. The input ends inside a record.)"},
      {"legacy.c.err", "src/legacy.c", "damaged or of an unknown version",
       " (Error file has incorrect version: 9700. Expected: 9600)"},
      {"missing.c.err", "src/missing.c", "missing", ""},
  };
  json const doc = json::parse(run.out);
  // One failure each for the damaged file, the unknown version and the missing file; the JSON
  // reason is the short text, without the library's detail.
  ASSERT_EQ(doc.at("failures").size(), 3u);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    std::string const message = "zox: cannot load error file '" + out.path() + "/" + c.file + "' of '" + c.source +
                                "': " + c.reason + c.detail + "\n";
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
  // A damaged or missing error file is reported by reason, not by a system error text.
  EXPECT_EQ(run.err.find("errno"), std::string::npos) << "no system call failed: " << run.err;
  // Only main.cpp.err loaded, and its records are still reported.
  EXPECT_EQ(doc.at("summary").at("loaded"), 1);
  EXPECT_FALSE(fileDiagnostics(doc, "src/main.cpp").empty());
  // Standard error here is a pipe, so no carriage-return progress line may appear.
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
  // script runs zox under a pseudo terminal; without it the test is skipped rather than failed.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) not installed";
  velktest::TempDir out;
  std::string const errorFile = velktest::readFile(kOut + "/legacy.c.err");
  struct Case {
    int files;
    bool progress;
  };
  // With 12 files the progress line appears, with 9 it does not; the threshold lies between these
  // counts.
  Case const cases[] = {{12, true}, {9, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.files);
    std::string sources;
    // The same error file content is copied under each name, so every unit loads; the sources need
    // not exist, only their error files in out.
    for (int i = 1; i <= c.files; ++i) {
      out.write("unit" + std::to_string(i) + ".c.err", errorFile);
      sources += " src/unit" + std::to_string(i) + ".c";
    }
    std::string const inner = quote(kZox) + " " + reportArgs(sources, out.path());
    // script -qec runs the inner command on a pseudo terminal and writes the session to /dev/null;
    // its own standard output, with 2>&1, goes to the terminal file. The inner single-quoted words
    // nest inside the double quotes.
    std::string const command = "cd " + quote(kProject) + " && script -qec \"" + inner + "\" /dev/null >" +
                                quote(out.file("terminal")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string const terminal = velktest::readFile(out.file("terminal"));
    // The last update before the summary shows N of N after a carriage return.
    std::string const last = "\rzox: loading error files " + std::to_string(c.files) + "/" + std::to_string(c.files);
    EXPECT_EQ(terminal.find(last) != std::string::npos, c.progress) << terminal;
    // "\r\033[K" returns to the line start and erases to its end, clearing the progress line
    // before the report.
    EXPECT_EQ(terminal.find("\r\033[K") != std::string::npos, c.progress);
    EXPECT_NE(terminal.find("Summary: "), std::string::npos);
  }
}

// Each case is a usage or configuration error and must give status 2 with a message naming the
// problem.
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
      {"report --source-root " + quote(temp.file("absent")) + " --output-dir " + quote(kOut) + " src/main.cpp",
       "source root"},
      {"", "subcommand"},
      {"frobnicate", "frobnicate"},
      {"dump", "errorfiles"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments);
    ZoxRun const run = runZox(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind with position 0 can only match at the start, so this checks that the first message
    // begins with "zox: ".
    EXPECT_EQ(run.err.rfind("zox: ", 0), 0u) << run.err;
  }
}

// The exit contract: 0 done, 1 gate reached (on what loaded, also when error files are missing), 2 usage or
// configuration, 3 error files missing and the gate not reached, 4 output not written; --help states it.
TEST(ZoxReportTest, ExitStatusTable) {
  struct Case {
    std::string arguments;
    std::string stdoutFile;
    int status;
    char const* message;
  };
  // One row per exit status, including 1 when the gate is reached even though an error file is
  // missing, and 3 when it is not.
  Case const cases[] = {
      {reportArgs(kSources), "", 0, ""},
      {reportArgs("--fail-on-level 9 " + kSources), "", 1, ""},
      {reportArgs("--fail-on-level 9 src/legacy.c src/missing.c"), "", 1, "missing"},
      {reportArgs("--fail-on-level 10 src/legacy.c src/missing.c"), "", 3, "missing"},
      {reportArgs("src/missing.c"), "", 3, "missing"},
      {reportArgs("--bogus src/main.cpp"), "", 2, "--bogus"},
      {reportArgs(kSources), "/dev/full", 4, "zox: cannot write the report: "},
      {reportArgs("--format json " + kSources), "/dev/full", 4, "zox: cannot write the report: "},
      {reportArgs("--format sarif --fail-on-level 1 " + kSources), "/dev/full", 4, "zox: cannot write the report: "},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments + " > " + c.stdoutFile);
    ZoxRun const run = runZox(c.arguments, kProject, "", c.stdoutFile);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  ZoxRun const help = runZox("report --help");
  EXPECT_EQ(help.status, 0);
  // The help text must name the gate, the source root, both environment variables and the exit
  // status table.
  for (char const* text : {"--fail-on-level", "--source-root", "ZOCPPBIN", "ZOCBIN",
                           "Exit status:", "  4  the output could not be written"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  ZoxRun const version = runZox("--version");
  EXPECT_EQ(version.status, 0);
  // The version line is exactly "zox " plus the build's version and a newline.
  EXPECT_EQ(version.out, std::string("zox ") + VELK_ZOX_VERSION + "\n");
}

TEST(ZoxReportTest, SourcesFromAFileMatchSourcesOnTheCommandLine) {
  velktest::TempDir temp;
  // The list holds a '#' comment, an empty line, surrounding spaces and a CRLF ending; temp.write
  // returns the file's path. All of these must be ignored or trimmed to match the direct run.
  std::string const list =
      temp.write("sources.txt", "# the example's sources\nsrc/main.cpp\n\n  src/shapes.cpp  \r\nsrc/legacy.c\n");
  ZoxRun const fromFile = runZox(reportArgs("--sources-from " + quote(list)));
  ZoxRun const direct = runZox(reportArgs(kSources));
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, direct.out);
  // "-" reads the source list from standard input, redirected here from the same file.
  ZoxRun const fromStdin = runZox(reportArgs("--sources-from - < " + quote(list)));
  EXPECT_EQ(fromStdin.out, direct.out);
}

TEST(ZoxReportTest, ProductConfigurationSuppliesTheMessageFile) {
  // ZOCPPBIN names the configuration directory that holds duver.msg, and the output must match a
  // run given --msg-file directly.
  ZoxRun const viaProduct =
      runZox("report --output-dir " + quote(kOut) + " " + kSources, kProject, "ZOCPPBIN=" + quote(kConfig));
  ZoxRun const viaOption = runZox(reportArgs(kSources));
  ASSERT_EQ(viaProduct.status, 0) << viaProduct.err;
  EXPECT_EQ(viaProduct.out, viaOption.out);
}

// Without a message file zox says once that texts and levels are unknown and how to supply them, every form shows
// it, and --fail-on-level refuses to gate instead of treating every diagnostic alike.
TEST(ZoxReportTest, UnknownMessageTextsAreSaidOnceAndRefuseTheGate) {
  // Both variables are removed and no --msg-file is given, so zox finds no message file.
  std::string const noTexts = "-u ZOCPPBIN -u ZOCBIN";
  std::string const args = "report --output-dir " + quote(kOut) + " ";
  // Counts every occurrence, restarting one character after each match.
  auto count = [](std::string const& text, std::string const& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  ZoxRun const text = runZox(args + "src/main.cpp", kProject, noTexts);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(count(text.err, "message texts and levels are unknown"), 1) << text.err;
  for (char const* how : {"--msg-file", "ZOCPPBIN", "ZOCBIN"}) EXPECT_NE(text.err.find(how), std::string::npos);
  // Without texts a record shows "(text unknown)", its parameters in brackets and level name
  // "unknown".
  EXPECT_NE(text.out.find("src/main.cpp:12:7: warning: (text unknown) [scratch] [unknown 2012]\n"), std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("Unknown error"), std::string::npos);

  ZoxRun const jsonRun = runZox(args + "--format json src/main.cpp", kProject, noTexts);
  EXPECT_EQ(schemaViolation(jsonRun.out), "");
  json const doc = json::parse(jsonRun.out);
  EXPECT_EQ(doc.at("messageTexts"), false);
  // The notice appears once in the JSON warnings as well as on standard error.
  EXPECT_EQ(doc.at("warnings").size(), 1u);
  json const* unused = findRecord(fileDiagnostics(doc, "src/main.cpp"), 2012, 12);
  ASSERT_NE(unused, nullptr);
  // The level is null rather than a number, so no consumer mistakes it for a real level.
  EXPECT_TRUE(unused->at("level").is_null());
  EXPECT_EQ(unused->at("levelName"), "unknown");

  ZoxRun const sarif = runZox(args + "--format sarif src/main.cpp", kProject, noTexts);
  json const log = json::parse(sarif.out);
  // In SARIF the notice is a tool configuration notification of the single invocation.
  json const& notifications = log.at("runs")[0].at("invocations")[0].at("toolConfigurationNotifications");
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].at("level"), "warning");
  EXPECT_NE(notifications[0].at("message").at("text").get<std::string>().find("--msg-file"), std::string::npos);

  ZoxRun const gate = runZox(args + "--fail-on-level 1 src/main.cpp", kProject, noTexts);
  // The gate is refused with status 2 and no report at all, rather than judging levels it does not
  // know.
  EXPECT_EQ(gate.status, 2);
  EXPECT_NE(gate.err.find("zox: --fail-on-level needs the message levels"), std::string::npos) << gate.err;
  EXPECT_EQ(gate.out, "");

  // The C product's binary directory supplies them as well.
  velktest::TempDir cBin;
  // The message file is copied under the name ruv.msg into the directory ZOCBIN names.
  cBin.write("ruv.msg", velktest::readFile(kMsgFile));
  ZoxRun const viaC =
      runZox(args + "--fail-on-level 10 src/main.cpp", kProject, "-u ZOCPPBIN ZOCBIN=" + quote(cBin.path()));
  EXPECT_EQ(viaC.status, 0) << viaC.err;
  EXPECT_NE(viaC.out.find("[warning 2012]"), std::string::npos) << viaC.out;
}

// Any bytes in, well-formed output out: every form keeps each record on one line or parses strictly as UTF-8 JSON,
// with the same replacement of ill-formed bytes, and nothing is lost or cut.
TEST(ZoxReportTest, AnyBytesGiveWellFormedOutputInEveryForm) {
  HostileProject project;
  // The UTF-8 encoding of U+FFFD, the replacement character.
  std::string const r = "\xEF\xBF\xBD";
  // The single byte 0xE9 becomes one replacement character in the shown path.
  std::string const shownPath = "src/caf" + r + " #1.c";

  ZoxRun const text = runZox(project.reportArgs(""), project.root);
  ASSERT_EQ(text.status, 0) << text.err;
  std::vector<std::string> lines;
  // Cuts the output at each '\n'; since it ends with a newline, the last cut leaves start at the
  // size and the loop stops.
  for (std::size_t start = 0, end; start < text.out.size(); start = end + 1) {
    end = text.out.find('\n', start);
    lines.push_back(text.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 5u) << text.out;  // four records and the summary
  // Each bad byte becomes one replacement (two for \xFF\xFE), control characters are escaped as
  // \n, \t and \x01 so each record stays on one line, and markup, quotes and backslashes are kept
  // as they are.
  std::string const expected[] = {
      shownPath + ":3:1: warning: Local variable 'bad" + r + r + "byte' is never used. [warning 2012]",
      shownPath + ":4:2: warning: Local variable 'two\\nlines\\ttab\\x01ctl' is never used. [warning 2012]",
      shownPath +
          ":5:3: warning: Member '<tag>&amp;' of 'say \"hi\" back\\slash' is not initialised by any "
          "constructor. [warning 3101]",
      shownPath + ":6:4: warning: Local variable '" + HostileProject::longText() + "' is never used. [warning 2012]",
  };
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i], expected[i]);

  ZoxRun const jsonRun = runZox(project.reportArgs("--format json"), project.root);
  ASSERT_EQ(jsonRun.status, 0) << jsonRun.err;
  EXPECT_EQ(schemaViolation(jsonRun.out), "");
  // The parser throws on ill-formed UTF-8, so parsing at all checks the encoding.
  json const doc = json::parse(jsonRun.out);  // throws on ill-formed UTF-8
  json const& records = fileDiagnostics(doc, shownPath);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].at("parameters")[0], "bad" + r + r + "byte");
  // After parsing, the JSON value holds the raw control characters, unlike the escaped text form.
  EXPECT_EQ(records[1].at("parameters")[0],
            "two\nlines\ttab\x01"
            "ctl");
  EXPECT_EQ(records[2].at("parameters"), json({"<tag>&amp;", "say \"hi\" back\\slash"}));
  EXPECT_EQ(records[3].at("parameters")[0], HostileProject::longText());
  EXPECT_EQ(records[0].at("fileName"), shownPath);

  ZoxRun const sarif = runZox(project.reportArgs("--format sarif"), project.root);
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  json const log = json::parse(sarif.out);
  json const& results = log.at("runs")[0].at("results");
  ASSERT_EQ(results.size(), 4u);
  // The URI keeps the original byte percent-encoded (%E9), with the space as %20 and '#' as %23,
  // rather than a replacement character.
  EXPECT_EQ(results[0].at("locations")[0].at("physicalLocation").at("artifactLocation").at("uri"),
            "src/caf%E9%20%231.c");
  EXPECT_EQ(results[0].at("message").at("text"), "Local variable 'bad" + r + r + "byte' is never used.");
  EXPECT_EQ(results[1].at("message").at("text"),
            "Local variable 'two\nlines\ttab\x01"
            "ctl' is never used.");
  EXPECT_EQ(results[2].at("message").at("text"),
            "Member '<tag>&amp;' of 'say \"hi\" back\\slash' is not initialised by any constructor.");

  // The dump escapes quotes and backslashes in text parameters, and control characters as the text form does.
  std::string const errorFile = project.out + "/caf\xE9 #1.c.err";
  ZoxRun const dump = runZox("dump " + quote(errorFile));
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Quotes and backslashes inside text parameters are escaped with a backslash in the dump.
  EXPECT_NE(dump.out.find("parameter 2: text \"say \\\"hi\\\" back\\\\slash\"\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("parameter 1: text \"two\\nlines\\ttab\\x01ctl\"\n"), std::string::npos);
}

// Fingerprints depend on the path below the source root, the rule, the parameters and, where the source can be read,
// the text of the diagnostic's line (white space aside) and the occurrence among equal diagnostics on lines of that
// text; without the source, the occurrence among equal diagnostics. Not on the working directory, not on the line.
TEST(ZoxReportTest, FingerprintsStayAcrossWorkingDirectoriesAndMovedLines) {
  WrittenProject project;
  auto writeWithOffset = [&project](int offset, bool withSource) {
    project.write("src/a.c", {{"src/a.c", 10 + offset, 1, 2012, {"x"}},
                              {"src/a.c", 20 + offset, 1, 2012, {"y"}},
                              {"src/a.c", 30 + offset, 1, 2012, {"y"}}});
    std::string const file = project.root + "/src/a.c";
    // The result is not checked: on the first call there may be no source to remove.
    std::remove(file.c_str());
    if (!withSource) return;
    // Lines moved down by offset; the last two have the same text but for white space, which changes too.
    std::vector<std::string> lines(40 + offset, "// filler");
    lines[9 + offset] = "int x = 0;";
    lines[19 + offset] = offset ? "y ();" : "  y();";
    lines[29 + offset] = offset ? "y();\r" : "\ty( ) ;";
    std::string text;
    for (std::string const& line : lines) text += line + "\n";
    project.dir.write("project/src/a.c", text);
  };
  std::string const source = quote(project.root + "/src/a.c");
  struct Place {
    std::string dir;
    std::string option;
  };
  // The same source seen from the root, from its src directory with --source-root .., and from /
  // with an absolute root; every place must give the same fingerprints.
  Place const places[] = {
      {project.root, ""},
      {project.root + "/src", "--source-root .."},
      {"/", "--source-root " + quote(project.root)},
  };
  std::vector<std::string> withoutSource;
  // Without the source runs first, so withoutSource is filled before the pass with the source
  // compares against it.
  for (bool withSource : {false, true}) {
    std::vector<std::string> reference;
    std::vector<std::string> groups;
    // The first run of each pass sets reference; every later place and the moved offset must
    // reproduce it exactly.
    for (int offset : {0, 3}) {
      writeWithOffset(offset, withSource);
      for (Place const& place : places) {
        SCOPED_TRACE(place.dir + " " + place.option + " offset " + std::to_string(offset) +
                     (withSource ? " with the source" : " without the source"));
        ZoxRun const jsonRun = runZox(project.reportArgs("--format json " + place.option, source), place.dir);
        ASSERT_EQ(jsonRun.status, 0) << jsonRun.err;
        json const doc = json::parse(jsonRun.out);
        std::vector<std::string> fingerprints;
        // Only the last run's group keys are kept, which is enough to check SARIF against JSON in
        // the same run.
        groups.clear();
        for (json const& record : fileDiagnostics(doc, "src/a.c")) {
          fingerprints.push_back(record.at("fingerprint"));
          groups.push_back(record.at("groupKey"));
        }
        ZoxRun const sarif = runZox(project.reportArgs("--format sarif " + place.option, source), place.dir);
        json const log = json::parse(sarif.out);
        std::vector<std::string> sarifFingerprints;
        for (json const& result : log.at("runs")[0].at("results")) {
          // SARIF must carry the same fingerprint under this one key, and no other partial
          // fingerprint.
          sarifFingerprints.push_back(result.at("partialFingerprints").at("zoxDiagnostic/v2"));
          EXPECT_EQ(result.at("partialFingerprints").size(), 1u);
          // Results come in the same order as the JSON records, so the group key at the same index
          // must match.
          EXPECT_EQ(result.at("properties").at("groupKey"), groups.at(sarifFingerprints.size() - 1));
        }
        EXPECT_EQ(sarifFingerprints, fingerprints);
        ASSERT_EQ(fingerprints.size(), 3u);
        // All three differ, even the two equal diagnostics, through their occurrence.
        EXPECT_EQ(std::set<std::string>(fingerprints.begin(), fingerprints.end()).size(), 3u);  // equal ones differ
        EXPECT_NE(groups[0], groups[1]);
        // Equal diagnostics share a group key though their fingerprints differ.
        EXPECT_EQ(groups[1], groups[2]);  // equal diagnostics share their group key
        if (reference.empty()) reference = fingerprints;
        EXPECT_EQ(fingerprints, reference);
      }
    }
    if (!withSource) withoutSource = reference;
    if (withSource) {
      // The line texts make other fingerprints than the occurrences alone.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(reference.at(i), withoutSource.at(i));
    }
  }
}

// Two sources whose error files have the same name share one error file: it is loaded once, with one warning
// naming both; the same source named twice is loaded once without a warning.
TEST(ZoxReportTest, SourcesSharingAnErrorFileLoadItOnceWithOneWarning) {
  WrittenProject project;
  // Only one error file exists; app/util.c has the same file name, so its error file is the same
  // util.c.err.
  project.write("lib/util.c", {{"lib/util.c", 1, 1, 2012, {"x"}}});
  struct Case {
    std::string sources;
    bool warned;
  };
  // Two different sources sharing the name warn once; the same source twice and a single source do
  // not warn, and each loads the file only once, giving one diagnostic.
  Case const cases[] = {{"lib/util.c app/util.c", true}, {"lib/util.c lib/util.c", false}, {"lib/util.c", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sources);
    ZoxRun const run = runZox(project.reportArgs("--format json", c.sources), project.root);
    ASSERT_EQ(run.status, 0) << run.err;
    json const doc = json::parse(run.out);
    EXPECT_EQ(doc.at("summary").at("diagnostics"), 1);
    EXPECT_EQ(doc.at("warnings").size(), c.warned ? 1u : 0u);
    std::string const warning =
        "zox: warning: sources 'lib/util.c' and 'app/util.c' share the error file '" + project.out + "/util.c.err'";
    EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << run.err;
    // Both are npos when nothing is warned; otherwise the first "warning" on standard error must
    // be the last shared-file warning, so there is only that one.
    EXPECT_EQ(run.err.find("warning"), run.err.rfind("warning: sources"));  // at most one warning
  }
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
    // insert returns false in .second for a rule id already seen, so duplicates fail with the rule
    // printed.
    EXPECT_TRUE(ruleIds.insert(rule.at("id").get<std::string>()).second) << rule.dump();
    for (char const* part : {"shortDescription", "fullDescription", "help"}) {
      std::string const text = rule.at(part).at("text");
      EXPECT_FALSE(text.empty());
      // A '%' would be a message placeholder left unexpanded in a rule text.
      EXPECT_EQ(text.find('%'), std::string::npos) << text;  // placeholders are not shown raw
    }
    EXPECT_FALSE(rule.at("name").get<std::string>().empty());
  }
  EXPECT_EQ(driver.at("version"), VELK_ZOX_VERSION);
  // value() gives "" when informationUri is absent; either way the local source directory must not
  // appear in it.
  EXPECT_EQ(driver.value("informationUri", "").find(VELK_SOURCE_DIR), std::string::npos);
  EXPECT_FALSE(sarifRun.at("automationDetails").at("id").get<std::string>().empty());
  // Result URIs are relative; SRCROOT gives the project directory as a file URI ending in '/'.
  EXPECT_EQ(sarifRun.at("originalUriBaseIds").at("SRCROOT").at("uri"), "file://" + kProject + "/");

  json const& results = sarifRun.at("results");
  std::set<std::string> fingerprints;
  json const* comment = nullptr;
  json const* baseline = nullptr;
  json const* deref = nullptr;
  json const* division = nullptr;
  json const* macro = nullptr;
  for (json const& r : results) {
    int const index = r.at("ruleIndex");
    // ruleIndex must be in range and point at the rule whose id the result names.
    ASSERT_LT(static_cast<std::size_t>(index), rules.size());
    EXPECT_EQ(rules[static_cast<std::size_t>(index)].at("id"), r.at("ruleId"));
    // Fingerprints are unique across all results; with the size check below no two results share
    // one.
    EXPECT_TRUE(fingerprints.insert(r.at("partialFingerprints").at("zoxDiagnostic/v2").get<std::string>()).second);
    json const& physical = r.at("locations")[0].at("physicalLocation");
    std::string const uri = physical.at("artifactLocation").at("uri");
    int const line = physical.at("region").at("startLine");
    // The results to check are picked by URI and start line; a null pointer after the loop means
    // the result is missing.
    if (uri == "src/main.cpp" && line == 28) comment = &r;
    if (uri == "src/main.cpp" && line == 31) baseline = &r;
    if (uri == "src/main.cpp" && line == 25) deref = &r;
    if (uri == "src/shapes.cpp" && line == 5) division = &r;
    if (uri == "include/config.h" && line == 7) macro = &r;
  }
  EXPECT_EQ(results.size(), fingerprints.size());
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->at("ruleId"), "M2012");
  EXPECT_EQ(comment->at("level"), "warning");
  // A comment suppression is "inSource", a baseline suppression "external"; the active dereference
  // has none.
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
  // A related location's message is prefixed with its level name and number.
  EXPECT_EQ(related[1].at("message").at("text"), "info 1587: 'counter' is modified here.");
  EXPECT_EQ(deref->count("codeFlows"), 0u);

  // The call chain totalArea -> average -> ratio is a code flow from the outermost call to the division; it is not
  // repeated among the related locations.
  ASSERT_NE(division, nullptr);
  // The call chain is given only as a code flow, so the division has no related locations.
  EXPECT_EQ(division->count("relatedLocations"), 0u);
  json const& steps = division->at("codeFlows")[0].at("threadFlows")[0].at("locations");
  std::vector<int> lines;
  for (json const& step : steps)
    lines.push_back(step.at("location").at("physicalLocation").at("region").at("startLine"));
  EXPECT_EQ(lines, std::vector<int>({17, 9, 5}));
  // Include and macro chains stay related locations.
  ASSERT_NE(macro, nullptr);
  // One expansion and two includes give three related locations and no code flow.
  EXPECT_EQ(macro->at("relatedLocations").size(), 3u);
  EXPECT_EQ(macro->count("codeFlows"), 0u);

  // The same input gives the same fingerprints.
  ZoxRun const again = runZox(reportArgs("--format sarif " + kSources));
  // A second run must give byte-identical SARIF, run ids included.
  EXPECT_EQ(again.out, run.out);
}

TEST(ZoxSarifTest, GitHubRulesAcceptTheExampleAndAWrittenProject) {
  // Empty when the tool is not found, and then the test is skipped.
  std::string const tool = zoxtest::findMultitool();
  if (tool.empty()) GTEST_SKIP() << "SARIF Multitool not installed (scripts/test.sh installs it)";
  ZoxRun const example = runZox(reportArgs("--format sarif " + kSources));
  ASSERT_EQ(example.status, 0) << example.err;
  // An empty list means the validator found nothing in the example's SARIF.
  EXPECT_EQ(zoxtest::multitoolFindings(tool, example.out), std::vector<std::string>());

  HostileProject project;
  ZoxRun const written = runZox(project.reportArgs("--format sarif"), project.root);
  ASSERT_EQ(written.status, 0) << written.err;
  // The hostile names and parameters must pass the same rules.
  EXPECT_EQ(zoxtest::multitoolFindings(tool, written.out), std::vector<std::string>());
}

TEST(ZoxDumpTest, DumpsEveryRecordOfAnErrorFile) {
  // Two error files in one dump; the fragments below are searched anywhere in the output.
  ZoxRun const run = runZox("dump " + quote(kOut + "/main.cpp.err") + " " + quote(kOut + "/legacy.c.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  // The first sessions line belongs to main.cpp.err (9 diagnostics, 2 suppression records), the
  // last one to legacy.c.err (2 diagnostics, 1 suppression record).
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
  // The first 30 bytes of a real error file make a file that is cut short.
  std::string const damaged = temp.write("damaged.err", velktest::readFile(kOut + "/main.cpp.err").substr(0, 30));
  ZoxRun const bad =
      runZox("dump " + quote(damaged) + " " + quote(temp.file("absent.err")) + " " + quote(kOut + "/legacy.c.err"));
  // Status 3 for the damaged and missing files, yet legacy.c.err after them is still dumped, as
  // its hard-error flag shows.
  EXPECT_EQ(bad.status, 3);
  EXPECT_NE(bad.err.find("zox: cannot read error file '" + damaged + "': damaged or of an unknown version"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("zox: cannot read error file '" + temp.file("absent.err") + "': missing"), std::string::npos);
  EXPECT_NE(bad.out.find("flags: hard-error"), std::string::npos);
}

}  // namespace
