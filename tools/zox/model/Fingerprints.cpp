// Fingerprints of top-level diagnostics (see Fingerprints.h).
#include "model/Fingerprints.h"

#include <algorithm>
#include <map>
#include <utility>

#include "model/Rules.h"
#include "input/SourceLines.h"

using VELK::ZOXAPI::ZOXDiagnostic;

namespace zox {

namespace {

// FNV-1a, 64 bits (the library's U_getStringFNV64a), continued from a state so that shared prefixes are hashed once.
std::uint64_t const kFnvBasis = 0xcbf29ce484222325ull;

std::uint64_t fnv(std::uint64_t hash, char const* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::uint64_t fnv(std::uint64_t hash, std::string const& text) { return fnv(hash, text.data(), text.size()); }

// What follows the group's text for an occurrence: "\n" and its decimal number.
std::uint64_t withOccurrence(std::uint64_t hash, int occurrence) {
  return fnv(hash, "\n" + std::to_string(occurrence));
}

// Marks the line text after the group's text, so that no legacy key equals a key with a line text.
char const kLineTextMark = '\x1e';

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The texts of the given lines (sorted, each > 0) of the source, white space removed; a line the source does not
// have is left out. Empty when the source cannot be read.
std::map<int, std::string> lineTexts(std::string const& file, QTextCodec* codec, std::vector<int> const& lines) {
  std::map<int, std::string> texts;
  if (lines.empty()) return texts;
  SourceLines source(file, codec);
  std::string text;
  std::size_t cut = 0;
  std::size_t next = 0;
  for (int line = 1; next < lines.size() && source.next(text, cut); ++line) {
    if (lines[next] != line) continue;
    text.erase(std::remove_if(text.begin(), text.end(), isWhiteSpace), text.end());
    texts.emplace(line, std::move(text));
    while (next < lines.size() && lines[next] == line) ++next;
  }
  return texts;
}

}  // namespace

std::vector<Fingerprint> computeFingerprints(FileReport const& file, SourceRoot const& root, int runLanguage,
                                             std::string const& identityPath) {
  std::string const shownPath = root.shown(file.path);
  std::map<int, std::string> texts;
  if (!shownPath.empty() && shownPath.front() != '/') {
    std::vector<int> lines;
    for (ZOXDiagnostic const* d : file.diagnostics) {
      if (d->line > 0) lines.push_back(d->line);
    }
    std::sort(lines.begin(), lines.end());
    texts = lineTexts(root.sourceFile(file.path), root.codec(), lines);
  }
  std::map<std::uint64_t, int> groupOccurrences;
  std::map<std::uint64_t, int> lineOccurrences;
  std::vector<Fingerprint> result;
  result.reserve(file.diagnostics.size());
  std::uint64_t const pathHash = pathKey(identityPath.empty() ? shownPath : identityPath);
  for (ZOXDiagnostic const* d : file.diagnostics) {
    Fingerprint f;
    f.group = groupKey(pathHash, ruleId(static_cast<int>(d->language), d->messageNumber, runLanguage), d->parameters);
    f.legacy = withOccurrence(f.group, groupOccurrences[f.group]++);
    auto const text = texts.find(d->line);
    if (text == texts.end()) {
      f.value = f.legacy;
    } else {
      f.lineText = true;
      f.lineKey = fnv(fnv(f.group, &kLineTextMark, 1), text->second);
      f.value = withOccurrence(f.lineKey, lineOccurrences[f.lineKey]++);
    }
    result.push_back(f);
  }
  return result;
}

std::uint64_t pathKey(std::string const& shownPath) { return fnv(kFnvBasis, shownPath + '\n'); }

std::uint64_t groupKey(std::uint64_t pathKey, std::string const& ruleId, std::vector<std::string> const& parameters) {
  std::uint64_t group = fnv(pathKey, ruleId + '\n');
  for (std::string const& p : parameters) {
    group = fnv(group, p);
    group = fnv(group, "\x1f", 1);
  }
  return group;
}

std::uint64_t occurrenceFingerprint(std::uint64_t lineKey, int occurrence) {
  return withOccurrence(lineKey, occurrence);
}

std::string hex16(std::uint64_t hash) {
  std::string hex(16, '0');
  for (std::size_t i = 16; i-- > 0; hash >>= 4) hex[i] = "0123456789abcdef"[hash & 15];
  return hex;
}

bool parseHex16(std::string const& text, std::uint64_t& hash) {
  if (text.size() != 16) return false;
  hash = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    hash = hash << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace zox
