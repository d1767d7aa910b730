// The run store of zox (tools/zox/store) at 100k and 1M diagnostics, on SQLite and on PostgreSQL.
//
//   StoreRun/<engine>/<n>: storing one run of n diagnostics (opening the store, beginRun, n times add, commit: one
//   transaction) into a series whose previous run shares 95% of the fingerprints, the comparison with that run
//   included. The time is the wall time of the store (manual time; the server's work is in it). Counters: peak_rss_MB
//   (the process's peak resident memory during the store, above what it held before), db_MB (the SQLite file
//   afterwards). LoadRun/<engine>/<n>: reading that run back, diagnostic by diagnostic (forEachDiagnostic).
//   DiffRuns/<engine>/<n>: the new, unchanged and fixed counts between the run and the one before it (diffCounts).
//
// SQLite: a file in a fresh temporary folder. PostgreSQL: the database named by $VELK_BENCH_POSTGRES (a libpq URI
// of a database the benchmark may fill) when set, else a throwaway server that the program starts with
// tests/tools/store/postgres_server.sh (tables on a memory-backed folder are not assumed: fsync is off, as a test
// server's) and stops at the end; the PostgreSQL benchmarks are skipped when neither is available. Items are
// diagnostics.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "BenchSupport.h"
#include "store/RunStore.h"

namespace {

using zox::store::RunStore;

// Peak resident memory: /proc/self/status VmHWM, which writing 5 to /proc/self/clear_refs resets to the current
// resident size.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

double residentMB() { return double(velkbench::residentBytes()) / (1024.0 * 1024.0); }

class Databases {
 public:
  ~Databases() {
    m_stores.clear();
    if (!m_serverDir.empty()) {
      std::system(("'" + script() + "' stop '" + m_serverDir + "' >/dev/null 2>&1").c_str());
    }
    if (!m_sqliteDir.empty()) std::system(("rm -rf '" + m_sqliteDir + "'").c_str());
  }

  // The store of an engine, open for the whole program; null when PostgreSQL is not available.
  RunStore* store(std::string const& engine) {
    auto found = m_stores.find(engine);
    if (found != m_stores.end()) return found->second.get();
    std::string db = engine == "sqlite" ? sqliteFile() : postgresUri();
    m_locations[engine] = db;
    m_stores[engine] = db.empty() ? nullptr : zox::store::openRunStore(db);
    return m_stores[engine].get();
  }

  // The string that names the database of an engine (after store()).
  std::string const& location(std::string const& engine) { return m_locations[engine]; }

  std::string const& sqlitePath() const { return m_sqlitePath; }

 private:
  static std::string script() { return std::string(VELK_SOURCE_DIR) + "/tests/tools/store/postgres_server.sh"; }

  std::string sqliteFile() {
    char pattern[] = "/tmp/velk-store-bench.XXXXXX";
    if (!mkdtemp(pattern)) return "";
    m_sqliteDir = pattern;
    m_sqlitePath = m_sqliteDir + "/runs.db";
    return m_sqlitePath;
  }

  std::string postgresUri() {
    if (char const* given = std::getenv("VELK_BENCH_POSTGRES")) return given;
    if (access("/usr/lib/postgresql/15/bin/initdb", X_OK) != 0) return "";
    char pattern[] = "/tmp/velk-pg.XXXXXX";
    if (!mkdtemp(pattern)) return "";
    m_serverDir = pattern;
    FILE* out = popen(("'" + script() + "' start '" + m_serverDir + "' 2>/dev/null").c_str(), "r");
    if (!out) return "";
    char line[1024] = "";
    bool read = std::fgets(line, sizeof line, out) != nullptr;
    if (pclose(out) != 0 || !read) return "";
    std::string uri = line;
    while (!uri.empty() && uri.back() == '\n') uri.pop_back();
    return uri;
  }

