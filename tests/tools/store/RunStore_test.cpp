// The run store on both engines: the same tests on a SQLite file and on a database of the throwaway PostgreSQL
// server (StoreTestSupport.h). Storing and reading back byte for byte, run references, comparisons by fingerprint,
// abandoned runs, triage with its history, and the history of a series.
#include "store/RunStore.h"

#include <gtest/gtest.h>

#include <map>

#include "StoreTestSupport.h"
#include "store/RunReference.h"

namespace storetest {
namespace {

using zox::store::Change;
using zox::store::Diagnostic;
using zox::store::DiagnosticState;
using zox::store::RunStore;
using zox::store::StoredRun;
using zox::store::StoreError;
using zox::store::TriageStatus;
using namespace std::string_literals;

class RunStoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    m_database = std::make_unique<TestDatabase>(GetParam());
    if (!m_database->available()) GTEST_SKIP() << "no PostgreSQL server is installed";
    m_store = m_database->open();
  }

  RunStore& store() { return *m_store; }

  std::unique_ptr<TestDatabase> m_database;
  std::unique_ptr<RunStore> m_store;
};

// Expects f to throw a StoreError of kind with text in its message.
template <typename F>
void expectStoreError(F&& f, StoreError::Kind kind, std::string const& text) {
  try {
    f();
    ADD_FAILURE() << "no error; expected one saying: " << text;
  } catch (StoreError const& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
}

void expectSameDiagnostic(Diagnostic const& a, Diagnostic const& b) {
  EXPECT_EQ(a.fingerprint, b.fingerprint);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.ruleId, b.ruleId);
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(a.messageNumber, b.messageNumber);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.message, b.message);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.parameters, b.parameters);
  EXPECT_EQ(a.subDiagnostics, b.subDiagnostics);
}

TEST_P(RunStoreTest, StoresARunWholeAndGivesEveryByteBack) {
  zox::store::RunInfo info;
  info.series = "it's \"main\"; DROP TABLE zox_runs; --";
  info.tag = "v1 'quoted' @ \xE2\x9C\x93";
  info.timeMs = 1717243496789;
  info.toolVersion = "0.1.0";
  info.sourceRoot = "/home/\xE9l\xE8ve/src\0x"s;
  info.language = 2;
  info.failures = {{"src/a.c", "out/a.c.err", "missing"}, {"src/\xFF.c", "out/\xFF.c.err", "damaged\n\x01"}};

  std::vector<Diagnostic> diagnostics;
  diagnostics.push_back(makeDiagnostic("0000000000000001", "src/main.c", 10, 9));
  Diagnostic hostile =
      makeDiagnostic("0000000000000002", "src/\xFF\xFE\0.c"s, 2147483647, 0, DiagnosticState::kSuppressedByComment);
  hostile.column = 0;
  hostile.ruleId = "M0099-L2";
  hostile.level = zox::store::kUnknownLevel;
  hostile.message = "'; DELETE FROM zox_diagnostics; --\0\x1B[31m<b>&amp;\xC3\x28"s;
  hostile.parameters = {"", "a\0b"s, "\xC3\x28", "1:x", "$1"};
  hostile.subDiagnostics = R"([{"message":"\"quoted\" \\ \u0000"}])";
  hostile.flags = 5;
  diagnostics.push_back(hostile);
  diagnostics.push_back(makeDiagnostic("0000000000000003", "src/main.c", 11, 9, DiagnosticState::kHidden));
  diagnostics.push_back(
      makeDiagnostic("0000000000000004", "src/main.c", 12, 4, DiagnosticState::kSuppressedByBaseline));

  auto writer = store().beginRun(info);
  for (auto const& d : diagnostics) writer->add(d);
  zox::store::RunInputCounts given;
  given.sources = 7;
  given.loaded = 5;
  given.files = 2;
  given.syntaxErrors = 1;
  StoredRun run = writer->commit(given);
  writer.reset();

  EXPECT_GT(run.id, 0);
  EXPECT_EQ(run.previousId, 0);
  EXPECT_EQ(run.fresh, 4);
  EXPECT_EQ(run.fixed, 0);
  EXPECT_EQ(run.counts.diagnostics, 4);
  EXPECT_EQ(run.counts.failures, 2);
  EXPECT_EQ(run.counts.sources, 7);
  EXPECT_EQ(run.counts.syntaxErrors, 1);
  EXPECT_EQ(run.counts.active, 1);
  EXPECT_EQ(run.counts.suppressedByComment, 1);
  EXPECT_EQ(run.counts.suppressedByBaseline, 1);
  EXPECT_EQ(run.counts.hidden, 1);

  for (std::string const& reference :
       {std::to_string(run.id), "run:" + std::to_string(run.id), info.series, "run:" + info.series + "@" + info.tag}) {
    SCOPED_TRACE(reference);
    StoredRun found = store().resolve(reference);
    EXPECT_EQ(found.id, run.id);
    EXPECT_EQ(found.series, info.series);
    EXPECT_EQ(found.tag, info.tag);
    EXPECT_EQ(found.timeMs, info.timeMs);
    EXPECT_EQ(found.toolVersion, info.toolVersion);
    EXPECT_EQ(found.sourceRoot, info.sourceRoot);
    EXPECT_EQ(found.language, 2);
    EXPECT_EQ(found.counts.loaded, 5);
    EXPECT_EQ(found.counts.files, 2);
    EXPECT_EQ(found.counts.hidden, 1);
    EXPECT_EQ(found.fresh, 4);
  }

  auto failures = store().failures(run.id);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[1].source, info.failures[1].source);
  EXPECT_EQ(failures[1].errorFile, info.failures[1].errorFile);
  EXPECT_EQ(failures[1].reason, info.failures[1].reason);

  std::vector<Diagnostic> back;
  store().forEachDiagnostic(run.id, [&](Diagnostic const& d) {
    back.push_back(d);
    return true;
  });
  ASSERT_EQ(back.size(), diagnostics.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    expectSameDiagnostic(back[i], diagnostics[i]);
  }

  auto counts = store().levelStateCounts(run.id);
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts[0].level, zox::store::kUnknownLevel);
  EXPECT_EQ(counts[0].state, DiagnosticState::kSuppressedByComment);
  EXPECT_EQ(counts[1].level, 4);
  EXPECT_EQ(counts[2].level, 9);
  EXPECT_EQ(counts[2].state, DiagnosticState::kActive);
  EXPECT_EQ(counts[3].state, DiagnosticState::kHidden);
}

