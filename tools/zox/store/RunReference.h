// RunReference: how runs are named, and the rules for the names and tags of runs.
//
// A run reference is "ID" (decimal digits: the run with that id), "NAME" (the latest run of the series NAME) or
// "NAME@TAG" (the latest run of the series NAME tagged TAG), each also written with the prefix "run:" ("run:main",
// "run:main@abc123", "run:17"), which the store strips: the prefix lets a command tell a stored run from a file
// name, and either spelling names the same run. The reference is split at its first '@', so a tag may hold '@'.
//
// Series names are 1 to 256 bytes of UTF-8 without control characters (C0, DEL, C1), without '@', not made only of
// digits (that would read as an id) and not starting with "run:". Quotes, spaces, SQL text and any other Unicode
// text are kept as they are. Tags are up to 256 bytes of UTF-8 without control characters; the empty tag means none.
#ifndef VELK_TOOLS_ZOX_STORE_RUNREFERENCE_H
#define VELK_TOOLS_ZOX_STORE_RUNREFERENCE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zox::store {

struct RunReference {
  std::int64_t id = 0;  // > 0: the run with this id; the other members are empty
  std::string series;
  std::string tag;
  bool hasTag = false;
};

// The prefix that marks a run reference among file names.
inline constexpr std::string_view kRunPrefix = "run:";

// True when text starts with "run:".
bool hasRunPrefix(std::string_view text);

// Parses a reference (see above). Throws StoreError (kInvalidArgument) naming what is wrong: an empty reference, an
// id of 0 or beyond 2^63 - 1, an empty name or tag, a name or tag the rules above refuse.
RunReference parseRunReference(std::string_view text);

// The reference in the form the store prints: "17", "main" or "main@abc".
std::string formatRunReference(RunReference const& reference);

// Throw StoreError (kInvalidArgument) with the reason when a series name, a tag or a fingerprint breaks its rules.
// Fingerprints are 1 to 256 bytes of UTF-8 without control characters.
void checkSeriesName(std::string_view name);
void checkTag(std::string_view tag);
void checkFingerprint(std::string_view fingerprint);
// The same rule for other identifying texts (rule ids, the tool version), which may be empty; what names the field.
void checkIdentifierText(std::string_view text, std::size_t maxBytes, char const* what);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view text);

// text in single quotes for a message, on one line and in valid UTF-8: a byte that is not part of well-formed UTF-8
// and every control character is written as \xNN, a backslash as \\ and a single quote as \'.
std::string quotedText(std::string_view text);

}  // namespace zox::store

#endif
