// Error-file loading on every shape of generated project (BenchProject.h) at 100k and 1M diagnostics.
//
//   Load/ravedi/<shape>/<n>: every error file opened with M_InputRavedi (which reads it completely), then each
//                            diagnostic's location (file, line, column) and parameter texts visited.
//   Load/read/<shape>/<n>:   the floor: the same files read into memory (open, read, close), nothing decoded.
//   Load/libclang/<n>:       the peer: libclang loading a clang serialized-diagnostics file with n top-level
//                            warnings of the default shape's mix and visiting each location and text (when the
//                            build found libclang).
// Items are top-level diagnostics; bytes are the bytes of the files read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "ClangPeer.h"
#include "message/M_Diagnostic.h"
#include "message/M_InputRavedi.h"
#include "message/M_ParamType.h"
#include "text/QL_String.h"

namespace {

std::size_t visit(M_Diagnostic const& d) {
  std::size_t sum = std::size_t(d.location.getLine() + d.location.getColumn());
  sum += reinterpret_cast<std::uintptr_t>(d.location.getFilename().getHandle()) & 0xff;
  for (U_BPtr<M_ParamType> const& p : d.params) {
    if (!p.isSet()) continue;
    if (U_String const* text = M_getParamStringText(*p)) sum += text->size();
  }
  return sum;
}

using velkbench::ProjectShape;

void BM_LoadRavedi(benchmark::State& state, ProjectShape const& shape) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
  std::vector<QL_String> sources, errorFiles;
  for (std::size_t i = 0; i < project.sources.size(); ++i) {
    sources.push_back(QL_String::createSystem(U_String(project.sources[i])));
    errorFiles.push_back(QL_String::createSystem(U_String(project.errorFiles[i])));
  }
  std::size_t loaded = 0;
  for (auto _ : state) {
    std::size_t sum = 0;
    loaded = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      U_BPtr<M_InputRavedi> in = M_InputRavedi::openForSourceFileWithErrorFile(sources[i], errorFiles[i]);
      if (!in.isSet()) {
        state.SkipWithError("an error file did not load");
        return;
      }
      for (auto it = in->getDiagBegin(); it != in->getDiagEnd(); ++it) {
        sum += visit(**it);
        ++loaded;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  if (loaded != project.diagnostics) state.SkipWithError("diagnostic count differs from the generated one");
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(project.diagnostics));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(project.bytes));
  state.counters["bytes/diag"] = double(project.bytes) / double(project.diagnostics);
}

void BM_LoadReadFloor(benchmark::State& state, ProjectShape const& shape) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)), shape);
  state.SetLabel("floor");
  std::vector<char> buffer;
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::string const& name : project.errorFiles) {
      int fd = open(name.c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("cannot open an error file");
        return;
      }
      std::size_t size = velkbench::fileSize(name);
      buffer.resize(size);
      std::size_t got = 0;
      while (got < size) {
        ssize_t r = read(fd, buffer.data() + got, size - got);
        if (r <= 0) break;
        got += std::size_t(r);
      }
      close(fd);
      total += got;
      benchmark::DoNotOptimize(buffer.data());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(project.diagnostics));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(project.bytes));
}

void BM_LoadLibclang(benchmark::State& state) {
  std::size_t n = std::size_t(state.range(0));
  state.SetLabel("peer");
  std::string dia;
  try {
    dia = velkbench::makeClangDiagnosticsFile(n);
  } catch (std::exception const& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::size_t count = 0;
  for (auto _ : state) {
    std::size_t sum = 0;
    count = velkbench::loadClangDiagnostics(dia, &sum);
    benchmark::DoNotOptimize(sum);
  }
  if (count != n) state.SkipWithError("the serialized file holds another number of diagnostics");
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(velkbench::fileSize(dia)));
  state.counters["bytes/diag"] = double(velkbench::fileSize(dia)) / double(n);
}

bool const registered = [] {
  velkbench::registerForShapes("Load/ravedi", BM_LoadRavedi);
  velkbench::registerForShapes("Load/read", BM_LoadReadFloor);
  if (velkbench::clangPeerAvailable()) {
    benchmark::RegisterBenchmark("Load/libclang", BM_LoadLibclang)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
