// Statistics: counts over the top-level diagnostics a report holds (after its filters and --new-only): per rule, per
// level, per file (the kTopFiles largest are shown) and per state. The states are those of the summary (active,
// suppressed by comment, suppressed by baseline entry, hidden) and, when a baseline is compared, new, unchanged and
// absent; absent diagnostics are counted only there, as they are not part of the run.
//
// Rules and files are ordered by count (largest first), then by id or path; levels by level, then name. The text
// form writes them as lines (TextWriter.cpp), the JSON and SARIF forms as an object (ModelJson.h).
#ifndef VELK_TOOLS_ZOX_MODEL_STATISTICS_H
#define VELK_TOOLS_ZOX_MODEL_STATISTICS_H

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "input/MessageCatalog.h"
#include "model/Report.h"

namespace zox {

class Statistics {
 public:
  static std::size_t const kTopFiles = 20;

  struct RuleCount {
    std::string ruleId;
    int language;
    int messageNumber;
    std::string text;
    int count;
  };
  struct LevelCount {
    std::string levelName;
    int level;  // kUnknownLevel when levels are unknown
    int count;
  };

  explicit Statistics(int runLanguage) : m_runLanguage(runLanguage) {}

  void add(VELK::ZOXAPI::ZOXDiagnostic const& d, std::string const& shownPath, BaselineState state,
           MessageCatalog& catalog);
  void addAbsent(int count) { m_absent += count; }
  void setComparing() { m_comparing = true; }

  std::vector<RuleCount> rules(MessageCatalog& catalog) const;
  std::vector<LevelCount> levels() const;
  std::vector<std::pair<std::string, int>> topFiles() const;
  // The state names and counts, in the order of the JSON members.
  std::vector<std::pair<char const*, int>> states() const;

 private:
  int m_runLanguage;
  bool m_comparing = false;
  std::map<std::pair<int, int>, int> m_rules;           // (language, number)
  std::map<std::pair<int, std::string>, int> m_levels;  // (level, name)
  std::map<std::string, int> m_files;
  int m_active = 0;
  int m_suppressedByComment = 0;
  int m_suppressedByBaseline = 0;
  int m_hidden = 0;
  int m_new = 0;
  int m_unchanged = 0;
  int m_absent = 0;
};

}  // namespace zox

#endif