TEST_P(RunStoreTest, ResolvesReferencesAndListsRunsNewestFirst) {
  StoredRun m1 = storeRun(store(), "main", {makeDiagnostic("a")}, "v1");
  StoredRun p1 = storeRun(store(), "pr-7", {makeDiagnostic("a")});
  StoredRun m2 = storeRun(store(), "main", {makeDiagnostic("a")}, "v1");
  StoredRun m3 = storeRun(store(), "main", {makeDiagnostic("a")}, "v2");

  struct Case {
    std::string reference;
    std::int64_t id;
  };
  Case const found[] = {{"main", m3.id},
                        {"run:main", m3.id},
                        {"main@v1", m2.id},
                        {"run:main@v2", m3.id},
                        {"pr-7", p1.id},
                        {std::to_string(m1.id), m1.id},
                        {"run:" + std::to_string(p1.id), p1.id}};
  for (auto const& c : found) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(store().resolve(c.reference).id, c.id);
  }

  struct Refused {
    std::string reference;
    StoreError::Kind kind;
    std::string text;
  };
  Refused const refused[] = {
      {"nothing", StoreError::Kind::kNotFound, "holds no run named 'nothing'"},
      {"run:main@v3", StoreError::Kind::kNotFound, "holds no run named 'main' tagged 'v3'"},
      {"pr-7@v1", StoreError::Kind::kNotFound, "tagged 'v1'"},
      {"nothing@v1", StoreError::Kind::kNotFound, "holds no run named 'nothing'"},
      {"999999", StoreError::Kind::kNotFound, "there is no run 999999"},
      {"run:", StoreError::Kind::kInvalidArgument, "names no run"},
      {"main@", StoreError::Kind::kInvalidArgument, "no tag after '@'"},
      {"ma\xFFin", StoreError::Kind::kInvalidArgument, "not UTF-8"},
  };
  for (auto const& c : refused) {
    SCOPED_TRACE(c.reference);
    expectStoreError([&] { store().resolve(c.reference); }, c.kind, c.text);
  }

  std::vector<std::int64_t> ids;
  for (auto const& run : store().listRuns()) ids.push_back(run.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{m3.id, m2.id, p1.id, m1.id}));
  ids.clear();
  for (auto const& run : store().listRuns("main")) ids.push_back(run.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{m3.id, m2.id, m1.id}));
  EXPECT_TRUE(store().listRuns("nothing").empty());
  EXPECT_EQ(store().resolve("main").previousId, m2.id);
}

