// The run store with real processes (the driver store_driver.cpp) on both engines: eight processes store into one
// new database at once and every run arrives exactly once; a process killed with SIGKILL at any moment of storing
// leaves only complete runs behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "StoreTestSupport.h"

extern char** environ;

namespace storetest {
namespace {

using zox::store::StoredRun;

struct Child {
  pid_t pid = -1;
  int out = -1;  // the read end of its standard output
  std::string errFile;
};

// Starts the driver with args; its standard error goes to errFile.
Child spawnDriver(std::vector<std::string> const& args, std::string const& errFile) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{driverPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child child;
  child.errFile = errFile;
  int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start the driver");
  }
  child.out = pipeFds[0];
  return child;
}

// Reads the child's standard output up to the end, or up to a line equal to until (when given).
std::string readOutput(Child const& child, std::string const& until = "") {
  std::string out;
  char buffer[256];
  for (;;) {
    ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (!until.empty() && out.find(until + "\n") != std::string::npos) break;
  }
  return out;
}

// Waits for the child; its exit status, or 128 + the signal that ended it.
int waitFor(Child& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RunStoreProcessesTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    m_database = std::make_unique<TestDatabase>(GetParam());
    if (!m_database->available()) GTEST_SKIP() << "no PostgreSQL server is installed";
  }

  // Every stored run is whole: as many diagnostics as its counts say, and counts per level and state that add up.
  void expectOnlyCompleteRuns(zox::store::RunStore& store) {
    for (auto const& run : store.listRuns()) {
      SCOPED_TRACE("run " + std::to_string(run.id));
      std::int64_t stored = 0;
      store.forEachDiagnostic(run.id, [&](zox::store::Diagnostic const&) {
        ++stored;
        return true;
      });
      EXPECT_EQ(stored, run.counts.diagnostics);
      std::int64_t counted = 0;
      for (auto const& c : store.levelStateCounts(run.id)) counted += c.count;
      EXPECT_EQ(counted, run.counts.diagnostics);
    }
  }

  std::unique_ptr<TestDatabase> m_database;
  velktest::TempDir m_dir;
};

TEST_P(RunStoreProcessesTest, EightProcessesStoreAtOnceAndEveryRunArrivesOnce) {
  // The database is new, so the processes also race to create its schema. Even ones store into one series (one
  // after another), odd ones each into a series of their own (side by side).
  int const kProcesses = 8;
  int const kCount = 1500;
  std::vector<Child> children;
  std::vector<std::string> series;
  for (int i = 0; i < kProcesses; ++i) {
    series.push_back(i % 2 == 0 ? "main" : "pr-" + std::to_string(i));
    children.push_back(spawnDriver({m_database->db(), series.back(), std::to_string(kCount), std::to_string(i + 1)},
                                   m_dir.file("err" + std::to_string(i))));
  }
  std::map<std::int64_t, std::string> printed;  // id -> series
  for (int i = 0; i < kProcesses; ++i) {
    std::string out = readOutput(children[i]);
    int status = waitFor(children[i]);
    ASSERT_EQ(status, 0) << velktest::readFile(children[i].errFile);
    std::int64_t id = 0;
    std::istringstream(out) >> id;
    EXPECT_TRUE(printed.emplace(id, series[i]).second) << "run id " << id << " given twice";
  }

  auto store = m_database->open();
  auto runs = store->listRuns();
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kProcesses));
  std::vector<StoredRun> main;
  for (auto const& run : runs) {
    ASSERT_EQ(printed.count(run.id), 1u);
    EXPECT_EQ(run.series, printed[run.id]);
    EXPECT_EQ(run.counts.diagnostics, kCount);
    if (run.series == "main") {
      main.push_back(run);
    } else {
      EXPECT_EQ(run.previousId, 0);
    }
  }
  // The runs of one series form one line, each compared with the one committed before it.
  std::sort(main.begin(), main.end(), [](StoredRun const& a, StoredRun const& b) { return a.id < b.id; });
  ASSERT_EQ(main.size(), 4u);
  for (std::size_t k = 0; k < main.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(main[k].previousId, k == 0 ? 0 : main[k - 1].id);
    EXPECT_EQ(main[k].fresh, kCount);
    EXPECT_EQ(main[k].fixed, k == 0 ? 0 : kCount);
  }
  expectOnlyCompleteRuns(*store);
}

TEST_P(RunStoreProcessesTest, AProcessKilledAtAnyMomentLeavesOnlyCompleteRuns) {
  std::set<std::int64_t> before;
  {
    auto store = m_database->open();
    before.insert(storeRun(*store, "main", {makeDiagnostic("a"), makeDiagnostic("b")}).id);
  }
  // Killed in the middle of the run's transaction, for certain.
  Child paused = spawnDriver({m_database->db(), "main", "6000", "1", "--pause-after", "3000"}, m_dir.file("paused"));
  EXPECT_EQ(readOutput(paused, "paused"), "paused\n") << velktest::readFile(paused.errFile);
  kill(paused.pid, SIGKILL);
  EXPECT_EQ(waitFor(paused), 128 + SIGKILL);
  {
    auto store = m_database->open();
    std::set<std::int64_t> now;
    for (auto const& run : store->listRuns()) now.insert(run.id);
    EXPECT_EQ(now, before);
  }
  // Killed at moments spread over starting, storing and committing.
  int seed = 10;
  for (int delayMs : {0, 3, 10, 25, 50, 100, 200, 400}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    Child child = spawnDriver({m_database->db(), "main", "4000", std::to_string(++seed)}, m_dir.file("killed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child.pid, SIGKILL);
    waitFor(child);
    auto store = m_database->open();
    expectOnlyCompleteRuns(*store);
  }
  // The database takes the next run as usual, compared with the last one committed.
  Child last = spawnDriver({m_database->db(), "main", "100", "99"}, m_dir.file("last"));
  std::string out = readOutput(last);
  ASSERT_EQ(waitFor(last), 0) << velktest::readFile(last.errFile);
  auto store = m_database->open();
  auto runs = store->listRuns("main");
  ASSERT_GE(runs.size(), 2u);
  std::istringstream fields(out);
  std::int64_t id = 0, previous = 0;
  fields >> id >> previous;
  EXPECT_EQ(id, runs[0].id);
  EXPECT_EQ(previous, runs[1].id);
  expectOnlyCompleteRuns(*store);
}

INSTANTIATE_TEST_SUITE_P(Engines, RunStoreProcessesTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](::testing::TestParamInfo<Engine> const& info) { return engineName(info.param); });

}  // namespace
}  // namespace storetest
