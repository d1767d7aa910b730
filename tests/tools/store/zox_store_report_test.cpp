// zox store and zox report --db, run as processes on both engines: the bundled example stored as runs, a report
// compared with a stored run exactly as with a baseline file in every form, the stored diagnostics byte for byte
// (hostile parameter bytes included), error files that did not load kept with the run, and refusals that store and
// write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "store/RunReference.h"
#include "tools/ZoxTestSupport.h"

namespace storetest {
namespace {

using Json = nlohmann::json;

// The example project is the working directory of every zox run on it, so --source-root . and the
// relative source paths resolve inside it.
std::string const kProject = std::string(VELK_SOURCE_DIR) + "/examples/project";
std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";
// Appended last to every command built by onExample, so options given through its extra argument
// always come before them.
std::string const kSources = "src/main.cpp src/shapes.cpp src/legacy.c";

// Each test runs once per engine, with a database of its own made in SetUp, so stored runs never
// leak between tests or engines.
class ZoxStoreReportTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    m_database = std::make_unique<TestDatabase>(GetParam());
    // When the engine's database cannot be had, the test is skipped rather than failed.
    if (!m_database->available()) GTEST_SKIP() << "no PostgreSQL server is installed";
  }

  // Shell-quoted, because every spec ends up in a command line run by the shell.
  std::string db() const { return zoxtest::quote(m_database->db()); }

  // zox SUBCOMMAND on the example project with its message file and error files; extra before the sources.
  zoxtest::Run onExample(std::string const& subcommand, std::string const& extra) const {
    // extra sits between the fixed options and the sources, so --exclude and similar options reach
    // the run; the process starts in kProject.
    return zoxtest::runZox(subcommand + " --source-root . --output-dir " + zoxtest::quote(VELK_EXAMPLE_OUT) +
                               " --msg-file " + zoxtest::quote(kMsgFile) + " " + extra + " " + kSources,
                           kProject);
  }

  // Opened directly by some tests to read back what the zox process stored, bypassing the command
  // line.
  std::unique_ptr<TestDatabase> m_database;
};

TEST_P(ZoxStoreReportTest, AReportComparesWithAStoredRunExactlyAsWithABaselineFile) {
  // The accepted state: the example without src/shapes.cpp, stored and written as a baseline file.
  zoxtest::Run first = onExample("store --db " + db() + " --run main --tag c1", "--exclude src/shapes.cpp");
  // Later steps need run 1 in the store, so a failure here stops the test.
  ASSERT_EQ(first.status, 0) << first.err;
  // rfind with position 0 tests that the output starts with this prefix; what follows the tag is
  // not checked.
  EXPECT_EQ(first.out.rfind("Stored run 1 (main, tag c1, ", 0), 0u) << first.out;
  // The counts add up: 8 active, 1 by comment, 1 by baseline and 1 hidden make 11.
  EXPECT_NE(first.out.find("11 diagnostics (8 active, 1 suppressed by comment, 1 suppressed by baseline, 1 hidden), "
                           "first of its series\n"),
            std::string::npos)
      << first.out;
  velktest::TempDir dir;
  std::string const baselineFile = dir.file("baseline.json");
  // Written from the same state as run 1, with src/shapes.cpp excluded, so the file and the stored
  // run describe one accepted state.
  ASSERT_EQ(
      onExample("report --format json --output " + zoxtest::quote(baselineFile), "--exclude src/shapes.cpp").status, 0);
  // The full example: src/shapes.cpp adds 2 diagnostics, so 13 in all, compared automatically with
  // run 1 as the previous run of series main.
  zoxtest::Run second = onExample("store --db " + db() + " --run main --tag c2", "");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("13 diagnostics (10 active, 1 suppressed by comment, 1 suppressed by baseline, 1 hidden), "
                            "2 new and 0 fixed against run 1\n"),
            std::string::npos)
      << second.out;

  struct Case {
    std::string options;
    int status;
  };
  // Each option set with the exit status it must give; only the new-only gate at level 7 fails,
  // because the two new src/shapes.cpp diagnostics include errors of level 7.
  Case const cases[] = {{"", 0},
                        {"--format json", 0},
                        {"--format sarif --sarif-absent-results", 0},
                        {"--format html", 0},
                        {"--new-only --fail-on-level 7", 1},
                        {"--new-only --format json --stats", 0},
                        {"--fail-on-level 10", 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.options);
    // The same stored run reached two ways: by series and tag, and by its id.
    for (std::string const reference : {"run:main@c1", "run:1"}) {
      zoxtest::Run fromFile = onExample("report --baseline " + zoxtest::quote(baselineFile) + " " + c.options, "");
      zoxtest::Run fromStore = onExample("report --db " + db() + " --baseline " + reference + " " + c.options, "");
      EXPECT_EQ(fromFile.status, c.status) << fromFile.err;
      EXPECT_EQ(fromStore.status, c.status) << fromStore.err;
      // Standard error must match exactly too, not just the status.
      EXPECT_EQ(fromStore.err, fromFile.err);
      // The forms name what was compared with: the file, or the stored run.
      std::string expected = fromFile.out;
      // Every occurrence of the file path becomes run:1, since the store form names the run by id
      // whichever reference was given; the search resumes at the replaced spot and the replacement
      // cannot contain the path, so the loop ends.
      for (std::size_t at = expected.find(baselineFile); at != std::string::npos;
           at = expected.find(baselineFile, at)) {
        expected.replace(at, baselineFile.size(), "run:1");
      }
      EXPECT_EQ(fromStore.out, expected);
    }
  }

  // With the later run as the baseline, the change adds nothing.
  zoxtest::Run latest = onExample("report --db " + db() + " --baseline run:main --new-only --fail-on-level 1", "");
  EXPECT_EQ(latest.status, 0) << latest.out;
  EXPECT_NE(latest.out.find("Compared with the baseline: 0 new, 13 unchanged, 0 absent\n"), std::string::npos);
}

