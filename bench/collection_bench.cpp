// The results facade on every shape of generated project (BenchProject.h) at 100k and 1M diagnostics.
//
//   Aggregate/zox/<shape>/<n>:     ZOX::add of every source file (each loads its error file into the collection)
//                                  and one ZOX::aggregate. Clearing the previous iteration's state is not timed.
//   Aggregate/compact/<shape>/<n>: the grouping floor: one std::sort of the same diagnostics held as fixed-size
//                                  keys of interned ids (file, line, column, message number, parameter ids).
//   Aggregate/sort/<shape>/<n>:    one std::sort of the same diagnostics held as plain records (file path, line,
//                                  column, message number, parameter texts), by those fields in that order.
//   Query/zox/<shape>/<n>:         ZOX::getDiagnostics for every file that has diagnostics (ZOX::getAllFiles),
//                                  then the records deleted; the project is loaded and aggregated beforehand.
//   Query/view/<shape>/<n>:        ZOX::visitDiagnostics for every such file, reading each view's language, number,
//                                  file name, line, column, flags and parameter texts (what a record holds but its
//                                  sub-records).
//   Query/viewsub/<shape>/<n>:     the same, and every sub-diagnostic visited and read the same way, depth first:
//                                  everything getDiagnostics() returns.
// Items are the top-level diagnostics of the project (for Query: the records returned or visited).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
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

using velkbench::ProjectShape;

void BM_AggregateZox(benchmark::State& state, ProjectShape const& shape) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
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

// The project's diagnostics as plain records, in file order. Reading error files needs the library's session set
// up (options, message bands), which a ZOX object does, also when no other benchmark of the run made one.
std::vector<PlainDiagnostic> plainDiagnostics(velkbench::BenchProject const& project) {
  ZOX const session;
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

// A diagnostic as a fixed-size key: its texts replaced by ids (numbered in order of first appearance), unused
// parameter slots 0.
struct CompactDiagnostic {
  std::uint32_t file;
  std::uint32_t line;
  std::uint32_t column;
  std::uint32_t number;
  std::array<std::uint32_t, velkbench::kMaxParameters> params;

  bool operator<(CompactDiagnostic const& o) const {
    return std::tie(file, line, column, number, params) < std::tie(o.file, o.line, o.column, o.number, o.params);
  }
};

// The plain records as compact keys; an empty vector when one has more parameters than a key holds.
std::vector<CompactDiagnostic> compactDiagnostics(std::vector<PlainDiagnostic> const& plain) {
  std::unordered_map<std::string, std::uint32_t> ids;
  auto intern = [&ids](std::string const& text) {
    return ids.emplace(text, std::uint32_t(ids.size() + 1)).first->second;
  };
  std::vector<CompactDiagnostic> out;
  out.reserve(plain.size());
  for (PlainDiagnostic const& p : plain) {
    if (p.texts.size() > velkbench::kMaxParameters) return {};
    CompactDiagnostic c{intern(p.file), std::uint32_t(p.line), std::uint32_t(p.column), std::uint32_t(p.number), {}};
    for (std::size_t i = 0; i < p.texts.size(); ++i) c.params[i] = intern(p.texts[i]);
    out.push_back(c);
  }
  return out;
}

// Times one std::sort of a fresh copy of `original` per iteration (the copy and its release are not timed).
template <class Record>
void timeSorts(benchmark::State& state, std::vector<Record> const& original) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Record> records = original;
    state.ResumeTiming();
    std::sort(records.begin(), records.end());
    benchmark::DoNotOptimize(records.data());
    state.PauseTiming();
    records.clear();
    records.shrink_to_fit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(original.size()));
}

// The plain records of the project of this shape and size, or null (the benchmark skipped) when not every
// diagnostic loaded. The records of the last project asked for are kept for the next repetition.
std::vector<PlainDiagnostic> const* loadPlain(benchmark::State& state, ProjectShape const& shape) {
  static std::pair<std::string, std::size_t> key;
  static std::vector<PlainDiagnostic> plain;
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
  if (key != std::make_pair(std::string(shape.name), project.diagnostics) || plain.size() != project.diagnostics) {
    plain = {};  // released before the next project is read
    plain = plainDiagnostics(project);
    key = {shape.name, project.diagnostics};
  }
  if (plain.size() == project.diagnostics) return &plain;
  state.SkipWithError("an error file did not load");
  return nullptr;
}

void BM_AggregateSortStrings(benchmark::State& state, ProjectShape const& shape) {
  state.SetLabel("string floor");
  if (std::vector<PlainDiagnostic> const* plain = loadPlain(state, shape)) timeSorts(state, *plain);
}

void BM_AggregateSortCompact(benchmark::State& state, ProjectShape const& shape) {
  state.SetLabel("floor");
  std::vector<PlainDiagnostic> const* plain = loadPlain(state, shape);
  if (!plain) return;
  std::vector<CompactDiagnostic> const keys = compactDiagnostics(*plain);
  if (keys.size() != plain->size()) {
    state.SkipWithError("a diagnostic has more parameters than a compact key holds");
    return;
  }
  timeSorts(state, keys);
  state.counters["key_bytes"] = double(sizeof(CompactDiagnostic));
}

void BM_QueryZox(benchmark::State& state, ProjectShape const& shape) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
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

// Reads every value of a view into a sum (so that nothing is optimised away); with subRecords, its sub-diagnostics
// as well.
class ReadingVisitor : public VELK::ZOXAPI::ZOXDiagnosticVisitor {
 public:
  explicit ReadingVisitor(bool subRecords) : m_SubRecords(subRecords) {}
  bool visit(VELK::ZOXAPI::ZOXDiagnosticView const& v) override {
    sum += std::size_t(v.language()) + std::size_t(v.messageNumber()) + v.fileName().size() + std::size_t(v.line()) +
           std::size_t(v.column()) + v.flags();
    for (std::size_t i = 0, n = v.parameterCount(); i < n; ++i) sum += v.parameter(i).size();
    ++visited;
    if (m_SubRecords) v.visitSubDiagnostics(*this);
    return true;
  }
  std::size_t sum = 0;
  std::size_t visited = 0;

 private:
  bool m_SubRecords;
};

void queryViews(benchmark::State& state, ProjectShape const& shape, bool subRecords) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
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
    for (std::string const& file : files) {
      ReadingVisitor top(subRecords);
      // Counts the top-level views only; the visitor itself counts sub-diagnostics too.
      zox.visitDiagnostics(file, [&](VELK::ZOXAPI::ZOXDiagnosticView const& v) {
        ++records;
        return top.visit(v);
      });
      benchmark::DoNotOptimize(top.sum);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(records));
  state.counters["records"] = double(records);
  state.counters["files"] = double(files.size());
  zox.resetAllContainers();
}

void BM_QueryView(benchmark::State& state, ProjectShape const& shape) { queryViews(state, shape, false); }
void BM_QueryViewSub(benchmark::State& state, ProjectShape const& shape) { queryViews(state, shape, true); }

bool const registered = [] {
  velkbench::registerForShapes("Aggregate/zox", BM_AggregateZox);
  velkbench::registerForShapes("Aggregate/compact", BM_AggregateSortCompact);
  velkbench::registerForShapes("Aggregate/sort", BM_AggregateSortStrings);
  velkbench::registerForShapes("Query/zox", BM_QueryZox);
  velkbench::registerForShapes("Query/view", BM_QueryView);
  velkbench::registerForShapes("Query/viewsub", BM_QueryViewSub);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
