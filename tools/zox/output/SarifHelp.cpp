// Help URIs of SARIF rules (see SarifHelp.h).
#include "output/SarifHelp.h"

#include <cstring>

namespace zox {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters RFC 3986 allows in a URI (unreserved, reserved and '%').
bool isUriCharacter(char c) {
  // The c != 0 test is needed because strchr finds the string's terminating NUL, which would
  // otherwise make '\0' count as a URI character.
  return isAlpha(c) || isDigit(c) || (c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
}

// Expands or checks a template: with out null only checks; false with error on a bad placeholder.
bool expand(std::string const& uriTemplate, std::string const& ruleId, int number, int language, std::string* out,
            std::string* error) {
  for (std::size_t i = 0; i < uriTemplate.size(); ++i) {
    char const c = uriTemplate[i];
    // A doubled brace is one literal brace; this test comes before the lone '}' test, so "}}" is
    // not an error.
    if ((c == '{' || c == '}') && i + 1 < uriTemplate.size() && uriTemplate[i + 1] == c) {
      if (out) *out += c;
      ++i;
      continue;
    }
    if (c == '}') {
      if (error) *error = "a '}' without its '{' (write '}}' for a literal brace)";
      return false;
    }
    if (c != '{') {
      if (out) *out += c;
      continue;
    }
    std::size_t const close = uriTemplate.find('}', i);
    // With no closing brace the name is empty and matches no placeholder, which selects the
    // "without its '}'" message; "{}" gives the unknown-placeholder message instead.
    std::string const name = close == std::string::npos ? "" : uriTemplate.substr(i + 1, close - i - 1);
    if (name == "id") {
      if (out) *out += ruleId;
    } else if (name == "number") {
      if (out) *out += std::to_string(number);
    } else if (name == "language") {
      if (out) *out += std::to_string(language);
    } else {
      if (error) {
        *error = close == std::string::npos
                     ? "a '{' without its '}' (write '{{' for a literal brace)"
                     : "unknown placeholder '{" + name + "}' (the placeholders are {id}, {number} and {language})";
      }
      return false;
    }
    // Moves to the '}'; the loop's increment then steps past it.
    i = close;
  }
  return true;
}

}  // namespace

bool checkHelpUriTemplate(std::string const& uriTemplate, std::string& error) {
  std::size_t const colon = uriTemplate.find(':');
  bool scheme = colon != std::string::npos && colon > 0 && isAlpha(uriTemplate[0]);
  for (std::size_t i = 1; scheme && i < colon; ++i) {
    char const c = uriTemplate[i];
    scheme = isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  }
  // A template with nothing after the colon, such as "https:", is rejected too.
  if (!scheme || colon + 1 == uriTemplate.size()) {
    error = "'" + uriTemplate + "' is not an absolute URI (such as https://example.org/rules/{id}.html)";
    return false;
  }
  for (char c : uriTemplate) {
    if (!isUriCharacter(c) && c != '{' && c != '}') {
      error = "'" + uriTemplate + "' holds a character that a URI does not allow (percent-encode it)";
      return false;
    }
  }
  std::string reason;
  // With out null, expand only validates, so the dummy id, number and language never appear
  // anywhere.
  if (!expand(uriTemplate, "", 0, 0, nullptr, &reason)) {
    error = "'" + uriTemplate + "': " + reason;
    return false;
  }
  return true;
}

std::string expandHelpUri(std::string const& uriTemplate, std::string const& ruleId, int number, int language) {
  std::string out;
  expand(uriTemplate, ruleId, number, language, &out, nullptr);
  return out;
}

std::string helpUriInText(std::string const& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Near the end of text, compare sees a shorter substring and fails, so a cut-off prefix never
    // matches.
    std::size_t const prefix = text.compare(at, 8, "https://") == 0 ? 8 : text.compare(at, 7, "http://") == 0 ? 7 : 0;
    if (prefix == 0) continue;
    std::size_t end = at + prefix;
    while (end < text.size() && isUriCharacter(text[end])) ++end;
    // A sentence's closing punctuation is not part of the URI.
    while (end > at + prefix && std::strchr(".,;:!?)'", text[end - 1]) != nullptr) --end;
    if (end > at + prefix) return text.substr(at, end - at);
  }
  return "";
}

}  // namespace zox
