// Comparing runs with zox, run as a process on error files written with the library's writer: a baseline run, then
// a second run in another directory with diagnostics removed, added, moved down by inserted lines, repeated, and one
// file renamed; the states and counts in the text, JSON and SARIF forms against JSON and SARIF baselines (and those
// of the earlier format version); absent results in SARIF; filters and the gate in combination; statistics; damaged
// and foreign baselines; equal diagnostics paired by place, in the issue's scenario, by the alignment itself and in a
// generated project checked diagnostic by diagnostic (and against the SARIF Multitool); compilation databases; path
// globs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/Baseline.h"
#include "input/CompileCommands.h"
#include "model/Filters.h"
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
    for (std::string const run : {"run1", "run2"}) {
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
    for (std::string const form : {"json", "sarif"}) {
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

// What two sorted lists of states do not share: "" when they are equal.
std::string differences(std::vector<std::string> const& actual, std::vector<std::string> const& expected) {
  std::vector<std::string> extra, missing;
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::string text;
  for (std::string const& s : extra) text += "  said:     " + s + "\n";
  for (std::string const& s : missing) text += "  expected: " + s + "\n";
  return text;
}

// "new N, unchanged M, absent K" as each form states it.
std::string counts(std::string const& form, std::string const& output) {
  if (form == "text") {
    std::smatch m;
    std::regex const line(R"(Compared with the baseline: (\d+) new, (\d+) unchanged, (\d+) absent\n)");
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
  for (std::string const baselineForm : {"json", "sarif"}) {
    for (std::string const form : {"text", "json", "sarif"}) {
      SCOPED_TRACE(form + " against a " + baselineForm + " baseline");
      // SARIF lists the absent diagnostics as results only when asked.
      std::string const extra = form == "sarif" ? " --sarif-absent-results" : "";
      zoxtest::Run const run =
          report(2, "--format " + form + " --baseline " + quote(baseline(baselineForm)) + extra);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(states(form, run.out), expected);
      EXPECT_EQ(counts(form, run.out), "new 3, unchanged 5, absent 3");
      if (form == "json") { EXPECT_EQ(zoxtest::schemaViolation(run.out), ""); }
    }
  }
}

// A comparison in SARIF, made to be uploaded, holds the absent diagnostics only as counts in the run's properties:
// services that do not read baselineState would show them as open problems. --sarif-absent-results adds them as
// results of their own, with the fingerprint and group key the baseline had. Every form names them "absent".
TEST_F(TwoRuns, SarifLeavesAbsentResultsOutUnlessAsked) {
  std::vector<std::string> const current = {
      "new src/a.c:12 M5020",       "new src/a.c:40 M2012",       "new src/new.c:4 M2301",
      "unchanged lib/c.c:2 M3010",  "unchanged src/a.c:25 M3101", "unchanged src/a.c:35 M2012",
      "unchanged src/a.c:8 M2012",  "unchanged src/b.c:5 M5001"};
  json const base = json::parse(velktest::readFile(baseline("json")));
  for (std::string const baselineForm : {"json", "sarif"}) {
    SCOPED_TRACE(baselineForm);
    std::string const compare = "--format sarif --baseline " + quote(baseline(baselineForm));
    zoxtest::Run const plain = report(2, compare);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(states("sarif", plain.out), current);
    EXPECT_EQ(plain.out.find("\"absent\""), plain.out.rfind("\"absent\""));  // only the count
    EXPECT_EQ(counts("sarif", plain.out), "new 3, unchanged 5, absent 3");

    zoxtest::Run const asked = report(2, compare + " --sarif-absent-results");
    ASSERT_EQ(asked.status, 0) << asked.err;
    json const results = json::parse(asked.out).at("runs")[0].at("results");
    ASSERT_EQ(results.size(), 11u);
    for (json const& r : results) {
      if (r.at("baselineState") != "absent") continue;
      // The absent result carries what the baseline recorded for it.
      bool found = false;
      for (json const& f : base.at("files")) {
        for (json const& d : f.at("diagnostics")) {
          if (d.at("fingerprint") != r.at("partialFingerprints").at("zoxDiagnostic/v2")) continue;
          found = true;
          EXPECT_EQ(r.at("properties").at("groupKey"), d.at("groupKey"));
          EXPECT_EQ(r.at("ruleId"), d.at("ruleId"));
        }
      }
      EXPECT_TRUE(found) << r.dump();
    }
  }
  zoxtest::Run const text = report(2, "--baseline " + quote(baseline("sarif")));
  EXPECT_NE(text.out.find("Compared with the baseline: 3 new, 5 unchanged, 3 absent\n"), std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("fixed"), std::string::npos);
  zoxtest::Run const help = zoxtest::runZox("report --help", dir.path());
  EXPECT_EQ(help.out.find("fixed"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--sarif-absent-results"), std::string::npos) << help.out;
}

// A baseline of format version 2 (JSON) or with "zoxDiagnostic/v1" fingerprints (SARIF), as earlier versions wrote
// them, is still read, and matched as they matched it: by the fingerprints it holds. These runs have no sources, so
// today's fingerprints are those of the earlier rule, and the earlier reports are made from today's.
TEST_F(TwoRuns, BaselinesOfTheEarlierVersionAreMatchedByTheirFingerprints) {
  json v2 = json::parse(velktest::readFile(baseline("json")));
  v2["formatVersion"] = 2;
  for (json& f : v2.at("files")) {
    for (json& d : f.at("diagnostics")) d.erase("groupKey");
  }
  json v1 = json::parse(velktest::readFile(baseline("sarif")));
  for (json& r : v1.at("runs")[0].at("results")) {
    r["partialFingerprints"] = {{"zoxDiagnostic/v1", r.at("partialFingerprints").at("zoxDiagnostic/v2")}};
    r.erase("properties");
  }
  std::vector<std::string> const expected = {
      "absent src/a.c:10 M2012",   "absent src/b.c:8 M6001",     "absent src/old.c:4 M2301",
      "new src/a.c:12 M5020",      "new src/a.c:40 M2012",       "new src/new.c:4 M2301",
      "unchanged lib/c.c:2 M3010", "unchanged src/a.c:25 M3101", "unchanged src/a.c:35 M2012",
      "unchanged src/a.c:8 M2012", "unchanged src/b.c:5 M5001"};
  for (auto const& earlier : {std::make_pair("v2.json", v2), std::make_pair("v1.sarif", v1)}) {
    SCOPED_TRACE(earlier.first);
    std::string const file = dir.write(earlier.first, earlier.second.dump());
    zoxtest::Run const run = report(2, "--format json --baseline " + quote(file));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(states("json", run.out), expected);
    EXPECT_EQ(zoxtest::schemaViolation(run.out), "");
    // The absent ones keep the fingerprints they had, without group keys.
    json const compared = json::parse(run.out);
    for (json const& d : compared.at("absent")) EXPECT_EQ(d.count("groupKey"), 0u) << d.dump();
    zoxtest::Run const sarif = report(2, "--format sarif --sarif-absent-results --baseline " + quote(file));
    ASSERT_EQ(sarif.status, 0) << sarif.err;
    json const log = json::parse(sarif.out);
    for (json const& r : log.at("runs")[0].at("results")) {
      char const* const key = r.at("baselineState") == "absent" ? "zoxDiagnostic/v1" : "zoxDiagnostic/v2";
      EXPECT_EQ(r.at("partialFingerprints").count(key), 1u) << r.dump();
    }
  }
}

TEST_F(TwoRuns, NewOnlyShowsTheNewOnesAndKeepsTheCounts) {
  std::vector<std::string> const expected = {"new src/a.c:12 M5020", "new src/a.c:40 M2012", "new src/new.c:4 M2301"};
  for (std::string const form : {"text", "json", "sarif"}) {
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
  for (std::string const form : {"json", "sarif"}) {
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
    for (std::string const form : {"text", "json", "sarif"}) {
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
// every form, with hostile parameter texts, sources whose line texts the fingerprints hash, a baseline, filters,
// statistics and the gate, with an error file that cannot be loaded and with an output that cannot be written. The
// second run gains more files than wait between the threads, one of them with more records than the queue takes
// beside others.
TEST_F(TwoRuns, OneAndTwoThreadsGiveTheSameReport) {
  dir.write("run2/project/gen/.keep", "");
  std::string generated;
  for (int i = 0; i < 24; ++i) {
    std::string const source = "gen/f" + std::to_string(i) + ".c";
    // Texts that are not UTF-8, hold control characters and markup go through both threads' writers alike.
    std::string const hostile = i % 5 == 0 ? std::string("<b>&\x01\n\xff\xc3\x28\"'</b>") : std::string("i");
    zoxtest::writeErrorFile(root(2), out(2), source,
                            {{9, 2012, {"x"}}, {2, 3101, {"m", "S"}}, {4, 2012, {"x"}}, {4, 5020, {"a", hostile}}});
    // Most have their sources, whose lines the fingerprints read on the querying thread; some lines repeat.
    if (i % 4 != 3) dir.write("run2/project/" + source, "int a;\nint b;\nint a;\n  int a;\n\n\nint c;\n\nint a;\n");
    generated += " " + source;
  }
  std::vector<zoxtest::Diagnostic> many;
  std::string bigSource;
  for (int line = 1; line <= 5000; ++line) {
    many.push_back({line, line % 2 ? 5001 : 6001, {"p" + std::to_string(line % 5)}});
    bigSource += "int v" + std::to_string(line % 300) + ";\n";
  }
  zoxtest::writeErrorFile(root(2), out(2), "gen/big.c", many);
  dir.write("run2/project/gen/big.c", bigSource);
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
  std::string noGroupKey = report1;
  noGroupKey.replace(noGroupKey.find("\"groupKey\""), 10, "\"groupKex\"");
  std::string mixedVersions = sarif1;
  mixedVersions.replace(mixedVersions.rfind("zoxDiagnostic/v2"), 16, "zoxDiagnostic/v1");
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
      {"no group key", noGroupKey, "is not a report of zox: diagnostic 1 has no group key"},
      {"mixed versions", mixedVersions, "has a fingerprint of another version than diagnostic 1"},
      {"future version", R"({"formatVersion": 4, "tool": {"name": "zox"}, "files": []})",
       "has format version 4; zox reads versions 2 and 3"},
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

// Equal diagnostics (same path, rule and parameters) are paired by place. src/a.c has 60 lines of their own texts
// and 2012 'x' on lines 20, 48 and 58; each case changes the source and the diagnostics of a second run. Every form
// and either baseline form must name the same lines, with the source below the source root and without it (then
// only the lines are known: a diagnostic removed here and an equal one added elsewhere cannot be told from a moved
// one, and the counts decide). Survivors keep their fingerprints when the source can be read.
class EqualDiagnostics : public ::testing::Test {
 protected:
  static std::vector<std::string> original() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 60; ++k) lines.push_back("int v" + std::to_string(k) + " = f(" + std::to_string(k) + ");");
    return lines;
  }

  // Writes run 1 or 2: the error file with 2012 'x' on the given lines and, withSource, src/a.c.
  void write(int run, std::vector<std::string> const& lines, std::vector<int> const& diagnosticLines,
             bool withSource) const {
    std::string const root = this->root(run);
    dir.write("run" + std::to_string(run) + "/out/.keep", "");
    std::remove((root + "/src/a.c").c_str());
    dir.write("run" + std::to_string(run) + "/project/src/.keep", "");
    if (withSource) {
      std::string text;
      for (std::string const& line : lines) text += line + "\n";
      dir.write("run" + std::to_string(run) + "/project/src/a.c", text);
    }
    std::vector<zoxtest::Diagnostic> diagnostics;
    for (int line : diagnosticLines) diagnostics.push_back({line, 2012, {"x"}});
    zoxtest::writeErrorFile(root, out(run), "src/a.c", diagnostics);
  }

  std::string root(int run) const { return dir.path() + "/run" + std::to_string(run) + "/project"; }
  std::string out(int run) const { return dir.path() + "/run" + std::to_string(run) + "/out"; }

  zoxtest::Run report(int run, std::string const& extra) const {
    return runZox(
        "report --output-dir " + quote(out(run)) + " --msg-file " + quote(kMsgFile) + " " + extra + " src/a.c",
        root(run));
  }

  velktest::TempDir dir;
};

TEST_F(EqualDiagnostics, ArePairedByPlace) {
  using Lines = std::vector<std::string>;
  struct Case {
    char const* name;
    std::function<void(Lines&)> edit;
    std::vector<int> lines;  // of the diagnostics in the second run
    std::vector<std::string> expected;
    std::vector<std::string> withoutSource;  // when it differs from expected
    bool fingerprintsKept;  // every unchanged diagnostic has its fingerprint of the baseline (with the source)
  };
  Case const cases[] = {
      {"the first one's line deleted",
       [](Lines& l) { l.erase(l.begin() + 19); },
       {47, 57},
       {"absent src/a.c:20 M2012", "unchanged src/a.c:47 M2012", "unchanged src/a.c:57 M2012"},
       {},
       true},
      {"the first one's code deleted, its line left blank",
       [](Lines& l) { l[19] = ""; },
       {48, 58},
       {"absent src/a.c:20 M2012", "unchanged src/a.c:48 M2012", "unchanged src/a.c:58 M2012"},
       {},
       true},
      {"one more inserted at line 30",
       [](Lines& l) { l.insert(l.begin() + 29, "int extra = f(0);"); },
       {20, 30, 49, 59},
       {"new src/a.c:30 M2012", "unchanged src/a.c:20 M2012", "unchanged src/a.c:49 M2012",
        "unchanged src/a.c:59 M2012"},
       {},
       true},
      {"lines inserted above all, the first one's line edited",
       [](Lines& l) {
         l[19] = "int v20 = f(20) + 1;";
         l.insert(l.begin(), 5, "// added");
       },
       {25, 53, 63},
       {"unchanged src/a.c:25 M2012", "unchanged src/a.c:53 M2012", "unchanged src/a.c:63 M2012"},
       {},
       false},
      {"the first one removed, another added further down",
       [](Lines& l) {
         l.erase(l.begin() + 19);
         l.insert(l.begin() + 39, "int extra = f(0);");
       },
       {40, 48, 58},
       {"absent src/a.c:20 M2012", "new src/a.c:40 M2012", "unchanged src/a.c:48 M2012", "unchanged src/a.c:58 M2012"},
       {"unchanged src/a.c:40 M2012", "unchanged src/a.c:48 M2012", "unchanged src/a.c:58 M2012"},
       true},
  };
  for (bool const withSource : {true, false}) {
    write(1, original(), {20, 48, 58}, withSource);
    for (std::string const form : {"json", "sarif"}) {
      zoxtest::Run const base = report(1, "--format " + form);
      ASSERT_EQ(base.status, 0) << base.err;
      dir.write("base." + form, base.out);
    }
    std::set<std::string> baseFingerprints;
    json const baseReport = json::parse(velktest::readFile(dir.file("base.json")));
    for (json const& d : baseReport.at("files")[0].at("diagnostics"))
      baseFingerprints.insert(d.at("fingerprint").get<std::string>());
    for (Case const& c : cases) {
      Lines lines = original();
      c.edit(lines);
      write(2, lines, c.lines, withSource);
      std::vector<std::string> const& expected = withSource || c.withoutSource.empty() ? c.expected : c.withoutSource;
      for (std::string const baselineForm : {"json", "sarif"}) {
        for (std::string const form : {"text", "json", "sarif"}) {
          SCOPED_TRACE(std::string(c.name) + (withSource ? ", with the source: " : ", without the source: ") + form +
                       " against " + baselineForm);
          zoxtest::Run const run = report(
              2, "--format " + form + " --sarif-absent-results --baseline " + quote(dir.file("base." + baselineForm)));
          ASSERT_EQ(run.status, 0) << run.err;
          EXPECT_EQ(states(form, run.out), expected);
          if (form != "json" || !withSource || !c.fingerprintsKept) continue;
          json const current = json::parse(run.out);
          for (json const& d : current.at("files")[0].at("diagnostics")) {
            if (d.at("baselineState") == "unchanged") { EXPECT_EQ(baseFingerprints.count(d.at("fingerprint")), 1u); }
          }
        }
      }
      // The gate of --new-only blames only the new ones.
      zoxtest::Run const gate = report(2, "--new-only --fail-on-level 1 --baseline " + quote(dir.file("base.sarif")));
      bool const anyNew = std::any_of(expected.begin(), expected.end(),
                                      [](std::string const& s) { return s.compare(0, 4, "new ") == 0; });
      EXPECT_EQ(gate.status, anyNew ? 1 : 0) << c.name << "\n" << gate.out << gate.err;
    }
  }
}

TEST(ZoxAlignTest, PairsInOrderMovingLinesLeast) {
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    char const* name;
    std::vector<int> before;
    std::vector<int> after;
    Pairs pairs;
  };
  Case const cases[] = {
      {"as many on each side", {20, 48, 58}, {3, 4, 90}, {{0, 0}, {1, 1}, {2, 2}}},
      {"the first removed", {20, 48, 58}, {47, 57}, {{1, 0}, {2, 1}}},
      {"the first removed with the lines up to the second", {20, 48, 58}, {23, 33}, {{1, 0}, {2, 1}}},
      {"the last removed", {20, 48, 58}, {20, 48}, {{0, 0}, {1, 1}}},
      {"one inserted between", {20, 48, 58}, {20, 30, 49, 59}, {{0, 0}, {1, 2}, {2, 3}}},
      {"one inserted above, lines moved by ten", {20, 48, 58}, {5, 30, 58, 68}, {{0, 1}, {1, 2}, {2, 3}}},
      {"one inserted below", {20, 48}, {20, 48, 70}, {{0, 0}, {1, 1}}},
      {"equal lines", {7, 7, 7}, {7, 7}, {{0, 0}, {1, 1}}},
      {"nothing before", {}, {1, 2}, {}},
      {"nothing after", {1, 2}, {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zox::alignByPlace(c.before, c.after), c.pairs);
  }
  // A group too large for the alignment is paired in order.
  std::vector<int> many(3000), more(3000 + 2000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int>(i);
  for (std::size_t i = 0; i < more.size(); ++i) more[i] = static_cast<int>(i);
  Pairs const inOrder = zox::alignByPlace(many, more);
  ASSERT_EQ(inOrder.size(), many.size());
  EXPECT_EQ(inOrder.back(), std::make_pair(many.size() - 1, many.size() - 1));
}

// A generated project analysed twice: five files of 120 lines, each line a text of its own, with diagnostics of three
// groups of equal ones (2012 'x', 3101 'm' 'S', 5001 'p') and single ones (6001). The second run deletes lines (with
// and without diagnostics), inserts lines above all and between (some with new diagnostics of the groups), removes
// diagnostics from lines that stay and adds equal ones to lines that had none. Each diagnostic's state is known from
// how the runs were made: one on a line that stayed and kept it is unchanged, every other one of the second run is
// new, every other one of the first run absent. zox must say exactly that, diagnostic by diagnostic, in every form,
// with one thread or two. The SARIF Multitool's forward matching of the same two SARIF reports says the same, but
// where a diagnostic has the line and rule of another one in the other run: the Multitool pairs those two first.
TEST(ZoxGeneratedProjectTest, EveryStateIsWhatTheEditsMade) {
  struct Line {
    int id;
    int kind;  // -1: no diagnostic; 0, 1, 2: a member of a group; 3: a single one
  };
  struct Kind {
    int number;
    std::vector<std::string> parameters;
  };
  auto const kindOf = [](int kind, int id) {
    switch (kind) {
      case 0:
        return Kind{2012, {"x"}};
      case 1:
        return Kind{3101, {"m", "S"}};
      case 2:
        return Kind{5001, {"p"}};
      default:
        return Kind{6001, {"u" + std::to_string(id)}};
    }
  };
  std::uint32_t seed = 2024;
  auto const random = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  int const files = 5;
  int nextId = 1000;
  std::vector<std::vector<Line>> runs[2];
  for (int f = 0; f < files; ++f) {
    std::vector<Line> first;
    for (int id = 0; id < 120; ++id) first.push_back({id, random(5) == 0 ? random(4) : -1});
    std::vector<Line> second = first;
    // Diagnostics removed from lines that stay, equal ones added to lines that had none.
    for (int n = 0; n < 2; ++n) {
      int at = random(120);
      while (second[static_cast<std::size_t>(at)].kind < 0) at = (at + 1) % 120;
      second[static_cast<std::size_t>(at)].kind = -1;
      at = random(120);
      while (second[static_cast<std::size_t>(at)].kind >= 0) at = (at + 1) % 120;
      second[static_cast<std::size_t>(at)].kind = random(3);
    }
    // Lines deleted, with their diagnostics; lines inserted above all and between, half of them with a diagnostic
    // of a group. An inserted line never takes the place of a deleted one: that would be an edit of the line, which
    // two runs cannot tell from a line deleted and one inserted.
    std::vector<char> deleted(second.size(), 0);
    for (int n = 0; n < 5; ++n) deleted[static_cast<std::size_t>(random(120))] = 1;
    std::vector<std::vector<Line>> insertedBefore(second.size() + 1);
    for (int n = 0; n < 5; ++n) {
      std::size_t at = n == 0 ? 0 : static_cast<std::size_t>(random(121));
      while ((at < 120 && deleted[at]) || (at > 0 && deleted[at - 1])) at = (at + 1) % 121;
      insertedBefore[at].push_back({nextId++, random(2) ? random(3) : -1});
    }
    std::vector<Line> edited;
    for (std::size_t i = 0; i <= second.size(); ++i) {
      edited.insert(edited.end(), insertedBefore[i].begin(), insertedBefore[i].end());
      if (i < second.size() && !deleted[i]) edited.push_back(second[i]);
    }
    second = edited;
    runs[0].push_back(first);
    runs[1].push_back(second);
  }

  velktest::TempDir dir;
  auto const root = [&dir](int run) { return dir.path() + "/run" + std::to_string(run) + "/project"; };
  auto const out = [&dir](int run) { return dir.path() + "/run" + std::to_string(run) + "/out"; };
  std::string sources;
  for (int run = 0; run < 2; ++run) {
    dir.write("run" + std::to_string(run) + "/out/.keep", "");
    for (int f = 0; f < files; ++f) {
      std::string const source = "src/g" + std::to_string(f) + ".c";
      if (run == 0) sources += " " + source;
      std::string text;
      std::vector<zoxtest::Diagnostic> diagnostics;
      std::vector<Line> const& lines = runs[run][static_cast<std::size_t>(f)];
      for (std::size_t i = 0; i < lines.size(); ++i) {
        text += "int g" + std::to_string(f) + "_" + std::to_string(lines[i].id) + " = " +
                std::to_string(lines[i].id % 7) + ";\n";
        if (lines[i].kind < 0) continue;
        Kind const kind = kindOf(lines[i].kind, lines[i].id);
        diagnostics.push_back({static_cast<int>(i + 1), kind.number, kind.parameters});
      }
      dir.write("run" + std::to_string(run) + "/project/" + source, text);
      zoxtest::writeErrorFile(root(run), out(run), source, diagnostics);
    }
  }
  // What the edits made. Places are "PATH:LINE RULE"; the SARIF Multitool pairs a result with one of the same rule
  // on the same line before it looks at fingerprints, so it is compared only on the diagnostics that do not share
  // their place in one run with another diagnostic in the other run (nor were paired with such one).
  std::vector<std::string> expected;
  std::set<std::string> sharedPlaces[2];  // of each run
  for (int f = 0; f < files; ++f) {
    std::string const path = "src/g" + std::to_string(f) + ".c";
    std::map<std::pair<int, int>, int> lines[2];           // (id, kind) -> line, per run
    std::map<std::string, std::pair<int, int>> places[2];  // place -> (id, kind), per run
    for (int run = 0; run < 2; ++run) {
      std::vector<Line> const& list = runs[run][static_cast<std::size_t>(f)];
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind < 0) continue;
        std::pair<int, int> const identity(list[i].id, list[i].kind);
        lines[run][identity] = static_cast<int>(i + 1);
        places[run][path + ":" + std::to_string(i + 1) + " " + rule(kindOf(list[i].kind, list[i].id).number)] =
            identity;
      }
    }
    for (int run = 0; run < 2; ++run) {
      for (auto const& place : places[run]) {
        auto const other = places[1 - run].find(place.first);
        if (other == places[1 - run].end() || other->second == place.second) continue;
        // Both diagnostics and the places their identities have in the other run.
        for (auto const& identity : {place.second, other->second}) {
          for (int r = 0; r < 2; ++r) {
            auto const line = lines[r].find(identity);
            if (line == lines[r].end()) continue;
            for (auto const& p : places[r]) {
              if (p.second == identity) sharedPlaces[r].insert(p.first);
            }
          }
        }
      }
    }
    for (auto const& place : places[1]) {
      bool const kept = lines[0].count(place.second) > 0;
      expected.push_back(std::string(kept ? "unchanged " : "new ") + place.first);
    }
    for (auto const& place : places[0]) {
      if (!lines[1].count(place.second)) expected.push_back("absent " + place.first);
    }
  }
  // The states of the diagnostics whose places no other diagnostic shares.
  auto const unshared = [&sharedPlaces](std::vector<std::string> const& states) {
    std::vector<std::string> kept;
    for (std::string const& state : states) {
      std::size_t const space = state.find(' ');
      int const run = state.compare(0, space, "absent") == 0 ? 0 : 1;
      if (!sharedPlaces[run].count(state.substr(space + 1))) kept.push_back(state);
    }
    return kept;
  };
  std::sort(expected.begin(), expected.end());
  auto const count = [&expected](char const* state) {
    return std::count_if(expected.begin(), expected.end(),
                         [state](std::string const& s) { return s.compare(0, std::strlen(state), state) == 0; });
  };
  ASSERT_GT(count("absent "), 10);
  ASSERT_GT(count("new "), 10);
  ASSERT_GT(count("unchanged "), 60);

  auto const report = [&](int run, std::string const& extra) {
    return runZox("report --output-dir " + quote(out(run)) + " --msg-file " + quote(kMsgFile) + " " + extra + sources,
                  root(run));
  };
  zoxtest::Run const base = report(0, "--format sarif");
  ASSERT_EQ(base.status, 0) << base.err;
  std::string const baseFile = dir.write("base.sarif", base.out);
  for (std::string const form : {"text", "json", "sarif"}) {
    SCOPED_TRACE(form);
    std::string const arguments = "--format " + form + " --sarif-absent-results --baseline " + quote(baseFile);
    zoxtest::Run const run = report(1, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(differences(states(form, run.out), expected), "");
    zoxtest::Run const twoThreads = report(1, "--jobs 2 " + arguments);
    EXPECT_TRUE(twoThreads.out == run.out) << "one and two threads differ";
  }

  std::string const tool = zoxtest::findMultitool();
  if (tool.empty()) GTEST_SKIP() << "SARIF Multitool not installed (scripts/test.sh installs it)";
  zoxtest::Run const current = report(1, "--format sarif");
  ASSERT_EQ(current.status, 0) << current.err;
  std::string const currentFile = dir.write("current.sarif", current.out);
  std::string const matched = dir.file("matched.sarif");
  zoxtest::Run const forward =
      velktest::runCommand(quote(tool) + " match-results-forward " + quote(currentFile) + " -r " + quote(baseFile) +
                           " -o " + quote(matched) + " --log ForceOverwrite 2>&1");
  ASSERT_EQ(forward.status, 0) << forward.out;
  std::vector<std::string> multitool;
  json const matchedLog = json::parse(velktest::readFile(matched));
  for (json const& r : matchedLog.at("runs")[0].at("results")) {
    std::string state = r.at("baselineState");
    if (state == "updated") state = "unchanged";  // matched, with a property other than the fingerprint changed
    json const& where = r.at("locations")[0].at("physicalLocation");
    multitool.push_back(state + " " + where.at("artifactLocation").at("uri").get<std::string>() + ":" +
                        std::to_string(where.at("region").at("startLine").get<int>()) + " " +
                        r.at("ruleId").get<std::string>());
  }
  std::sort(multitool.begin(), multitool.end());
  EXPECT_EQ(differences(unshared(multitool), unshared(expected)), "");
  EXPECT_GT(unshared(expected).size(), expected.size() * 3 / 4);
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
