// Dump: every record of one error file in readable form, for people debugging an analyser: the version and record
// format, the sessions, each diagnostic with its debugging representation, its location context (include chain,
// macro expansions, #line mapping, instantiation, call chain), flags and typed parameters (nested message lists
// recursively), and each suppression record with its kind, tag, message ranges and region.
#ifndef VELK_TOOLS_ZOX_OUTPUT_DUMP_H
#define VELK_TOOLS_ZOX_OUTPUT_DUMP_H

#include <iosfwd>
#include <string>

namespace zox {

// Writes the dump of errorFile to out. Returns false, writing nothing to out, when the file cannot be read as an
// error file (missing, unreadable, of an unknown version or damaged); reason then says which.
// REQUIRES: a ZOX object exists (its global option set is used for the representations).
bool dumpErrorFile(std::ostream& out, std::string const& errorFile, std::string& reason);

}  // namespace zox

#endif
