// SourceList: the list of source files a report is made for, read from a file or standard input (--sources-from).
// One path per line; blank lines and lines starting with '#' are skipped, and spaces, tabs and a carriage return
// around a path are dropped. A list is read within fixed bounds (its size, the length of one line, the number of
// sources), so that endless input stops with an error instead of filling the memory.
#ifndef VELK_TOOLS_ZOX_INPUT_SOURCELIST_H
#define VELK_TOOLS_ZOX_INPUT_SOURCELIST_H

#include <cstddef>
#include <string>
#include <vector>

namespace zox {

// Bounds of a source list: its size (a million sources of 256-byte paths), the length of one line (far beyond any
// path the system accepts) and the number of sources.
std::size_t const kMaxSourceListBytes = std::size_t(256) << 20;
std::size_t const kMaxSourceLineBytes = std::size_t(64) << 10;
std::size_t const kMaxSources = std::size_t(1) << 22;

// Appends the sources listed in file ("-": standard input) to sources. A named list must be a regular file (a FIFO
// or a device is refused before it is opened). Returns false on failure, and reason says why.
bool readSourceList(std::string const& file, std::vector<std::string>& sources, std::string& reason);

}  // namespace zox

#endif
