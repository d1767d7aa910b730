// Fingerprints: the identities of a file's top-level diagnostics (struct Fingerprint of Report.h), which the JSON and
// SARIF forms show and comparisons with a baseline go by.
//
// All are 64-bit FNV-1a hashes, shown as 16 lower-case hex digits. Equal diagnostics are those with the same path
// (as shown: relative to the source root when below it), rule id and parameters; occurrences are counted in report
// order (line, column, message number).
//   group    hash of the path, the rule id and the parameters: the same for equal diagnostics ("groupKey").
//   value    the fingerprint. When the file lies below the source root and can be read there, and has the
//            diagnostic's line: hash of the group's text, the text of that line with every white-space character
//            (space, tab, carriage return, vertical tab, form feed) removed (of its first kSourceLineLimit bytes, as
//            decoded in the source encoding), and the diagnostic's occurrence among the equal diagnostics whose lines
//            have that same text. Elsewhere (no source, a line beyond its end, no location): the legacy rule.
//   legacy   hash of the group's text and the occurrence among the equal diagnostics: the fingerprint of JSON format
//            version 2 and of SARIF's "zoxDiagnostic/v1", by which baselines of those versions are matched.
// So a fingerprint does not move when lines are inserted or removed above or below its diagnostic, when the code
// is re-indented, when zox runs from another directory with the same --source-root, or when another equal
// diagnostic with another line text comes or goes; it moves when its path, rule id or parameters change, when the
// text of its line changes (beyond white space), when an equal diagnostic on a line of the same text comes or goes
// before it, and when the source becomes readable or unreadable.
#ifndef VELK_TOOLS_ZOX_MODEL_FINGERPRINTS_H
#define VELK_TOOLS_ZOX_MODEL_FINGERPRINTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/Report.h"
#include "input/SourceRoot.h"

namespace zox {

// The fingerprints of all top-level diagnostics of a file, in its order. Reads the file's source (below the root,
// in its encoding) when the file lies below the root; reads nothing else, so it may run on any thread. identityPath,
// when not empty, is the shown path the hashes take instead of the file's own (a renamed file's old path, so that
// its diagnostics pair with those of the old name); the line texts are still read from the file itself.
std::vector<Fingerprint> computeFingerprints(FileReport const& file, SourceRoot const& root, int runLanguage,
                                             std::string const& identityPath = std::string());

// The group key of a diagnostic with this rule id and parameters in the file whose pathKey() is given. The path's
// part is computed once per file.
std::uint64_t pathKey(std::string const& shownPath);
std::uint64_t groupKey(std::uint64_t pathKey, std::string const& ruleId, std::vector<std::string> const& parameters);

// The fingerprint (value) of the occurrence-th diagnostic (from 0) whose group and line text gave lineKey.
std::uint64_t occurrenceFingerprint(std::uint64_t lineKey, int occurrence);

// A hash as 16 lower-case hex digits, leading zeros kept.
std::string hex16(std::uint64_t hash);

// The hash of 16 lower-case hex digits; false when text is not that.
bool parseHex16(std::string const& text, std::uint64_t& hash);

}  // namespace zox

#endif
