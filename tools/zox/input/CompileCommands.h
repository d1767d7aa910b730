// CompileCommands: the source files of a compilation database (compile_commands.json), the list of translation units
// that C and C++ build systems write.
//
// The database is a JSON array of objects; each needs a "directory" string and a "file" string (other members,
// "command", "arguments", "output", are not read). A relative "file" is resolved against its "directory", and a
// relative "directory" against the directory of the database. The paths are normalised lexically ("." and ".."
// steps, repeated "/") and each is listed once, in the order of first appearance (a file compiled in several
// configurations appears in several entries). The file is read with a streaming reader; a malformed database is
// refused with a reason that names the entry (counted from 1).
#ifndef VELK_TOOLS_ZOX_INPUT_COMPILECOMMANDS_H
#define VELK_TOOLS_ZOX_INPUT_COMPILECOMMANDS_H

#include <string>
#include <vector>

namespace zox {

// Appends the source files of the database to sources. Returns false with a reason in error.
bool readCompileCommands(std::string const& database, std::vector<std::string>& sources, std::string& error);

// path with "." steps, ".." steps after a name and repeated "/" removed; ".." above the root of an absolute path is
// dropped, above the start of a relative one kept.
std::string normalisePath(std::string const& path);

}  // namespace zox

#endif
