// Path globs, message-number lists and the selection of diagnostics (see Filters.h).
#include "model/Filters.h"

#include <cstdlib>
#include <string>

namespace zox {

// Fills a table from the ends of pattern and path backwards, so each row needs only rows i+1 to
// i+3, which are already done; the cost is the product of the two lengths.
bool globMatch(std::string const& pattern, std::string const& path) {
  std::size_t const m = pattern.size();
  std::size_t const n = path.size();
  // matches[i][j]: pattern from i matches path from j; filled from the ends backwards.
  std::vector<std::vector<char>> matches(m + 1, std::vector<char>(n + 1, 0));
  matches[m][n] = 1;
  for (std::size_t i = m; i-- > 0;) {
    std::vector<char>& row = matches[i];
    bool const doubleStar = pattern[i] == '*' && i + 1 < m && pattern[i + 1] == '*';
    if (doubleStar && i + 2 < m && pattern[i + 2] == '/') {
      // "**/": nothing, or any text that ends with "/".
      std::vector<char> const& rest = matches[i + 3];
      bool afterSlash = false;
      for (std::size_t j = n + 1; j-- > 0;) {
        if (j < n && path[j] == '/' && rest[j + 1]) afterSlash = true;
        row[j] = rest[j] || afterSlash;
      }
    } else if (doubleStar) {
      std::vector<char> const& rest = matches[i + 2];
      // "**" either matches nothing here or takes path[j], '/' included, and keeps matching from
      // j+1.
      for (std::size_t j = n + 1; j-- > 0;) row[j] = rest[j] || (j < n && row[j + 1]);
    } else if (pattern[i] == '*') {
      std::vector<char> const& rest = matches[i + 1];
      // Like "**", but a single "*" cannot take a '/'.
      for (std::size_t j = n + 1; j-- > 0;) row[j] = rest[j] || (j < n && path[j] != '/' && row[j + 1]);
    } else {
      std::vector<char> const& rest = matches[i + 1];
      // row[n] stays 0: a literal or '?' needs one more path character.
      for (std::size_t j = 0; j < n; ++j) {
        bool const same = pattern[i] == '?' ? path[j] != '/' : pattern[i] == path[j];
        row[j] = same && rest[j + 1];
      }
    }
  }
  return matches[0][0] != 0;
}

namespace {

// A message number: decimal digits only, at most nine of them.
bool parseNumber(std::string const& text, int& value) {
  // Nine digits at most keeps the value below 2^31 - 1, so atoi cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::atoi(text.c_str());
  return true;
}

}  // namespace

bool RuleSet::parse(std::string const& list, std::string& error) {
  std::size_t start = 0;
  // The "<=" reads one more item after a trailing comma, so "2012," fails on its empty item; an
  // empty list fails too.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string const item = list.substr(start, end - start);
    std::size_t const dash = item.find('-');
    int first = 0;
    int last = 0;
    // A single number becomes the range N-N. In "1-2-3" the part after the first dash is "2-3",
    // which fails.
    bool const ok = dash == std::string::npos
                        ? parseNumber(item, first) && parseNumber(item, last)
                        : parseNumber(item.substr(0, dash), first) && parseNumber(item.substr(dash + 1), last);
    if (!ok) {
      error = "'" + item + "' in '" + list + "' is not a message number or a range FIRST-LAST (e.g. 2012,3000-3999)";
      return false;
    }
    if (first > last) {
      error = "the range '" + item + "' in '" + list + "' is reversed (its first number is greater than its last; " +
              "write " + std::to_string(last) + "-" + std::to_string(first) + ")";
      return false;
    }
    // Ranges are appended and never merged, so repeated parse calls add to the set.
    m_ranges.emplace_back(first, last);
    start = end + 1;
  }
  return true;
}

bool RuleSet::contains(int number) const {
  for (auto const& range : m_ranges) {
    if (number >= range.first && number <= range.second) return true;
  }
  return false;
}

bool Filters::selectsPath(std::string const& shownPath) const {
  if (!includes.empty()) {
    bool included = false;
    // A path is kept when any include matches; excludes are checked after and still win.
    for (std::string const& pattern : includes) included = included || globMatch(pattern, shownPath);
    if (!included) return false;
  }
  for (std::string const& pattern : excludes) {
    if (globMatch(pattern, shownPath)) return false;
  }
  return true;
}

bool Filters::selectsMessage(int number, int level) const {
  // An empty rule set allows every number.
  if (!rules.empty() && !rules.contains(number)) return false;
  return minLevel < 0 || level >= minLevel;
}

}  // namespace zox
