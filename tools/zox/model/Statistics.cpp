// Counting the statistics of a report (see Statistics.h).
#include "model/Statistics.h"

#include <algorithm>

#include "model/Rules.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

// Counts one kept diagnostic under its rule, its level and its shown path, then under exactly one
// flag state. Zero flags means active. The comment bit is tested before the baseline bit, so a
// diagnostic with both counts as suppressed by comment. Any other nonzero flags count as hidden.
// Absent diagnostics never pass through here; they arrive through addAbsent.
void Statistics::add(ZOXDiagnostic const& d, std::string const& shownPath, BaselineState state,
                     MessageCatalog& catalog) {
  ZOXMessageInfo const& info = catalog.lookup(d);
  // The key pairs the language with the message number, so the same number in two languages gives
  // two separate rules.
  ++m_rules[{static_cast<int>(d.language), d.messageNumber}];
  // The key holds the name as well as the level, so one level with two names gives two entries,
  // ordered by level and then by name.
  ++m_levels[{info.level, info.levelName}];
  ++m_files[shownPath];
  if (d.flags == 0) {
    ++m_active;
  } else if (d.flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) {
    ++m_suppressedByComment;
  } else if (d.flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) {
    ++m_suppressedByBaseline;
  } else {
    ++m_hidden;
  }
  if (state == BaselineState::kNew) ++m_new;
  if (state == BaselineState::kUnchanged) ++m_unchanged;
}

std::vector<Statistics::RuleCount> Statistics::rules(MessageCatalog& catalog) const {
  std::vector<RuleCount> result;
  for (auto const& entry : m_rules) {
    int const language = entry.first.first;
    int const number = entry.first.second;
    // The text is looked up by message number alone, not by the diagnostic.
    result.push_back(
        {ruleId(language, number, m_runLanguage), language, number, catalog.lookup(number).text, entry.second});
  }
  // The map yields (language, number) order, and the sort replaces it with count first, then rule
  // id. For example, counts A:3, B:5, C:3 come out as B, A, C.
  std::stable_sort(result.begin(), result.end(), [](RuleCount const& a, RuleCount const& b) {
    return a.count != b.count ? a.count > b.count : a.ruleId < b.ruleId;
  });
  return result;
}

std::vector<Statistics::LevelCount> Statistics::levels() const {
  std::vector<LevelCount> result;
  // Map order (level ascending, then name) is kept; each entry is reordered into LevelCount's
  // name, level, count.
  for (auto const& entry : m_levels) result.push_back({entry.first.second, entry.first.first, entry.second});
  return result;
}

std::vector<std::pair<std::string, int>> Statistics::topFiles() const {
  std::vector<std::pair<std::string, int>> result(m_files.begin(), m_files.end());
  // The map gives path order, and the stable sort compares counts only, so files with equal counts
  // stay in path order.
  std::stable_sort(
      result.begin(), result.end(),
      [](std::pair<std::string, int> const& a, std::pair<std::string, int> const& b) { return a.second > b.second; });
  // With 25 files, only the 20 largest are returned.
  if (result.size() > kTopFiles) result.resize(kTopFiles);
  return result;
}

std::vector<std::pair<char const*, int>> Statistics::states() const {
  std::vector<std::pair<char const*, int>> result = {{"active", m_active},
                                                     {"suppressedByComment", m_suppressedByComment},
                                                     {"suppressedByBaseline", m_suppressedByBaseline},
                                                     {"hidden", m_hidden}};
  // The three comparison states appear only after setComparing(). Absent is whatever addAbsent
  // summed.
  if (m_comparing) {
    result.insert(result.end(), {{"new", m_new}, {"unchanged", m_unchanged}, {"absent", m_absent}});
  }
  return result;
}

}  // namespace zox
