// Filters: which top-level diagnostics a report holds. The same selection applies to every output form, to the
// statistics and to the --fail-on-level gate, and to the absent diagnostics of a baseline comparison.
//
// Paths are matched as they are shown (relative to the source root when below it, else absolute). Glob patterns:
// "*" matches any run of characters other than "/", "?" one character other than "/", "**" any run including "/",
// and "**/" zero or more whole directories ("**/*.h" matches "a.h" and "x/y/a.h"); every other character matches
// itself. A pattern matches the whole path.
#ifndef VELK_TOOLS_ZOX_MODEL_FILTERS_H
#define VELK_TOOLS_ZOX_MODEL_FILTERS_H

#include <string>
#include <utility>
#include <vector>

namespace zox {

// True when pattern matches the whole of path (see above). Time and memory are bounded by the product of the two
// lengths.
bool globMatch(std::string const& pattern, std::string const& path);

// A set of message numbers given as a list of numbers and ranges, "2012,3000-3999".
class RuleSet {
 public:
  // Adds the numbers and ranges of list. Returns false with a reason in error when an item is not a number or a
  // range, or is a range whose first number is greater than its last (the reason then says it is reversed).
  bool parse(std::string const& list, std::string& error);
  bool empty() const { return m_ranges.empty(); }
  bool contains(int number) const;

 private:
  std::vector<std::pair<int, int>> m_ranges;
};

struct Filters {
  std::vector<std::string> includes;  // when not empty, a path must match one of them
  std::vector<std::string> excludes;  // a path matching one of them is left out
  RuleSet rules;                      // when not empty, the message number must be in it
  int minLevel = -1;                  // when >= 0, the message level must be at least this

  // True when no filter is set.
  bool none() const { return includes.empty() && excludes.empty() && rules.empty() && minLevel < 0; }
  bool selectsPath(std::string const& shownPath) const;
  bool selectsMessage(int number, int level) const;
};

}  // namespace zox

#endif
