// A generated project for the benchmarks: source files and the error files an analyser would have written for
// them, made with the library's error-file writer (M_OutputRavedi).
//
// The mix follows what analysers report on real code bases: 100 diagnostics per source file; about three
// parameters per diagnostic (identifiers and type names drawn from a skewed vocabulary, one in twenty with a text
// list, one in fifty with a sub-message list); a fifth of the diagnostics in shared headers reached through one or
// two includes (the same header diagnostic reported by several translation units, so they fold into groups); a
// tenth inside macro expansions; locations, file names and macro names repeated within a file, so the writer emits
// back-references; a few pragma-hidden diagnostics and hard errors; three suppression records per file.
//
// Projects are deterministic and kept in the benchmark data folder (BenchSupport.h), one folder per size and
// generator version; a later run reuses them.
#ifndef VELK_BENCH_BENCHPROJECT_H
#define VELK_BENCH_BENCHPROJECT_H

#include <cstddef>
#include <string>
#include <vector>

namespace velkbench {

struct BenchProject {
  std::string root;                     // the project folder
  std::string outputDirectory;          // where the error files are
  std::vector<std::string> sources;     // absolute paths of the source files (empty files that exist)
  std::vector<std::string> errorFiles;  // the error file of each source file, in the same order
  std::size_t diagnostics = 0;          // top-level diagnostics in all error files
  std::size_t bytes = 0;                // total size of the error files
};

// Diagnostics written per source file.
constexpr std::size_t kDiagnosticsPerFile = 100;

// The project with `diagnostics` top-level diagnostics (rounded up to whole files), generated on first use.
// Throws std::runtime_error when it cannot be written.
BenchProject const& benchProject(std::size_t diagnostics);

}  // namespace velkbench

#endif
