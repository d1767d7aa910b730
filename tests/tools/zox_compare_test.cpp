// Comparing runs with zox, run as a process on error files written with the library's writer: a baseline run, then
// a second run in another directory with diagnostics removed, added, moved down by inserted lines, repeated, and one
// file renamed; the states and counts in the text, JSON and SARIF forms against JSON and SARIF baselines; filters
// and the gate in combination; statistics; damaged and foreign baselines; compilation databases; path globs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "CompileCommands.h"
#include "Filters.h"
#include "ZoxTestSupport.h"

namespace {

using json = nlohmann::json;
using zoxtest::quote;
using zoxtest::runZox;

std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

// Two analyser runs of one project, checked out in two different directories. The second run:
//   src/a.c   five lines inserted at the top; 2012 'y' removed; a third 2012 'x' and a 5020 added
//   src/b.c   6001 removed
//   src/old.c renamed to src/new.c
//   lib/c.c   unchanged
class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string const& run : {"run1", "run2"}) {
      dir.write(run + "/project/src/.keep", "");
      dir.write(run + "/project/lib/.keep", "");
      dir.write(run + "/out/.keep", "");
    }
    using zoxtest::writeErrorFile;
    std::string const root1 = root(1), out1 = out(1), root2 = root(2), out2 = out(2);
    writeErrorFile(root1, out1, "src/a.c",
                   {{3, 2012, {"x"}}, {10, 2012, {"y"}}, {20, 3101, {"m", "S"}}, {30, 2012, {"x"}}});
    writeErrorFile(root1, out1, "src/b.c", {{5, 5001, {"p"}}, {8, 6001, {"z"}}});
    writeErrorFile(root1, out1, "src/old.c", {{4, 2301, {"f"}}});
    writeErrorFile(root1, out1, "lib/c.c", {{2, 3010, {"q", "r"}}});
    writeErrorFile(
        root2, out2, "src/a.c",
        {{8, 2012, {"x"}}, {12, 5020, {"arr", "i"}}, {25, 3101, {"m", "S"}}, {35, 2012, {"x"}}, {40, 2012, {"x"}}});
    writeErrorFile(root2, out2, "src/b.c", {{5, 5001, {"p"}}});
    writeErrorFile(root2, out2, "src/new.c", {{4, 2301, {"f"}}});
    writeErrorFile(root2, out2, "lib/c.c", {{2, 3010, {"q", "r"}}});
    for (std::string const& form : {"json", "sarif"}) {
      zoxtest::Run const first = report(1, "--format " + form);
      ASSERT_EQ(first.status, 0) << first.err;
      dir.write("base." + form, first.out);
    }
  }

  std::string root(int run) const { return dir.path() + "/run" + std::to_string(run) + "/project"; }
  std::string out(int run) const { return dir.path() + "/run" + std::to_string(run) + "/out"; }
  std::string baseline(std::string const& form) const { return dir.file("base." + form); }

  // zox report on one run, from its source root; the second run lists its sources in another order.
  zoxtest::Run report(int run, std::string const& extra) const {
    std::string const sources = run == 1 ? "src/a.c src/b.c src/old.c lib/c.c" : "lib/c.c src/new.c src/b.c src/a.c";
    return runZox(
        "report --output-dir " + quote(out(run)) + " --msg-file " + quote(kMsgFile) + " " + extra + " " + sources,
        root(run));
  }

  velktest::TempDir dir;
};

std::string rule(int number) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "M%04d", number);
  return buffer;
}

