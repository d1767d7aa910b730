// velk_consumer: prints the diagnostics that the analysers left for a project, through the results facade only.
//
//   velk_consumer OUTPUT_DIR SOURCE...
//
// Adds every source file's error file from OUTPUT_DIR, aggregates, and prints one line per diagnostic of every file
// that has any ("file:line:column: level N: text", suppressed and hidden ones marked), sub-diagnostics indented,
// then the totals. Files are printed sorted by path and each file's diagnostics by line, column, message number and
// parameters: the facade lists them in the order of the library's file identities, which changes from run to run. The
// texts come from the product's message file (found through ZOCPPBIN); without one the lines show the message number
// and the parameters. Exit status 0, 1 when an error file is unusable, 2 for a usage error.
#include <algorithm>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "api/ZOX.h"
#include "api/ZOXMessageText.h"

namespace {

using VELK::ZOXAPI::ZOXDiagnostic;

void print(ZOXDiagnostic const& d, VELK::ZOXAPI::ZOXMessageCatalog const& messages, int depth) {
  std::cout << std::string(2 * depth, ' ') << d.fileName << ':' << d.line << ':' << d.column << ": "
            << (messages.empty() ? "message" : messages.levelName(d)) << ' ' << d.messageNumber << ": "
            << messages.text(d);
  if (d.flags != 0) std::cout << " (inactive, flags " << d.flags << ')';
  std::cout << '\n';
  for (ZOXDiagnostic const* sub : d.subDiagnostics) print(*sub, messages, depth + 1);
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

  VELK::ZOXAPI::ZOXMessageCatalog messages;
  std::string reason;
  if (!messages.loadProductFile(&reason)) std::cerr << "velk_consumer: no message texts: " << reason << '\n';

  std::vector<std::string> files;
  zox.getAllFiles(&files);
  std::sort(files.begin(), files.end());
  int active = 0;
  for (std::string const& file : files) {
    std::vector<ZOXDiagnostic*> records;
    zox.getDiagnostics(file, &records);
    std::stable_sort(records.begin(), records.end(), [](ZOXDiagnostic const* a, ZOXDiagnostic const* b) {
      return std::tie(a->line, a->column, a->messageNumber, a->parameters) <
             std::tie(b->line, b->column, b->messageNumber, b->parameters);
    });
    for (ZOXDiagnostic const* d : records) print(*d, messages, 0);
    VELK::ZOXAPI::ZOXDeleteDiagnostics(records);
    active += zox.getActiveCount(file);
  }
  std::cout << files.size() << " files, " << zox.getDiagnosticTotal() << " diagnostics, " << active << " active\n";
  return 0;
}