TEST_P(ZoxStoreReportTest, ADiagnosticTriagedFalsePositiveIsSuppressedByReviewInEveryFormAndLeftOutOfTheGate) {
  // The two errors of level 7 in src/shapes.cpp: one triaged false-positive, then the gate sees the other only.
  Json const report = Json::parse(onExample("report --format json", "").out);
  std::string fingerprint;
  for (Json const& file : report["files"]) {
    for (Json const& d : file["diagnostics"]) {
      // If several M6001 records exist, the last one seen wins.
      if (d["ruleId"] == "M6001") fingerprint = d["fingerprint"];
    }
  }
  ASSERT_FALSE(fingerprint.empty());
  // Triage writes to the store only, keyed by fingerprint; the single quotes keep the reason as
  // one argument.
  ASSERT_EQ(zoxtest::runZox("triage --db " + db() + " " + fingerprint +
                                " --status false-positive --reason 'whole > 0 here' --author ana",
                            kProject)
                .status,
            0);
  // --show-suppressed makes the reviewed diagnostic print with its marker instead of being left
  // out.
  zoxtest::Run text = onExample("report --db " + db() + " --show-suppressed --fail-on-level 7", "");
  EXPECT_EQ(text.status, 1) << text.err;  // src/shapes.cpp:15 and src/main.cpp:25 remain
  EXPECT_NE(text.out.find("'whole' is 0 on this path. [error 6001] [suppressed by review]\n"), std::string::npos);
  EXPECT_NE(text.out.find("1 hidden, 1 suppressed by review), 1 syntax error\n"), std::string::npos) << text.out;
  // Without --show-suppressed the reviewed diagnostic does not appear in the text form at all.
  EXPECT_EQ(onExample("report --db " + db(), "").out.find("[error 6001]"), std::string::npos);

  Json const json = Json::parse(onExample("report --format json --db " + db(), "").out);
  EXPECT_EQ(json["summary"]["suppressedByReview"], 1);
  // The full example has 10 active diagnostics; the reviewed one leaves 9.
  EXPECT_EQ(json["summary"]["active"], 9);
  // An empty string means the JSON form still validates against its schema with the review fields
  // added.
  EXPECT_EQ(zoxtest::schemaViolation(onExample("report --format json --db " + db(), "").out), "");
  Json const sarif = Json::parse(onExample("report --format sarif --db " + db(), "").out);
  int reviewed = 0;
  for (Json const& result : sarif["runs"][0]["results"]) {
    // SARIF results are matched to the triaged diagnostic through their partial fingerprint.
    if (result["partialFingerprints"]["zoxDiagnostic/v2"] != fingerprint) continue;
    ++reviewed;
    // A review is reported as an external suppression, carrying the reason and author given to
    // triage.
    EXPECT_EQ(result["suppressions"][0]["kind"], "external");
    EXPECT_EQ(result["suppressions"][0]["justification"], "whole > 0 here");
    EXPECT_EQ(result["suppressions"][0]["properties"]["author"], "ana");
  }
  // Exactly one SARIF result carries the review, so it is neither duplicated nor lost.
  EXPECT_EQ(reviewed, 1);
  for (Json const& file : json["files"]) {
    for (Json const& d : file["diagnostics"]) {
      if (d["fingerprint"] != fingerprint) continue;
      EXPECT_EQ(d["suppression"], Json::parse(R"(["suppressed-by-review"])"));
      // A reviewed diagnostic carries no flags, only its suppression and the review status.
      EXPECT_EQ(d["flags"], 0);
      EXPECT_EQ(d["review"]["status"], "false-positive");
    }
  }
  std::string const html = onExample("report --format html --db " + db(), "").out;
  EXPECT_NE(html.find("suppressed by review"), std::string::npos);
}