TEST_P(RunStoreTest, RefusesBadNamesAndRecordsWithoutWritingAnything) {
  struct Case {
    std::string series;
    std::string tag;
    std::string text;
  };
  Case const cases[] = {
      {"", "", "may not be empty"},      {"a@b", "", "holds '@'"},
      {"1234", "", "only of digits"},    {"run:main", "", "starts with 'run:'"},
      {"ma\xFFin", "", "not UTF-8"},     {"main", "line\nbreak", "control character"},
      {"main", "\xC3\x28", "not UTF-8"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(zox::store::quotedText(c.series + "@" + c.tag));
    zox::store::RunInfo info;
    info.series = c.series;
    info.tag = c.tag;
    expectStoreError([&] { store().beginRun(info); }, StoreError::Kind::kInvalidArgument, c.text);
  }
  // A record the store refuses abandons its run.
  for (std::string const& fingerprint : {""s, "fp\xFF"s, "fp\0x"s}) {
    zox::store::RunInfo info;
    info.series = "main";
    auto writer = store().beginRun(info);
    writer->add(makeDiagnostic("good"));
    expectStoreError([&] { writer->add(makeDiagnostic(fingerprint)); }, StoreError::Kind::kInvalidArgument,
                     "fingerprint");
    expectStoreError([&] { writer->commit({}); }, StoreError::Kind::kFailed, "abandoned");
  }
  EXPECT_TRUE(store().listRuns().empty());
}

TEST_P(RunStoreTest, AnAbandonedRunLeavesNothingAndReleasesItsSeries) {
  StoredRun first = storeRun(store(), "main", {makeDiagnostic("a"), makeDiagnostic("b")});
  {
    zox::store::RunInfo info;
    info.series = "main";
    auto writer = store().beginRun(info);
    for (int i = 0; i < 2500; ++i) writer->add(makeDiagnostic("x" + std::to_string(i)));
    // One writer at a time per connection; a triage waits for the run.
    expectStoreError([&] { store().beginRun(info); }, StoreError::Kind::kFailed, "another run is being stored");
    expectStoreError([&] { store().setTriage({"a"}, TriageStatus::kConfirmed, "r", "me"); }, StoreError::Kind::kFailed,
                     "being stored");
  }  // destroyed without commit
  auto runs = store().listRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, first.id);
  // A second connection stores into the same series at once: no lock is left behind.
  auto other = m_database->open();
  StoredRun second = storeRun(*other, "main", {makeDiagnostic("b")});
  EXPECT_EQ(second.previousId, first.id);
  EXPECT_EQ(second.fresh, 0);
  EXPECT_EQ(second.fixed, 1);
  EXPECT_EQ(fingerprintsOf(store(), second.id), std::vector<std::string>{"b"});
}

TEST_P(RunStoreTest, AWriterWaitsForAnotherOnlyAsLongAsItsTimeout) {
  zox::store::RunInfo info;
  info.series = "main";
  auto first = store().beginRun(info);
  first->add(makeDiagnostic("a"));
  zox::store::OpenOptions impatient;
  impatient.busyTimeoutMs = 1000;
  auto second = zox::store::openRunStore(m_database->db(), impatient);
  expectStoreError([&] { second->beginRun(info); }, StoreError::Kind::kFailed,
                   "stayed locked by another writer for longer than 1 s");
  StoredRun stored = first->commit({});
  // Once the first writer is done, the second stores after it.
  EXPECT_EQ(storeRun(*second, "main", {makeDiagnostic("a")}).previousId, stored.id);
}