  std::map<std::string, std::unique_ptr<RunStore>> m_stores;
  std::map<std::string, std::string> m_locations;
  std::string m_serverDir;
  std::string m_sqliteDir;
  std::string m_sqlitePath;
};

Databases& databases() {
  static Databases instance;
  return instance;
}

// The k-th run of a series: diagnostic i has the fingerprint of i, except that every twentieth (shifted by k) has one
// new in this run.
zox::store::StoredRun storeRun(RunStore& store, std::string const& series, std::int64_t n, int k) {
  zox::store::RunInfo info;
  info.series = series;
  info.tag = "commit-" + std::to_string(k);
  info.toolVersion = "0.1.0";
  info.sourceRoot = "/home/ci/project";
  info.language = 1;
  auto writer = store.beginRun(info);
  zox::store::Diagnostic d;
  d.ruleId = "M0042";
  d.language = 1;
  d.messageNumber = 42;
  d.subDiagnostics = R"([{"fileName":"src/include/config.h","line":31,"column":9,"messageNumber":7}])";
  char fingerprint[40];
  for (std::int64_t i = 0; i < n; ++i) {
    // Fingerprints are hashes: spread over the whole range, not in storing order.
    std::uint64_t hash =
        velkbench::Random(static_cast<std::uint64_t>(i % 20 == k % 20 ? i + (std::int64_t(k) << 40) : i)).next();
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(hash));
    d.fingerprint = fingerprint;
    d.path = "src/module" + std::to_string(i / 90) + "/file.c";
    d.line = static_cast<int>(i % 90) * 7 + 1;
    d.column = 5;
    d.level = static_cast<int>(i % 10);
    d.state = i % 7 == 0 ? zox::store::DiagnosticState::kSuppressedByComment : zox::store::DiagnosticState::kActive;
    d.message = "the value of 'counter_" + std::to_string(i % 1000) + "' may overflow in this expression";
    d.parameters = {"counter_" + std::to_string(i % 1000), "int"};
    writer->add(d);
  }
  zox::store::RunInputCounts counts;
  counts.sources = n / 90 + 1;
  counts.loaded = counts.sources;
  counts.files = counts.sources;
  return writer->commit(counts);
}

std::string seriesFor(std::int64_t n) { return "bench-" + std::to_string(n); }

// The series of n has at least two runs; the number of runs stored so far.
void ensureTwoRuns(RunStore& store, std::int64_t n) {
  auto runs = store.listRuns(seriesFor(n));
  for (auto k = runs.size(); k < 2; ++k) storeRun(store, seriesFor(n), n, static_cast<int>(k));
}

void BM_StoreRun(benchmark::State& state, std::string engine) {
  RunStore* store = databases().store(engine);
  if (!store) {
    state.SkipWithError("no PostgreSQL server (set VELK_BENCH_POSTGRES or install postgresql)");
    return;
  }
  std::int64_t const n = state.range(0);
  if (store->listRuns(seriesFor(n)).empty()) storeRun(*store, seriesFor(n), n, 0);
  double peak = 0;
  for (auto _ : state) {
    int k = static_cast<int>(store->listRuns(seriesFor(n)).size());
    velkbench::trimHeap();
    double before = residentMB();
    resetPeakResident();
    // As a process storing a run does it: open the store (its own connection and cache), store, close.
    auto start = std::chrono::steady_clock::now();
    auto own = zox::store::openRunStore(databases().location(engine));
    auto run = storeRun(*own, seriesFor(n), n, k);
    own.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak = std::max(peak, peakResidentMB() - before);
    benchmark::DoNotOptimize(run.id);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_MB"] = peak;
  if (engine == "sqlite") state.counters["db_MB"] = double(velkbench::fileSize(databases().sqlitePath())) / 1e6;
}

void BM_LoadRun(benchmark::State& state, std::string engine) {
  RunStore* store = databases().store(engine);
  if (!store) {
    state.SkipWithError("no PostgreSQL server (set VELK_BENCH_POSTGRES or install postgresql)");
    return;
  }
  std::int64_t const n = state.range(0);
  ensureTwoRuns(*store, n);
  std::int64_t id = store->resolve(seriesFor(n)).id;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t lines = 0;
    store->forEachDiagnostic(id, [&](zox::store::Diagnostic const& d) {
      lines += d.line;
      return true;
    });
    benchmark::DoNotOptimize(lines);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_DiffRuns(benchmark::State& state, std::string engine) {
  RunStore* store = databases().store(engine);
  if (!store) {
    state.SkipWithError("no PostgreSQL server (set VELK_BENCH_POSTGRES or install postgresql)");
    return;
  }
  std::int64_t const n = state.range(0);
  ensureTwoRuns(*store, n);
  auto latest = store->resolve(seriesFor(n));
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto counts = store->diffCounts(latest.previousId, latest.id);
    benchmark::DoNotOptimize(counts.unchanged);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

int const registered = [] {
  using Bench = void (*)(benchmark::State&, std::string);
  std::pair<char const*, Bench> const benchmarks[] = {
      {"StoreRun/", BM_StoreRun}, {"LoadRun/", BM_LoadRun}, {"DiffRuns/", BM_DiffRuns}};
  for (std::string engine : {"sqlite", "postgres"}) {
    for (auto const& [name, function] : benchmarks) {
      benchmark::RegisterBenchmark((name + engine).c_str(), function, engine)
          ->Arg(100000)
          ->Arg(1000000)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
