// The results facade on the generated project (BenchProject.h) at 10k, 100k and 1M diagnostics.
//
//   Aggregate/zox/<n>:  ZOX::add of every source file (each loads its error file into the collection) and one
//                       ZOX::aggregate. Clearing the previous iteration's state is not timed.
//   Aggregate/sort/<n>: the grouping floor: one std::sort of the same diagnostics, held as plain records (file path,
//                       line, column, message number, parameter texts), by those fields in that order.
//   Query/zox/<n>:      ZOX::getDiagnostics for every file that has diagnostics (ZOX::getAllFiles), then the
//                       records deleted; the project is loaded and aggregated beforehand.
// Items are the top-level diagnostics of the project (for Query: the records returned).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "api/ZOX.h"
#include "message/M_Diagnostic.h"
#include "message/M_InputRavedi.h"
#include "message/M_ParamType.h"
#include "text/QL_String.h"

using VELK::ZOXAPI::ZOX;
using VELK::ZOXAPI::ZOXDiagnostic;

namespace {

// Adds every source file of the project; false when one did not load.
bool addAll(ZOX& zox, velkbench::BenchProject const& project) {
  for (std::string const& source : project.sources) {
    if (zox.add(source, project.outputDirectory, VELK::ZOXAPI::ZOX_LANGUAGE_1) != 0) return false;
  }
  return true;
}

void BM_AggregateZox(benchmark::State& state) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)));
  for (auto _ : state) {
    ZOX zox;
    if (!addAll(zox, project)) {
      state.SkipWithError("an error file did not load");
      return;
    }
    zox.aggregate();
    benchmark::DoNotOptimize(zox.getDiagnosticTotal());
    state.PauseTiming();
    zox.resetAllContainers();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(project.diagnostics));
}

struct PlainDiagnostic {
  std::string file;
  int line;
  int column;
  int number;
  std::vector<std::string> texts;

  bool operator<(PlainDiagnostic const& o) const {
    return std::tie(file, line, column, number, texts) < std::tie(o.file, o.line, o.column, o.number, o.texts);
  }
};

// The project's diagnostics as plain records, in file order.
std::vector<PlainDiagnostic> plainDiagnostics(velkbench::BenchProject const& project) {
  std::vector<PlainDiagnostic> out;
  out.reserve(project.diagnostics);
  for (std::size_t i = 0; i < project.sources.size(); ++i) {
    U_BPtr<M_InputRavedi> in = M_InputRavedi::openForSourceFileWithErrorFile(
        QL_String::createSystem(U_String(project.sources[i])), QL_String::createSystem(U_String(project.errorFiles[i])));
    if (!in.isSet()) continue;
    for (auto it = in->getDiagBegin(); it != in->getDiagEnd(); ++it) {
      M_Diagnostic const& d = **it;
      PlainDiagnostic p{d.location.getFilename().isSet() ? d.location.getFilename().getAbsPath().str() : std::string(),
                        d.location.getLine(), d.location.getColumn(), d.msgId, {}};
      for (U_BPtr<M_ParamType> const& param : d.params) p.texts.push_back(M_getParamAsString(*param));
      out.push_back(std::move(p));
    }
  }
  return out;
}

void BM_AggregateSortFloor(benchmark::State& state) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)));
  state.SetLabel("floor");
  std::vector<PlainDiagnostic> const original = plainDiagnostics(project);
  if (original.size() != project.diagnostics) {
    state.SkipWithError("an error file did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PlainDiagnostic> records = original;
    state.ResumeTiming();
    std::sort(records.begin(), records.end());
    benchmark::DoNotOptimize(records.data());
    state.PauseTiming();
    records.clear();
    records.shrink_to_fit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(project.diagnostics));
}

void BM_QueryZox(benchmark::State& state) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)));
  ZOX zox;
  if (!addAll(zox, project)) {
    state.SkipWithError("an error file did not load");
    return;
  }
  zox.aggregate();
  std::vector<std::string> files;
  zox.getAllFiles(&files);
  std::size_t records = 0;
  for (auto _ : state) {
    records = 0;
    std::vector<ZOXDiagnostic*> out;
    for (std::string const& file : files) {
      zox.getDiagnostics(file, &out);
      records += out.size();
      VELK::ZOXAPI::ZOXDeleteDiagnostics(out);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(records));
  state.counters["records"] = double(records);
  state.counters["files"] = double(files.size());
  zox.resetAllContainers();
}

#define VELK_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_AggregateZox)->Name("Aggregate/zox") VELK_SIZES;
BENCHMARK(BM_AggregateSortFloor)->Name("Aggregate/sort") VELK_SIZES;
BENCHMARK(BM_QueryZox)->Name("Query/zox") VELK_SIZES;

}  // namespace

BENCHMARK_MAIN();