TEST_P(RunStoreTest, ComparesRunsByFingerprintMatchingRepeatsInOrder) {
  StoredRun r1 = storeRun(store(), "main", {makeDiagnostic("a"), makeDiagnostic("b"), makeDiagnostic("c")});
  // "d" twice: a fingerprint that repeats in a run (zox's fingerprints do not; the store copes).
  std::vector<Diagnostic> second = {makeDiagnostic("d", "src/a.c", 1), makeDiagnostic("b", "src/a.c", 2),
                                    makeDiagnostic("d", "src/a.c", 3), makeDiagnostic("c", "src/a.c", 4)};
  second[2].message = "the second d";
  StoredRun r2 = storeRun(store(), "main", second);
  EXPECT_EQ(r2.previousId, r1.id);
  EXPECT_EQ(r2.fresh, 2);
  EXPECT_EQ(r2.fixed, 1);
  StoredRun r3 = storeRun(store(), "main", {makeDiagnostic("d"), makeDiagnostic("c")});
  EXPECT_EQ(r3.fresh, 0);
  EXPECT_EQ(r3.fixed, 2);  // b, and the second d

  auto counts = store().diffCounts(r1.id, r2.id);
  EXPECT_EQ(counts.fresh, 2);
  EXPECT_EQ(counts.unchanged, 2);
  EXPECT_EQ(counts.fixed, 1);

  std::vector<std::string> seen;
  store().diff(r1.id, r2.id, true, true, [&](Change change, Diagnostic const& d) {
    seen.push_back(std::string(zox::store::changeName(change)) + " " + d.fingerprint + ":" + std::to_string(d.line));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"new d:1", "unchanged b:2", "new d:3", "unchanged c:4", "fixed a:1"}));

  seen.clear();
  store().diff(r2.id, r3.id, false, true, [&](Change change, Diagnostic const& d) {
    seen.push_back(std::string(zox::store::changeName(change)) + " " + d.fingerprint + " " + d.message);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"fixed b message of b", "fixed d the second d"}));

  seen.clear();
  store().diff(r1.id, r2.id, true, false, [&](Change, Diagnostic const& d) {
    seen.push_back(d.fingerprint);
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"d", "b"}));

  // Any two runs, of any series, in either order.
  StoredRun other = storeRun(store(), "pr-1", {makeDiagnostic("a")});
  counts = store().diffCounts(other.id, r1.id);
  EXPECT_EQ(counts.fresh, 2);
  EXPECT_EQ(counts.unchanged, 1);
  EXPECT_EQ(counts.fixed, 0);
  expectStoreError([&] { store().diffCounts(r1.id, 424242); }, StoreError::Kind::kNotFound, "no run 424242");
}

TEST_P(RunStoreTest, TriageKeepsTheStatusInForceAndItsHistory) {
  std::string const reason = "a \xFF reason with 'quotes' and \"SQL\"; --";
  store().setTriage({"fp2", "fp1"}, TriageStatus::kFalsePositive, reason, "alice", 1000);
  store().setTriage({"fp1"}, TriageStatus::kConfirmed, "real after all", "bob", 2000);
  store().setTriage({"fp3"}, TriageStatus::kUnreviewed, "", "", 0);

  auto fp1 = store().triage("fp1");
  ASSERT_TRUE(fp1);
  EXPECT_EQ(fp1->status, TriageStatus::kConfirmed);
  EXPECT_EQ(fp1->author, "bob");
  EXPECT_EQ(fp1->timeMs, 2000);
  EXPECT_FALSE(store().triage("never"));

  auto history = store().triageHistory("fp1");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].status, TriageStatus::kFalsePositive);
  EXPECT_EQ(history[0].reason, reason);
  EXPECT_EQ(history[0].author, "alice");
  EXPECT_EQ(history[1].status, TriageStatus::kConfirmed);
  EXPECT_EQ(history[1].reason, "real after all");

  std::vector<std::string> all;
  store().forEachTriage([&](zox::store::TriageEntry const& e) {
    all.push_back(e.fingerprint + " " + zox::store::triageStatusName(e.status));
    return true;
  });
  EXPECT_EQ(all, (std::vector<std::string>{"fp1 confirmed", "fp2 false-positive", "fp3 unreviewed"}));
  EXPECT_GT(store().triage("fp3")->timeMs, 0);

  // One bad fingerprint and nothing is set.
  expectStoreError(
      [&] {
        store().setTriage({"fp2", "bad\nfp"}, TriageStatus::kIntentional, "x", "y");
      },
      StoreError::Kind::kInvalidArgument, "control character");
  EXPECT_EQ(store().triage("fp2")->status, TriageStatus::kFalsePositive);
  EXPECT_EQ(store().triageHistory("fp2").size(), 1u);
}