TEST_P(ZoxStoreReportTest, EveryDiagnosticIsStoredAsTheJsonFormHoldsIt) {
  // A project of its own with parameter bytes that are not UTF-8, controls and markup.
  velktest::TempDir dir;
  std::string const root = dir.path() + "/project";
  std::string const out = dir.path() + "/out";
  // Two source lines, so every diagnostic below falls on a real line.
  dir.write("project/src/a.c", "int a;\nint b;\n");
  // zox needs the output directory to exist even before error files are written into it.
  dir.write("out/.keep", "");
  // An invalid UTF-8 byte, a control byte, markup and both quote characters in one parameter.
  std::string const hostile = "x\xff\x01<b>'\"y";
  zoxtest::writeErrorFile(root, out, "src/a.c", {{1, 2012, {hostile}}, {2, 2012, {"plain"}}, {2, 5001, {"p"}}});
  // src/missing.c has no error file, so it must be kept with the run as a failure.
  std::string const common = " --source-root . --output-dir " + zoxtest::quote(out) + " --msg-file " +
                             zoxtest::quote(kMsgFile) + " src/a.c src/missing.c";
  zoxtest::Run stored =
      zoxtest::runZox("store --db " + db() + " --run 'it'\\''s \"main\"; --' --tag v1" + common, root);
  // Exit status 3 means the run was stored even though one error file did not load.
  EXPECT_EQ(stored.status, 3) << stored.err;  // stored, with the error file that did not load
  EXPECT_NE(stored.err.find("missing.c"), std::string::npos) << stored.err;
  EXPECT_NE(stored.out.find("3 diagnostics (3 active, "), std::string::npos) << stored.out;
  EXPECT_NE(stored.out.find(", 1 error files not loaded\n"), std::string::npos) << stored.out;
  zoxtest::Run json = zoxtest::runZox("report --format json" + common, root);
  Json const report = Json::parse(json.out);

  auto store = m_database->open();
  // The reference must resolve with the name exactly as stored, special characters included.
  zox::store::StoredRun const run = store->resolve("run:it's \"main\"; --@v1");
  EXPECT_EQ(run.counts.failures, 1);
  ASSERT_EQ(store->failures(run.id).size(), 1u);
  EXPECT_EQ(store->failures(run.id)[0].source, "src/missing.c");
  // JSON records flattened in report order, to compare position by position with the stored order.
  std::vector<Json> records;
  for (Json const& file : report["files"]) {
    for (Json const& record : file["diagnostics"]) records.push_back(record);
  }
  std::size_t i = 0;
  // Visits stored diagnostics in order; returning false stops the walk, which guards the index
  // when the store holds more than the JSON form.
  store->forEachDiagnostic(run.id, [&](zox::store::Diagnostic const& d) {
    SCOPED_TRACE(i);
    if (i >= records.size()) return false;
    Json const& r = records[i++];
    EXPECT_EQ(d.fingerprint, r["fingerprint"]);
    EXPECT_EQ(d.path, r["fileName"]);
    EXPECT_EQ(d.line, r["line"]);
    EXPECT_EQ(d.column, r["column"]);
    EXPECT_EQ(d.ruleId, r["ruleId"]);
    EXPECT_EQ(d.level, r["level"]);
    // Stored as JSON text, so it is parsed before comparison.
    EXPECT_EQ(Json::parse(d.subDiagnostics), r["subDiagnostics"]);
    return true;
  });
  // Equal counts: the store holds neither fewer nor more diagnostics than the JSON form.
  EXPECT_EQ(i, records.size());
  // Parameters and messages byte for byte, as the error file has them (the JSON form replaces what is not UTF-8).
  std::vector<std::string> parameters;
  store->forEachDiagnostic(run.id, [&](zox::store::Diagnostic const& d) {
    // at(0) throws if a stored diagnostic lost its parameters, failing the test instead of reading
    // past the end.
    parameters.push_back(d.parameters.at(0));
    if (d.parameters.at(0) == hostile) { EXPECT_NE(d.message.find(hostile), std::string::npos); }
    return true;
  });
  // Stored parameters keep both the bytes and the order of the error file.
  EXPECT_EQ(parameters, (std::vector<std::string>{hostile, "plain", "p"}));
}