// The top-level records of a report as "STATE PATH:LINE RULE", sorted (STATE "-" when there is none).
std::vector<std::string> states(std::string const& form, std::string const& output) {
  std::vector<std::string> items;
  auto add = [&](std::string const& state, std::string const& path, int line, std::string const& id) {
    items.push_back((state.empty() ? "-" : state) + " " + path + ":" + std::to_string(line) + " " + id);
  };
  if (form == "text") {
    std::regex const record(R"(^(.+):(\d+):\d+: \w+: .* \[\S+ (\d+)\](.*)$)");
    std::regex const marker(R"(\[(new|unchanged|absent)\]$)");
    std::size_t start = 0;
    while (start < output.size()) {
      std::size_t const end = output.find('\n', start);
      std::string const line = output.substr(start, end - start);
      start = end == std::string::npos ? output.size() : end + 1;
      std::smatch m;
      if (!std::regex_match(line, m, record)) continue;
      std::string const tail = m[4];
      std::smatch state;
      add(std::regex_search(tail, state, marker) ? std::string(state[1]) : "", m[1], std::stoi(m[2]),
          rule(std::stoi(m[3])));
    }
  } else if (form == "json") {
    json const doc = json::parse(output);
    for (json const& f : doc.at("files")) {
      for (json const& d : f.at("diagnostics"))
        add(d.value("baselineState", ""), f.at("path"), d.at("line"), d.at("ruleId"));
    }
    for (json const& d : doc.value("absent", json::array()))
      add(d.at("baselineState"), d.at("fileName"), d.at("line"), d.at("ruleId"));
  } else {
    json const doc = json::parse(output);
    for (json const& r : doc.at("runs")[0].at("results")) {
      json const& where = r.at("locations")[0].at("physicalLocation");
      add(r.value("baselineState", ""), where.at("artifactLocation").at("uri"), where.at("region").at("startLine"),
          r.at("ruleId"));
    }
  }
  std::sort(items.begin(), items.end());
  return items;
}

// "new N, unchanged M, absent K" as each form states it.
std::string counts(std::string const& form, std::string const& output) {
  if (form == "text") {
    std::smatch m;
    std::regex const line(R"(Compared with the baseline: (\d+) new, (\d+) unchanged, (\d+) fixed\n)");
    if (!std::regex_search(output, m, line)) return "no comparison line";
    return "new " + std::string(m[1]) + ", unchanged " + std::string(m[2]) + ", absent " + std::string(m[3]);
  }
  json const doc = json::parse(output);
  json const& c = form == "json" ? doc.at("comparison") : doc.at("runs")[0].at("properties").at("comparison");
  return "new " + std::to_string(c.at("new").get<int>()) + ", unchanged " +
         std::to_string(c.at("unchanged").get<int>()) + ", absent " + std::to_string(c.at("absent").get<int>());
}

TEST_F(TwoRuns, EveryFormClassifiesAgainstEitherBaselineForm) {
  std::vector<std::string> const expected = {
      "absent src/a.c:10 M2012",   "absent src/b.c:8 M6001",     "absent src/old.c:4 M2301",
      "new src/a.c:12 M5020",      "new src/a.c:40 M2012",       "new src/new.c:4 M2301",
      "unchanged lib/c.c:2 M3010", "unchanged src/a.c:25 M3101", "unchanged src/a.c:35 M2012",
      "unchanged src/a.c:8 M2012", "unchanged src/b.c:5 M5001"};
  for (std::string const& baselineForm : {"json", "sarif"}) {
    for (std::string const& form : {"text", "json", "sarif"}) {
      SCOPED_TRACE(form + " against a " + baselineForm + " baseline");
      zoxtest::Run const run = report(2, "--format " + form + " --baseline " + quote(baseline(baselineForm)));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(states(form, run.out), expected);
      EXPECT_EQ(counts(form, run.out), "new 3, unchanged 5, absent 3");
      if (form == "json") EXPECT_EQ(zoxtest::schemaViolation(run.out), "");
    }
  }
}

