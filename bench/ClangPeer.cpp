/*
 * Builds the input of the libclang comparison and reads it back. writeProject lays out main.c plus
 * outer and inner header pairs, makeClangDiagnosticsFile runs the configured clang program on them
 * to get a serialized-diagnostics file, and loadClangDiagnostics walks that file through visit,
 * adding name and message lengths and positions into a checksum. Build macros supply the clang
 * path and libclang support. Without them the functions report that the peer is unavailable or
 * throw.
 */
#include "ClangPeer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#ifdef VELK_HAVE_LIBCLANG
#include <clang-c/CXString.h>
#include <clang-c/Index.h>
#endif

#include "BenchSupport.h"

namespace velkbench {

namespace {

#ifdef VELK_CLANG_PROGRAM
char const* const kClang = VELK_CLANG_PROGRAM;
#else
// A null program means that makeClangDiagnosticsFile always throws and clangPeerAvailable is
// false.
char const* const kClang = nullptr;
#endif

// Headers with warnings, each reached from main.c through outer<k>.h -> inner<k>.h.
std::size_t headerCount(std::size_t n) { return n / 5 / 2000 + 1; }

// The generated line is chosen by i. Lines with i % 10 == 3 use the macro, and lines with i % 10
// of 1 or 6 go to a header. The rest split by i % 3 into a literal conversion, an unused variable
// and a signed/unsigned comparison. For example, n = 10000 gives 10000 / 5 / 2000 + 1 = 2 headers.
void writeProject(std::string const& dir, std::size_t n) {
  std::size_t headers = headerCount(n);
  // The inner streams stay open so that lines can be appended to them during the loop. They and
  // main are closed when the function returns, before clang reads the files.
  std::vector<std::ofstream> inner;
  for (std::size_t k = 0; k < headers; ++k) {
    std::ofstream outer(dir + "/outer" + std::to_string(k) + ".h");
    outer << "#include \"inner" << k << ".h\"\n";
    inner.emplace_back(dir + "/inner" + std::to_string(k) + ".h");
  }
  std::ofstream main(dir + "/main.c");
  for (std::size_t k = 0; k < headers; ++k) main << "#include \"outer" << k << ".h\"\n";
  main << "#define CONVERT(name, value) int name = value\n";
  std::size_t nextHeader = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 3) {
      // In a macro expansion: the warning carries an "expanded from macro" note.
      main << "CONVERT(m" << i << ", " << (i % 97) << ".5);\n";
    } else if (i % 5 == 1) {
      inner[nextHeader] << "int h" << i << " = " << (i % 89) << ".25;\n";
      // Header lines go round robin over the inner headers: i = 1 goes to inner0, i = 6 to inner1
      // and i = 11 back to inner0.
      nextHeader = (nextHeader + 1) % headers;
    } else if (i % 3 == 0) {
      main << "int g" << i << " = " << (i % 83) << ".75;\n";
    } else if (i % 3 == 1) {
      main << "void f" << i << "(void) { int unused" << i << "; }\n";
    } else {
      main << "int s" << i << "(int a, unsigned b) { return a < b; }\n";
    }
  }
}

#ifdef VELK_HAVE_LIBCLANG
// Walks a diagnostic and its child notes depth first, disposing of each child after it is visited.
// A null string from libclang adds nothing to the checksum.
void visit(CXDiagnostic d, std::size_t* checksum) {
  CXSourceLocation loc = clang_getDiagnosticLocation(d);
  CXFile file;
  unsigned line = 0, column = 0, offset = 0;
  clang_getSpellingLocation(loc, &file, &line, &column, &offset);
  CXString name = clang_getFileName(file);
  if (char const* s = clang_getCString(name)) *checksum += std::char_traits<char>::length(s);
  clang_disposeString(name);
  CXString text = clang_getDiagnosticSpelling(d);
  if (char const* s = clang_getCString(text)) *checksum += std::char_traits<char>::length(s);
  clang_disposeString(text);
  *checksum += line + column;
  CXDiagnosticSet children = clang_getChildDiagnostics(d);
  unsigned count = clang_getNumDiagnosticsInSet(children);
  for (unsigned i = 0; i < count; ++i) {
    CXDiagnostic child = clang_getDiagnosticInSet(children, i);
    visit(child, checksum);
    clang_disposeDiagnostic(child);
  }
}
#endif

}  // namespace

bool clangPeerAvailable() {
#ifdef VELK_HAVE_LIBCLANG
  // The peer needs both the libclang headers at build time and a clang program path.
  return kClang != nullptr;
#else
  return false;
#endif
}

std::string makeClangDiagnosticsFile(std::size_t n) {
  if (!kClang) throw std::runtime_error("no clang program");
  std::string dir = dataDirectory() + "/clang-" + std::to_string(n);
  std::string dia = dir + "/main.dia";
  std::string stamp = dia + ".done";
  // The stamp is written only after clang succeeds. So an existing stamp means the file is
  // complete and clang is not run again, while a failed run leaves no stamp and the next call
  // rewrites the project and retries.
  if (fileExists(stamp)) return dia;
  makeDirectories(dir);
  writeProject(dir, n);
  // Both paths are single-quoted for the shell, and clang's warning text on stderr is discarded.
  // Only the exit status decides success.
  std::string command = std::string(kClang) + " -fsyntax-only -Wunused-variable -Wsign-compare -Wliteral-conversion" +
                        " --serialize-diagnostics '" + dia + "' '" + dir + "/main.c' 2>/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("clang failed: " + command);
  std::ofstream(stamp) << n << "\n";
  return dia;
}

std::size_t loadClangDiagnostics(std::string const& path, std::size_t* checksum) {
#ifdef VELK_HAVE_LIBCLANG
  CXLoadDiag_Error error;
  CXString message;
  // A load failure shows only as a null set. The error message is released without being read.
  CXDiagnosticSet set = clang_loadDiagnostics(path.c_str(), &error, &message);
  clang_disposeString(message);
  if (!set) throw std::runtime_error("libclang cannot load " + path);
  unsigned count = clang_getNumDiagnosticsInSet(set);
  for (unsigned i = 0; i < count; ++i) {
    CXDiagnostic d = clang_getDiagnosticInSet(set, i);
    visit(d, checksum);
    clang_disposeDiagnostic(d);
  }
  clang_disposeDiagnosticSet(set);
  // Only top-level diagnostics are counted; child notes add to the checksum but not to this count.
  return count;
#else
  (void)path;
  (void)checksum;
  throw std::runtime_error("built without libclang");
#endif
}

}  // namespace velkbench