TEST_P(ZoxStoreReportTest, EightConcurrentStoresAllLandWholeAndInOrder) {
  // Eight CI jobs at once: four runs of one series and one run each of four others, as separate zox processes.
  std::string script;
  for (int i = 0; i < 8; ++i) {
    // Even jobs (0, 2, 4, 6) make four runs of main; odd jobs make one run each of pr-1, pr-3,
    // pr-5 and pr-7.
    std::string const series = i % 2 == 0 ? "main" : "pr-" + std::to_string(i);
    // Each job is a background subshell that discards zox's output and echoes its own exit status;
    // the trailing wait holds the script until all eight finish.
    script += "(cd " + zoxtest::quote(kProject) + " && " + zoxtest::quote(VELK_ZOX_EXE) + " store --db " + db() +
              " --run " + series + " --tag t" + std::to_string(i) + " --source-root . --output-dir " +
              zoxtest::quote(VELK_EXAMPLE_OUT) + " --msg-file " + zoxtest::quote(kMsgFile) + " " + kSources +
              " >/dev/null 2>&1; echo \"status " + std::to_string(i) + " $?\") & ";
  }
  velktest::CommandRun const run = velktest::runCommand(script + "wait");
  // Every job must report status 0.
  for (int i = 0; i < 8; ++i) EXPECT_NE(run.out.find("status " + std::to_string(i) + " 0\n"), std::string::npos) << run.out;

  auto store = m_database->open();
  std::vector<zox::store::StoredRun> const runs = store->listRuns();
  ASSERT_EQ(runs.size(), 8u);
  std::vector<zox::store::StoredRun> main;  // oldest first
  // Walked backwards so that main ends oldest first, which the chaining check below relies on.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    // Every run is whole: all 13 diagnostics of the example, whatever other jobs were doing.
    EXPECT_EQ(it->counts.diagnostics, 13) << it->series;
    if (it->series == "main") main.push_back(*it);
  }
  ASSERT_EQ(main.size(), 4u);
  // Each run of the series was compared with the one committed just before it: no run lost, none counted twice.
  EXPECT_EQ(main[0].previousId, 0);
  for (std::size_t k = 1; k < main.size(); ++k) {
    // Each later run points at the one just before it; identical inputs mean nothing new and
    // nothing fixed.
    EXPECT_EQ(main[k].previousId, main[k - 1].id);
    EXPECT_EQ(main[k].fresh, 0);
    EXPECT_EQ(main[k].fixed, 0);
  }
}

TEST_P(ZoxStoreReportTest, RefusalsStoreAndWriteNothing) {
  // One stored run so baseline references can resolve and the final count has a known starting
  // point.
  ASSERT_EQ(onExample("store --db " + db() + " --run main", "").status, 0);
  velktest::TempDir dir;
  std::string const report = dir.file("report.json");
  struct Case {
    std::string command;
    std::string message;
  };
  // Each refusal with the words its error must contain; the printf substitutions put an invalid
  // byte and a control byte into the arguments.
  Case const cases[] = {
      {"store --db " + db() + " --run '12'", "made only of digits"},
      {"store --db " + db() + " --run 'run:x'", "run:"},
      {"store --db " + db() + " --run \"$(printf 'bad\\377')\"", "UTF-8"},
      {"store --db " + db() + " --run main --tag \"$(printf 'a\\001b')\"", "control"},
      {"report --db " + db() + " --baseline run:main@nope --output " + zoxtest::quote(report),
       "holds no run named 'main' tagged 'nope'"},
      {"report --db " + db() + " --baseline run:77 --output " + zoxtest::quote(report), "77"},
      {"report --baseline run:main --output " + zoxtest::quote(report), "give the run store with --db"},
      {"report --db " + zoxtest::quote(dir.file("none.db")) + " --baseline run:main", "there is no run store"},
      {"store --db " + zoxtest::quote(kMsgFile) + " --run main", "not a SQLite database"},
      {"store --db 'postgresql://zox:secret-word@/zox?host=" + dir.path() + "' --run main", "cannot connect"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.command);
    zoxtest::Run run = onExample(c.command, "");
    // Every refusal is a usage error with status 2.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The password in the connection URL must never be echoed in an error.
    EXPECT_EQ(run.err.find("secret-word"), std::string::npos) << run.err;
    // Nothing on standard output, so no partial report is printed.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // The --output report file is never created by a refused report.
  EXPECT_NE(::access(report.c_str(), F_OK), 0);
  // A refused report creates no store file at a missing --db path.
  EXPECT_NE(::access(dir.file("none.db").c_str(), F_OK), 0);
  // Still only the run stored at the start.
  EXPECT_EQ(m_database->open()->listRuns().size(), 1u);
}

// Test names carry the engine name, so results for SQLite and PostgreSQL are told apart.
INSTANTIATE_TEST_SUITE_P(Engines, ZoxStoreReportTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](::testing::TestParamInfo<Engine> const& info) { return engineName(info.param); });

}  // namespace
}  // namespace storetest
