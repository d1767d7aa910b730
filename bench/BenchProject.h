// Generated projects for the benchmarks: source files and the error files an analyser would have written for
// them, made with the library's error-file writer (M_OutputRavedi).
//
// A project has a shape (ProjectShape, one row of projectShapes()). The first shape, "mixed", follows what
// analysers report on real code bases: 100 diagnostics per source file; about three parameters per diagnostic
// (identifiers and type names drawn from a skewed vocabulary, one in twenty with a text list, one in fifty with a
// sub-message list); a fifth of the diagnostics in shared headers reached through one or two includes (the same
// header diagnostic reported by several translation units, so they fold into groups); a tenth inside macro
// expansions; locations, file names and macro names repeated within a file, so the writer emits back-references; a
// few pragma-hidden diagnostics and hard errors; three suppression records per file. The other shapes change one
// dimension of that mix: many small files, few large ones, heavy header sharing, deep include and macro chains.
//
// Projects are deterministic and kept in the benchmark data folder (BenchSupport.h), one folder per shape, size and
// generator version; a later run reuses them.
#ifndef VELK_BENCH_BENCHPROJECT_H
#define VELK_BENCH_BENCHPROJECT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkbench {

struct ProjectShape {
  char const* name;
  std::size_t diagnosticsPerFile;
  std::uint32_t headerTenths;    // tenths of the diagnostics reported in shared headers
  std::uint32_t macroTenths;     // tenths inside macro expansions
  std::size_t headers;           // shared headers in the project; 0: one per twenty sources, at least four
  std::size_t headersPerSource;  // shared headers each source includes (at most `headers`)
  int includeDepth;              // headers in the include chain from a source to its deepest shared header
  std::uint32_t sitesPerHeader;  // distinct diagnostics of a header that the sources report
  int macroDepth;                // most nested expansions of one macro diagnostic
  std::uint32_t nestChance[2];   // chance (numerator, denominator) that an expansion nests one level deeper
};

// The shapes, the default mix first. Every shape writes at most kMaxParameters parameters per diagnostic.
std::vector<ProjectShape> const& projectShapes();
constexpr std::size_t kMaxParameters = 7;

struct BenchProject {
  std::string root;                     // the project folder
  std::string outputDirectory;          // where the error files are
  std::vector<std::string> sources;     // absolute paths of the source files (empty files that exist)
  std::vector<std::string> errorFiles;  // the error file of each source file, in the same order
  std::size_t diagnostics = 0;          // top-level diagnostics in all error files
  std::size_t bytes = 0;                // total size of the error files
};

// The project of the given shape with `diagnostics` top-level diagnostics (rounded up to whole files), generated
// on first use. Throws std::runtime_error when it cannot be written.
BenchProject const& benchProject(std::size_t diagnostics, ProjectShape const& shape = projectShapes().front());

// A benchmark on one generated project shape; its size is state.range(0).
using ShapeBenchmark = void (*)(benchmark::State&, ProjectShape const&);

// Registers fn as "<name>/<shape>/<n>" for every shape at 100k and 1M diagnostics, timed in milliseconds. Returns
// the registered benchmarks for further settings.
std::vector<benchmark::internal::Benchmark*> registerForShapes(std::string const& name, ShapeBenchmark fn);

}  // namespace velkbench

#endif