TEST_F(TwoRuns, NewOnlyShowsTheNewOnesAndKeepsTheCounts) {
  std::vector<std::string> const expected = {"new src/a.c:12 M5020", "new src/a.c:40 M2012", "new src/new.c:4 M2301"};
  for (std::string const& form : {"text", "json", "sarif"}) {
    SCOPED_TRACE(form);
    zoxtest::Run const run = report(2, "--new-only --format " + form + " --baseline " + quote(baseline("sarif")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(states(form, run.out), expected);
    EXPECT_EQ(counts(form, run.out), "new 3, unchanged 5, absent 3");
  }
}

// The HTML form marks each shown diagnostic with its state against the baseline.
TEST_F(TwoRuns, TheHtmlFormMarksNewAndUnchangedDiagnostics) {
  zoxtest::Run const run = report(2, "--format html --baseline " + quote(baseline("sarif")));
  ASSERT_EQ(run.status, 0) << run.err;
  auto const marked = [&](std::string const& state) {
    std::string const badge = "<span class=\"st bl\">" + state + "</span>";
    int n = 0;
    for (std::size_t at = run.out.find(badge); at != std::string::npos; at = run.out.find(badge, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(marked("new"), 3);
  EXPECT_EQ(marked("unchanged"), 5);
}

// A comparison report used as the next baseline: its absent results are not part of its run.
TEST_F(TwoRuns, AComparisonReportServesAsTheNextBaseline) {
  for (std::string const& form : {"json", "sarif"}) {
    SCOPED_TRACE(form);
    zoxtest::Run const compared = report(2, "--format " + form + " --baseline " + quote(baseline(form)));
    ASSERT_EQ(compared.status, 0) << compared.err;
    std::string const next = dir.write("next." + form, compared.out);
    zoxtest::Run const again = report(2, "--format text --baseline " + quote(next));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(counts("text", again.out), "new 0, unchanged 8, absent 0");
  }
}

// Filters and the gate apply alike to every form: the same records are shown in each, and the gate sees them.
TEST_F(TwoRuns, FiltersAndTheGateInCombination) {
  struct Case {
    std::string arguments;
    int status;
    int shown;
  };
  std::string const base = "--baseline " + quote(baseline("json"));
  Case const cases[] = {
      {"--fail-on-level 7", 1, 8},
      {"--fail-on-level 7 --min-level 7", 1, 2},
      {"--fail-on-level 7 --include 'lib/**'", 0, 1},
      {"--rule 2012,3101 --include 'src/*.c'", 0, 4},
      {"--exclude '**/*.c'", 0, 0},
      {"--include 'src/**' --exclude src/b.c --min-level 4", 0, 5},
      {"--rule 3000-3999 --rule 5001", 0, 3},
      {base + " --fail-on-level 7", 1, 8},
      {base + " --new-only --fail-on-level 7", 1, 3},
      {base + " --new-only --fail-on-level 7 --exclude src/a.c", 0, 1},
      {base + " --new-only --fail-on-level 4 --rule 2000-2999", 1, 2},
      {base + " --new-only --fail-on-level 5 --rule 2000-2999", 0, 2},
      {base + " --new-only --include 'lib/**'", 0, 0},
  };
  for (Case const& c : cases) {
    for (std::string const& form : {"text", "json", "sarif"}) {
      SCOPED_TRACE(c.arguments + " --format " + form);
      zoxtest::Run const run = report(2, c.arguments + " --format " + form);
      EXPECT_EQ(run.status, c.status) << run.err;
      std::vector<std::string> const shown = states(form, run.out);
      EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                              [](std::string const& s) { return s.compare(0, 7, "absent ") != 0; }),
                c.shown);
    }
  }
}

// One thread or two (--jobs): the same bytes on standard output and standard error and the same exit status, in
// every form, with hostile parameter texts, a baseline, filters, statistics and the gate, with an error file that cannot be loaded and with
// an output that cannot be written. The second run gains more files than wait between the threads, one of them with
// more records than the queue takes beside others.
TEST_F(TwoRuns, OneAndTwoThreadsGiveTheSameReport) {
  dir.write("run2/project/gen/.keep", "");
  std::string generated;
  for (int i = 0; i < 24; ++i) {
    std::string const source = "gen/f" + std::to_string(i) + ".c";
    // Texts that are not UTF-8, hold control characters and markup go through both threads' writers alike.
    std::string const hostile = i % 5 == 0 ? std::string("<b>&\x01\n\xff\xc3\x28\"'</b>") : std::string("i");
    zoxtest::writeErrorFile(root(2), out(2), source,
                            {{9, 2012, {"x"}}, {2, 3101, {"m", "S"}}, {4, 2012, {"x"}}, {4, 5020, {"a", hostile}}});
    generated += " " + source;
  }
  std::vector<zoxtest::Diagnostic> many;
  for (int line = 1; line <= 5000; ++line)
    many.push_back({line, line % 2 ? 5001 : 6001, {"p" + std::to_string(line % 5)}});
  zoxtest::writeErrorFile(root(2), out(2), "gen/big.c", many);
  generated += " gen/big.c";
  dir.write("run2/out/damaged.c.err", std::string("\x00\x97\x00\x00\x00\x00\x00\x00", 8));

  std::string const base = " --baseline " + quote(baseline("json"));
  struct Case {
    std::string arguments;
    int status;
  };
  Case const cases[] = {
      {"--format text", 0},
      {"--format json", 0},
      {"--format sarif", 0},
      {"--format html", 0},
      {"--format text --show-suppressed --stats" + base, 0},
      {"--format json --stats" + base, 0},
      {"--format sarif --baseline " + quote(baseline("sarif")) + " --new-only", 0},
      {"--format html" + base + " --include 'gen/**' --rule 2000-5999", 0},
      {"--format json --exclude 'gen/f1*' --min-level 4 --rule 2012,5001", 0},
      {"--format text --fail-on-level 7" + base, 1},
      {"--format json gen/damaged.c", 3},
      {"--format sarif --output /dev/full", 4},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments);
    zoxtest::Run const one = report(2, "--jobs 1 " + c.arguments + generated);
    zoxtest::Run const two = report(2, "--jobs 2 " + c.arguments + generated);
    EXPECT_EQ(one.status, c.status) << one.err;
    EXPECT_EQ(two.status, one.status);
    EXPECT_TRUE(two.out == one.out) << "the outputs differ";
    EXPECT_EQ(two.err, one.err);
    EXPECT_EQ(one.out.empty(), c.status == 4);
  }
}

// Statistics count what the report holds, in text, JSON and the SARIF run's property bag alike.
TEST_F(TwoRuns, StatisticsFollowTheFilters) {
  std::string const arguments = "--stats --exclude lib/c.c --baseline " + quote(baseline("sarif"));
  zoxtest::Run const asJson = report(2, arguments + " --format json");
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  EXPECT_EQ(zoxtest::schemaViolation(asJson.out), "");
  json const statistics = json::parse(asJson.out).at("statistics");
  EXPECT_EQ(statistics.at("rules")[0], (json{{"ruleId", "M2012"},
                                             {"language", 0},
                                             {"messageNumber", 2012},
                                             {"text", "Local variable '%1' is never used."},
                                             {"count", 3}}));
  EXPECT_EQ(statistics.at("files"), (json::array({{{"path", "src/a.c"}, {"count", 5}},
                                                  {{"path", "src/b.c"}, {"count", 1}},
                                                  {{"path", "src/new.c"}, {"count", 1}}})));
  EXPECT_EQ(statistics.at("states"), (json{{"active", 7},
                                           {"suppressedByComment", 0},
                                           {"suppressedByBaseline", 0},
                                           {"hidden", 0},
                                           {"new", 3},
                                           {"unchanged", 4},
                                           {"absent", 3}}));
  int levelTotal = 0;
  for (json const& level : statistics.at("levels")) levelTotal += level.at("count").get<int>();
  EXPECT_EQ(levelTotal, 7);

  zoxtest::Run const asSarif = report(2, arguments + " --format sarif");
  ASSERT_EQ(asSarif.status, 0) << asSarif.err;
  EXPECT_EQ(json::parse(asSarif.out).at("runs")[0].at("properties").at("statistics"), statistics);

  zoxtest::Run const asText = report(2, arguments);
  ASSERT_EQ(asText.status, 0) << asText.err;
  EXPECT_NE(asText.out.find("Statistics by rule:\n  M2012: 3 (Local variable '%1' is never used.)\n"),
            std::string::npos)
      << asText.out;
  EXPECT_NE(asText.out.find("Statistics by file (the 20 with the most diagnostics):\n  src/a.c: 5\n  src/b.c: 1\n"
                            "  src/new.c: 1\n"),
            std::string::npos);
  EXPECT_NE(asText.out.find("Statistics by state: 7 active, 0 suppressed by comment, 0 suppressed by baseline, "
                            "0 hidden, 3 new, 4 unchanged, 3 absent\n"),
            std::string::npos);
}

// A baseline that is not a report of zox is refused (status 2) with the reason; it never yields an empty comparison.
TEST_F(TwoRuns, DamagedOrForeignBaselinesAreUsageErrors) {
  std::string const report1 = velktest::readFile(baseline("json"));
  std::string const sarif1 = velktest::readFile(baseline("sarif"));
  std::string foreignSarif = sarif1;
  foreignSarif.replace(foreignSarif.rfind("\"name\":\"zox\""), 12, "\"name\":\"other\"");
  std::string noFingerprint = report1;
  noFingerprint.replace(noFingerprint.find("\"fingerprint\""), 13, "\"fingerprinx\"");
  struct Case {
    std::string name;
    std::string content;
    std::string message;
  };
  Case const cases[] = {
      {"empty", "", "is damaged: not well-formed JSON (The document is empty. at byte 0)"},
      {"text", "src/a.c:3:1: warning: x\n", "is damaged: not well-formed JSON"},
      {"truncated", report1.substr(0, report1.size() / 2), "is damaged: not well-formed JSON"},
      {"trailing", report1 + "{}", "is damaged: not well-formed JSON"},
      {"other tool", R"({"formatVersion": 2, "tool": {"name": "other"}, "files": []})",
       "is not a report of zox (its tool is 'other')"},
      {"other version", R"({"formatVersion": 1, "tool": {"name": "zox"}, "files": []})", "has format version 1"},
      {"foreign sarif", foreignSarif, "is not a report of zox (its tool is 'other')"},
      {"two runs", R"({"version": "2.1.0", "runs": [{}, {}]})", "is not a SARIF 2.1.0 log of one run"},
      {"no fingerprint", noFingerprint, "diagnostic 1 has no fingerprint of zox"},
      {"array", "[1, 2]", "is neither a JSON nor a SARIF report of zox"},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 64 levels"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const file = dir.write("bad-baseline", c.content);
    zoxtest::Run const run = report(2, "--baseline " + quote(file));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zox: the baseline '" + file + "' "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  zoxtest::Run const missing = report(2, "--baseline " + quote(dir.file("none.json")));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot open the baseline"), std::string::npos) << missing.err;
  zoxtest::Run const newOnly = report(2, "--new-only");
  EXPECT_EQ(newOnly.status, 2);
  EXPECT_NE(newOnly.err.find("--new-only needs --baseline FILE"), std::string::npos) << newOnly.err;
  zoxtest::Run const badRule = report(2, "--rule 2012,30x0");
  EXPECT_EQ(badRule.status, 2);
  EXPECT_NE(badRule.err.find("--rule: '30x0' in '2012,30x0' is not a message number or a range"), std::string::npos)
      << badRule.err;
}

// Sources from a compilation database: relative files resolved against their directory, a relative directory
// against the database's, absolute files as they are, each source once.
TEST_F(TwoRuns, SourcesFromACompilationDatabase) {
  std::string const root2 = root(2);
  json const database = json::array({
      {{"directory", root2}, {"file", "src/a.c"}, {"command", "cc -c src/a.c"}},
      {{"directory", root2 + "/src"}, {"file", "../src/./a.c"}, {"arguments", {"cc", "-DX", "-c", "a.c"}}},
      {{"directory", "project/lib"}, {"file", "c.c"}},
      {{"directory", "/elsewhere"}, {"file", root2 + "/src/b.c"}},
      {{"directory", root2}, {"file", "src/new.c"}, {"output", "new.o"}},
  });
  std::string const file = dir.write("run2/compile_commands.json", database.dump(2));
  std::vector<std::string> sources;
  std::string error;
  ASSERT_TRUE(zox::readCompileCommands(file, sources, error)) << error;
  EXPECT_EQ(sources, (std::vector<std::string>{root2 + "/src/a.c", root2 + "/lib/c.c", root2 + "/src/b.c",
                                               root2 + "/src/new.c"}));

  zoxtest::Run const run =
      runZox("report --format json --output-dir " + quote(out(2)) + " --msg-file " + quote(kMsgFile) +
                 " --compile-commands " + quote(file) + " --baseline " + quote(baseline("json")),
             root2);
  ASSERT_EQ(run.status, 0) << run.err;
  json const doc = json::parse(run.out);
  EXPECT_EQ(doc.at("summary").at("sources"), 4);
  EXPECT_EQ(doc.at("summary").at("loaded"), 4);
  EXPECT_EQ(counts("json", run.out), "new 3, unchanged 5, absent 3");
}

TEST(ZoxCompileCommandsTest, MalformedDatabasesNameTheEntry) {
  struct Case {
    std::string content;
    std::string message;
  };
  Case const cases[] = {
      {R"({"directory": "/p", "file": "a.c"})", "is malformed: it is not a JSON array of entries"},
      {R"("a.c")", "is malformed: it is not a JSON array of entries"},
      {R"([{"directory": "/p", "file": "a.c"}, "b.c"])", "is malformed: entry 2 is not an object"},
      {R"([{"directory": "/p", "file": "a.c"}, [1]])", "is malformed: entry 2 is not an object"},
      {R"([{"directory": "/p"}])", "is malformed: entry 1 has no \"file\""},
      {R"([{"file": "a.c"}])", "is malformed: entry 1 has no \"directory\""},
      {R"([{"directory": "/p", "file": 7}])", "is malformed: entry 1: \"file\" is not a string"},
      {R"([{"directory": ["/p"], "file": "a.c"}])", "is malformed: entry 1: \"directory\" is not a string"},
      {R"([{"directory": "/p", "file": "a.c"}, {"directory": "/p", "file": "b.c",)",
       "is malformed: not well-formed JSON (Missing a name for object member. at byte 71, in entry 2)"},
  };
  velktest::TempDir temp;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.content);
    std::string const file = temp.write("compile_commands.json", c.content);
    std::vector<std::string> sources;
    std::string error;
    EXPECT_FALSE(zox::readCompileCommands(file, sources, error));
    EXPECT_EQ(error, "the compilation database '" + file + "' " + c.message);
  }
  zoxtest::Run const run =
      runZox("report --compile-commands " + quote(temp.file("compile_commands.json")), temp.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("zox: the compilation database"), std::string::npos) << run.err;
}

