// Resident memory per loaded diagnostic: every shape of generated project (BenchProject.h) at 100k and 1M
// diagnostics added through ZOX and aggregated, measured as the growth of the process's resident set (and of the heap
// in use) from just before the first add to just after aggregate. scripts/bench.sh runs each shape and size in a
// process of its own.
//
//   Memory/zox/<shape>/<n>: counters rss/diag and heap/diag in bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "api/ZOX.h"

namespace {

void BM_MemoryZox(benchmark::State& state, velkbench::ProjectShape const& shape) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
  double rss = 0, heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    VELK::ZOXAPI::ZOX zox;
    velkbench::trimHeap();
    std::size_t const rssBefore = velkbench::residentBytes();
    std::size_t const heapBefore = velkbench::heapInUseBytes();
    state.ResumeTiming();
    for (std::string const& source : project.sources) {
      if (zox.add(source, project.outputDirectory, VELK::ZOXAPI::ZOX_LANGUAGE_1) != 0) {
        state.SkipWithError("an error file did not load");
        return;
      }
    }
    zox.aggregate();
    state.PauseTiming();
    rss = double(velkbench::residentBytes()) - double(rssBefore);
    heap = double(velkbench::heapInUseBytes()) - double(heapBefore);
    zox.resetAllContainers();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(project.diagnostics));
  state.counters["rss/diag"] = rss / double(project.diagnostics);
  state.counters["heap/diag"] = heap / double(project.diagnostics);
}

bool const registered = [] {
  for (benchmark::internal::Benchmark* b : velkbench::registerForShapes("Memory/zox", BM_MemoryZox)) b->Iterations(1);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
