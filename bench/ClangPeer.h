// The peer of the error-file loading benchmark: clang's serialized-diagnostics files read through libclang.
//
// makeClangDiagnosticsFile(n) writes a generated C project with the mix of the generated error files (most
// warnings in the main file, a fifth in headers reached through a chain of two includes, a tenth inside a macro
// expansion; warnings with one to four quoted arguments), compiles it once with `clang -fsyntax-only
// --serialize-diagnostics` and keeps the result in the benchmark data folder. Every warning of the project is one
// top-level diagnostic, so the file holds n of them.
#ifndef VELK_BENCH_CLANGPEER_H
#define VELK_BENCH_CLANGPEER_H

#include <cstddef>
#include <string>

namespace velkbench {

// Whether this build can run the peer (libclang and a clang program were found when it was configured).
bool clangPeerAvailable();

// The path of the serialized-diagnostics file with n top-level warnings, made on first use. Throws
// std::runtime_error when clang is missing or fails.
std::string makeClangDiagnosticsFile(std::size_t n);

// Loads the file with clang_loadDiagnostics and visits every diagnostic and its child notes: the spelling location
// (file name, line, column) and the message text. Returns the number of top-level diagnostics; adds the lengths
// of the texts seen to *checksum. Throws std::runtime_error when libclang cannot load the file.
std::size_t loadClangDiagnostics(std::string const& path, std::size_t* checksum);

}  // namespace velkbench

#endif