TEST_P(RunStoreTest, HistoryGivesCountsPerRunAndWhenEachDiagnosticCameAndWent) {
  using S = DiagnosticState;
  StoredRun r1 =
      storeRun(store(), "main",
               {makeDiagnostic("a", "src/b.c", 1, 5), makeDiagnostic("b", "src/a.c", 1, 9, S::kSuppressedByComment)});
  storeRun(store(), "pr-1", {makeDiagnostic("a"), makeDiagnostic("z")});
  StoredRun r2 = storeRun(store(), "main", {makeDiagnostic("c", "src/c.c", 1, 5)});
  StoredRun r3 =
      storeRun(store(), "main", {makeDiagnostic("a", "src/b.c", 2, 5), makeDiagnostic("c", "src/c.c", 1, 5)});

  auto history = store().history("main");
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].run.id, r1.id);
  EXPECT_EQ(history[2].run.id, r3.id);
  ASSERT_EQ(history[0].counts.size(), 2u);
  EXPECT_EQ(history[0].counts[0].level, 5);
  EXPECT_EQ(history[0].counts[0].state, S::kActive);
  EXPECT_EQ(history[0].counts[1].level, 9);
  EXPECT_EQ(history[0].counts[1].state, S::kSuppressedByComment);
  EXPECT_EQ(history[0].counts[1].count, 1);
  EXPECT_EQ(history[1].run.fresh, 1);
  EXPECT_EQ(history[1].run.fixed, 2);
  EXPECT_EQ(history[2].run.fresh, 1);
  EXPECT_EQ(history[2].run.fixed, 0);
  ASSERT_EQ(history[2].counts.size(), 1u);
  EXPECT_EQ(history[2].counts[0].count, 2);

  std::vector<std::string> spans;
  store().forEachFingerprintSpan("main", [&](zox::store::FingerprintSpan const& s) {
    auto index = [&](std::int64_t id) { return id == r1.id ? "1" : id == r2.id ? "2" : id == r3.id ? "3" : "-"; };
    spans.push_back(s.fingerprint + " " + s.last.path + ":" + std::to_string(s.last.line) + " first " +
                    index(s.firstSeen) + " last " + index(s.lastSeen) + " gone " + index(s.gone) + " in " +
                    std::to_string(s.presentIn));
    return true;
  });
  EXPECT_EQ(spans, (std::vector<std::string>{"b src/a.c:1 first 1 last 1 gone 2 in 1",
                                             "a src/b.c:2 first 1 last 3 gone - in 2",
                                             "c src/c.c:1 first 2 last 3 gone - in 2"}));

  expectStoreError([&] { store().history("nothing"); }, StoreError::Kind::kNotFound, "holds no run named 'nothing'");
}

TEST_P(RunStoreTest, ReadsLargeRunsAsAStreamThatMayAskTheStoreMore) {
  int const count = 4321;  // several batches of the PostgreSQL cursor
  std::vector<Diagnostic> diagnostics;
  for (int i = 0; i < count; ++i) diagnostics.push_back(makeDiagnostic("fp" + std::to_string(i), "src/a.c", i + 1));
  StoredRun run = storeRun(store(), "main", diagnostics);
  store().setTriage({"fp7"}, TriageStatus::kIntentional, "generated code", "ci");
  int seen = 0;
  int triaged = 0;
  store().forEachDiagnostic(run.id, [&](Diagnostic const& d) {
    EXPECT_EQ(d.line, seen + 1);
    ++seen;
    // Reads inside the visit, in the first batch and in later ones.
    if ((d.fingerprint == "fp7" || seen % 1000 == 0) && store().triage(d.fingerprint)) ++triaged;
    return true;
  });
  EXPECT_EQ(seen, count);
  EXPECT_EQ(triaged, 1);
  seen = 0;
  store().forEachDiagnostic(run.id, [&](Diagnostic const&) { return ++seen < 10; });
  EXPECT_EQ(seen, 10);
  expectStoreError([&] { store().forEachDiagnostic(run.id + 1, [](Diagnostic const&) { return true; }); },
                   StoreError::Kind::kNotFound, "there is no run");
}

INSTANTIATE_TEST_SUITE_P(Engines, RunStoreTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](::testing::TestParamInfo<Engine> const& info) { return engineName(info.param); });

}  // namespace
}  // namespace storetest
