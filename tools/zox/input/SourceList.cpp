// Reading a list of source files (see SourceList.h).
#include "input/SourceList.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>

#include "text/U_FileInput.h"

namespace zox {

namespace {

// Reads the lines of stream into sources within the bounds of SourceList.h; false with reason on failure. Reads in
// blocks rather than by line, so that endless input without line ends stops at the limit too.
bool readLines(std::istream& stream, std::vector<std::string>& sources, std::string& reason) {
  std::size_t total = 0;
  std::string line;
  auto const takeLine = [&sources](std::string& text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t const start = text.find_first_not_of(" \t");
    if (start != std::string::npos && text[start] != '#') sources.push_back(text.substr(start));
    text.clear();
  };
  char block[65536];
  while (stream) {
    stream.read(block, sizeof block);
    std::size_t const got = static_cast<std::size_t>(stream.gcount());
    total += got;
    if (total > kMaxSourceListBytes) {
      reason = "more than " + std::to_string(kMaxSourceListBytes >> 20) + " MiB";
      return false;
    }
    char const* at = block;
    char const* const end = block + got;
    while (at < end) {
      char const* newline = static_cast<char const*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      line.append(at, newline ? newline : end);
      if (line.size() > kMaxSourceLineBytes) {
        reason = "a line is longer than " + std::to_string(kMaxSourceLineBytes >> 10) + " KiB";
        return false;
      }
      if (!newline) break;
      takeLine(line);
      if (sources.size() > kMaxSources) {
        reason = "more than " + std::to_string(kMaxSources) + " sources";
        return false;
      }
      at = newline + 1;
    }
  }
  if (!line.empty()) takeLine(line);
  if (stream.bad()) {
    reason = "read error";
    return false;
  }
  return true;
}

}  // namespace

bool readSourceList(std::string const& file, std::vector<std::string>& sources, std::string& reason) {
  if (file == "-") return readLines(std::cin, sources, reason);
  std::filebuf named;
  U_FileInputStatus const status = U_openRegularFile(U_String(file), kMaxSourceListBytes, named);
  if (status != U_FileInputStatus::kOpened) {
    reason = U_describeFileInputStatus(status);
    if (status == U_FileInputStatus::kTooLarge)
      reason += " (more than " + std::to_string(kMaxSourceListBytes >> 20) + " MiB)";
    return false;
  }
  std::istream in(&named);
  return readLines(in, sources, reason);
}

}  // namespace zox
