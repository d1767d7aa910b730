// Replacement of ill-formed UTF-8 and escaping for one-line output (see TextSafety.h).
#include "output/TextSafety.h"

#include <cstdio>

#include "Utf8Sequence.h"

namespace zox {

namespace {

// Written once for each byte at which utf8SequenceLength finds no sequence, so one bad byte costs
// three output bytes.
char const kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

// ASCII bytes are stepped over one at a time; any other byte must start a sequence of the length
// utf8SequenceLength reports, and a zero length means invalid. Empty text counts as valid.
bool isValidUtf8(char const* text, std::size_t size) {
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  std::size_t i = 0;
  while (i < size) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t const n = utf8SequenceLength(p + i, size - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void appendValidUtf8(std::string& out, char const* text, std::size_t size) {
  // Valid text is copied whole, skipping the per-sequence walk.
  if (isValidUtf8(text, size)) {
    out.append(text, size);
    return;
  }
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  std::size_t i = 0;
  while (i < size) {
    std::size_t const n = utf8SequenceLength(p + i, size - i);
    // Only the one bad byte is replaced and the walk resumes at the next byte, so two stray bytes
    // give two replacements.
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text + i, n);
      i += n;
    }
  }
}

std::string validUtf8(std::string const& text) {
  if (isValidUtf8(text.data(), text.size())) return text;
  std::string out;
  out.reserve(text.size() + 8);
  appendValidUtf8(out, text.data(), text.size());
  return out;
}

std::string singleLine(std::string const& text) {
  // Most texts are printable ASCII throughout, which the rules leave as they are: one pass finds out.
  std::size_t plain = 0;
  while (plain < text.size()) {
    unsigned char const c = static_cast<unsigned char>(text[plain]);
    if (c < 0x20 || c >= 0x7F) break;
    ++plain;
  }
  // Text whose bytes all lie in 0x20..0x7E is returned unchanged.
  if (plain == text.size()) return text;
  // Replacing first means the multi-byte checks below see only well-formed sequences.
  std::string const valid = validUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(valid[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: after the replacement rule, 0xC2 is always followed by a continuation byte (>= 0x80).
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(valid[i + 1]));
      out += buffer;
      ++i;
    } else if (c == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(valid[i + 2]) == 0xA8 || static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace zox
