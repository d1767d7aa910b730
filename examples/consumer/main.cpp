// velk_consumer: prints the diagnostics that the analysers left for a project, through the results facade only.
//
//   velk_consumer OUTPUT_DIR SOURCE...
//
// Adds every source file's error file from OUTPUT_DIR, aggregates, and prints one line per diagnostic of every file
// that has any ("file:line:column: message N [parameters]", suppressed and hidden ones marked), sub-diagnostics
// indented, then the totals. Exit status 0, 1 when an error file is unusable, 2 for a usage error.
#include <iostream>
#include <string>
#include <vector>

#include "api/ZOX.h"

namespace {

using VELK::ZOXAPI::ZOXDiagnostic;

void print(ZOXDiagnostic const& d, int depth) {
  std::cout << std::string(2 * depth, ' ') << d.fileName << ':' << d.line << ':' << d.column << ": message "
            << d.messageNumber;
  std::string joined;
  for (std::string const& p : d.parameters) joined += (joined.empty() ? "" : ", ") + p;
  if (!joined.empty()) std::cout << " [" << joined << ']';
  if (d.flags != 0) std::cout << " (inactive, flags " << d.flags << ')';
  std::cout << '\n';
  for (ZOXDiagnostic const* sub : d.subDiagnostics) print(*sub, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: velk_consumer OUTPUT_DIR SOURCE...\n";
    return 2;
  }
  VELK::ZOXAPI::ZOX zox;
  std::string const outputDir = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (zox.add(argv[i], outputDir, VELK::ZOXAPI::ZOX_LANGUAGE_0) != VELK::ZOXAPI::ZOX_OK) {
      std::cerr << "velk_consumer: no usable error file for " << argv[i] << " in " << outputDir << '\n';
      return 1;
    }
  }
  zox.aggregate();

  std::vector<std::string> files;
  zox.getAllFiles(&files);
  int active = 0;
  for (std::string const& file : files) {
    std::vector<ZOXDiagnostic*> records;
    zox.getDiagnostics(file, &records);
    for (ZOXDiagnostic const* d : records) print(*d, 0);
    VELK::ZOXAPI::ZOXDeleteDiagnostics(records);
    active += zox.getActiveCount(file);
  }
  std::cout << files.size() << " files, " << zox.getDiagnosticTotal() << " diagnostics, " << active << " active\n";
  return 0;
}
