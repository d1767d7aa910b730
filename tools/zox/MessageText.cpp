// Placeholder substitution for message texts; the syntax is described in MessageText.h.
#include "MessageText.h"

#include <cctype>
#include <cstddef>

namespace zox {

char const* const kSubDiagnosticsParameter = "<subdiags>";

namespace {

// Reads the digits at text[pos...]; returns how many there are and sets number (saturated, never overflows).
std::size_t readNumber(std::string const& text, std::size_t pos, std::size_t& number) {
  std::size_t count = 0;
  number = 0;
  while (pos + count < text.size() && std::isdigit(static_cast<unsigned char>(text[pos + count]))) {
    if (number < 1000000) number = number * 10 + static_cast<std::size_t>(text[pos + count] - '0');
    ++count;
  }
  return count;
}

}  // namespace

bool hasPlaceholders(std::string const& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t number = 0;
    if (readNumber(text, i + 1, number) > 0 && number >= 1) return true;
  }
  return false;
}

std::string formatMessageText(std::string const& text, std::vector<std::string> const& parameters) {
  // Room for the text with every parameter once (and the separators of the listed form), so that a very large
  // parameter is copied once rather than again at each growth of the string.
  std::size_t room = text.size() + 2;
  for (std::string const& p : parameters) room += p.size() + 2;
  std::string out;
  out.reserve(room);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (c != '%' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t number = 0;
    std::size_t const digits = readNumber(text, i + 1, number);
    if (digits > 0 && number >= 1 && number <= parameters.size()) {
      out += parameters[number - 1];
      i += digits;
    } else {
      out += c;  // kept as written; the digits follow as ordinary characters
    }
  }
  if (hasPlaceholders(text)) return out;
  // Appended in place: a parameter may be very large, and each temporary would copy it once more.
  bool listed = false;
  for (std::string const& p : parameters) {
    if (p.empty() || p == kSubDiagnosticsParameter) continue;
    out += listed ? ", " : (out.empty() ? "[" : " [");
    out += p;
    listed = true;
  }
  if (listed) out += "]";
  return out;
}

}  // namespace zox