TEST(ZoxFiltersTest, GlobsMatchWholeSourceRootRelativePaths) {
  struct Case {
    char const* pattern;
    char const* path;
    bool matches;
  };
  Case const cases[] = {
      {"src/a.c", "src/a.c", true},        {"src/*.c", "src/a.c", true},      {"src/*.c", "src/x/a.c", false},
      {"*.c", "src/a.c", false},           {"**/*.c", "a.c", true},           {"**/*.c", "src/x/a.c", true},
      {"src/**", "src/x/y.h", true},       {"src/**", "srcs/a.c", false},     {"src/**/a.c", "src/a.c", true},
      {"src/**/a.c", "src/x/y/a.c", true}, {"src/**/a.c", "src/xa.c", false}, {"s?c/a.c", "src/a.c", true},
      {"s?c/a.c", "s/c/a.c", false},       {"**", "/abs/path.c", true},       {"", "", true},
      {"a*b*c*d", "aXbXcXdX", false},      {"lib/c.c", "lib/c.cpp", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
    EXPECT_EQ(zox::globMatch(c.pattern, c.path), c.matches);
  }
}

TEST(ZoxFiltersTest, NormalisedPaths) {
  std::pair<char const*, char const*> const cases[] = {
      {"/p/./src//a.c", "/p/src/a.c"},
      {"/p/src/../lib/c.c", "/p/lib/c.c"},
      {"/../a", "/a"},
      {"../x/./y/..", "../x"},
      {"a/..", "."},
      {"/", "/"},
  };
  for (auto const& c : cases) EXPECT_EQ(zox::normalisePath(c.first), c.second) << c.first;
}

}  // namespace
