// Run references, the rules for names, tags and fingerprints, and quoting for messages (see RunReference.h).
#include "store/RunReference.h"

#include <cstdio>

#include "store/StoreError.h"
#include "Utf8Sequence.h"

namespace zox::store {

namespace {

// One byte limit shared by series names, tags and fingerprints; it counts bytes, not characters,
// so 256 bytes may hold as few as 64 four-byte characters.
std::size_t const kMaxNameBytes = 256;

// True when the sequence at p (of the given well-formed length) is a control character: C0, DEL or C1.
bool isControl(unsigned char const* p, std::size_t length) {
  // A one-byte sequence is a control when it is C0 (below 0x20) or DEL.
  if (length == 1) return p[0] < 0x20 || p[0] == 0x7F;
  // C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F, so a second byte below 0xA0 marks
  // them; U+0085, for example, is C2 85.
  return length == 2 && p[0] == 0xC2 && p[1] < 0xA0;  // U+0080 to U+009F
}

// Empty when text is UTF-8 without control characters, else what it has instead.
char const* textProblem(std::string_view text) {
  auto const* p = reinterpret_cast<unsigned char const*>(text.data());
  std::size_t size = text.size();
  std::size_t at = 0;
  // Stops at the first problem, so text holding both bad UTF-8 and a control reports whichever
  // comes first.
  while (at < size) {
    std::size_t length = utf8SequenceLength(p + at, size - at);
    if (length == 0) return "bytes that are not UTF-8";
    if (isControl(p + at, length)) return "a control character";
    at += length;
  }
  return "";
}

[[noreturn]] void refuse(std::string const& message) { throw StoreError(StoreError::Kind::kInvalidArgument, message); }

bool allDigits(std::string_view text) {
  // Empty text is not all digits, so an empty name falls through to the other checks.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  auto const* p = reinterpret_cast<unsigned char const*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = utf8SequenceLength(p + at, text.size() - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string quotedText(std::string_view text) {
  auto const* p = reinterpret_cast<unsigned char const*>(text.data());
  std::string out = "'";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = utf8SequenceLength(p + at, text.size() - at);
    // An ill-formed byte is escaped alone and scanning resumes at the next byte; a control is
    // escaped byte by byte, so U+0085 prints as \xC2\x85.
    if (length == 0 || isControl(p + at, length)) {
      std::size_t count = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < count; ++i) {
        char escape[8];
        // "\xNN" is four characters plus NUL, which fits in eight.
        std::snprintf(escape, sizeof escape, "\\x%02X", p[at + i]);
        out += escape;
      }
      at += count;
      continue;
    }
    // Backslash and quote are single bytes, so the escape goes just before them.
    if (p[at] == '\\' || p[at] == '\'') out += '\\';
    out.append(text.data() + at, length);
    at += length;
  }
  out += '\'';
  return out;
}

bool hasRunPrefix(std::string_view text) { return text.substr(0, kRunPrefix.size()) == kRunPrefix; }

void checkIdentifierText(std::string_view text, std::size_t maxBytes, char const* what) {
  // The size is checked first, so the refusal never quotes an overlong text.
  if (text.size() > maxBytes) {
    refuse(std::string(what) + " is longer than " + std::to_string(maxBytes) + " bytes");
  }
  char const* problem = textProblem(text);
  if (*problem) refuse(std::string(what) + " " + quotedText(text) + " holds " + problem);
}

void checkSeriesName(std::string_view name) {
  // checkIdentifierText accepts empty text, so emptiness is refused here.
  if (name.empty()) refuse("a run name may not be empty");
  checkIdentifierText(name, kMaxNameBytes, "the run name");
  if (name.find('@') != std::string_view::npos) {
    refuse("the run name " + quotedText(name) + " holds '@', which separates a name from a tag in a run reference");
  }
  // Without this rule a series "17" could never be named, since "17" always parses as a run id.
  if (allDigits(name))
    refuse("the run name " + quotedText(name) + " is made only of digits, which would read as a run id");
  if (hasRunPrefix(name))
    refuse("the run name " + quotedText(name) + " starts with 'run:', the prefix of run references");
}

void checkTag(std::string_view tag) { checkIdentifierText(tag, kMaxNameBytes, "the tag"); }

void checkFingerprint(std::string_view fingerprint) {
  if (fingerprint.empty()) refuse("a fingerprint may not be empty");
  checkIdentifierText(fingerprint, kMaxNameBytes, "the fingerprint");
}

RunReference parseRunReference(std::string_view text) {
  // The prefix is stripped once: "run:run:x" leaves "run:x", which checkSeriesName then refuses.
  std::string_view rest = hasRunPrefix(text) ? text.substr(kRunPrefix.size()) : text;
  if (rest.empty()) refuse("the run reference " + quotedText(text) + " names no run (give ID, NAME or NAME@TAG)");
  RunReference reference;
  if (allDigits(rest)) {
    std::int64_t id = 0;
    for (char c : rest) {
      int digit = c - '0';
      // Tests id * 10 + digit <= INT64_MAX without overflowing: with id 922337203685477580, digit
      // 7 passes and digit 8 is refused.
      if (id > (INT64_MAX - digit) / 10) refuse("the run id " + quotedText(rest) + " is too large");
      id = id * 10 + digit;
    }
    // Leading zeros are accepted ("007" is run 7), but "0" and "000" are refused here.
    if (id == 0) refuse("there is no run 0: run ids start at 1");
    reference.id = id;
    return reference;
  }
  // Only the first '@' splits, so "main@a@b" names series "main" with tag "a@b".
  std::size_t at = rest.find('@');
  std::string_view name = rest.substr(0, at);
  // "@abc" is refused here with its own message rather than as an empty name.
  if (name.empty()) refuse("the run reference " + quotedText(text) + " has no run name before '@'");
  checkSeriesName(name);
  reference.series = std::string(name);
  if (at != std::string_view::npos) {
    std::string_view tag = rest.substr(at + 1);
    if (tag.empty()) refuse("the run reference " + quotedText(text) + " has no tag after '@'");
    checkTag(tag);
    reference.tag = std::string(tag);
    reference.hasTag = true;
  }
  return reference;
}

std::string formatRunReference(RunReference const& reference) {
  // A positive id wins over series and tag; the printed form never carries "run:".
  if (reference.id > 0) return std::to_string(reference.id);
  return reference.hasTag ? reference.series + "@" + reference.tag : reference.series;
}

}  // namespace zox::store
