// The overview of the HTML page: totals by state and level, the comparison's counts and the bar charts (see
// HtmlWriter.h).
#include <algorithm>
#include <map>
#include <utility>

#include "output/HtmlPage.h"
#include "output/HtmlWriter.h"
#include "output/TextSafety.h"

namespace zox {

namespace {

// label cut to at most max characters; keepEnd keeps its end (for paths) instead of its start.
std::string shortLabel(std::string const& label, std::size_t max, bool keepEnd) {
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character, so the cut
  // counts characters, not bytes.
  std::vector<std::size_t> starts;  // the byte offset of every character
  for (std::size_t i = 0; i < label.size(); ++i) {
    if ((static_cast<unsigned char>(label[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= max) return label;
  // This keeps the last max-1 characters behind the marker. For example, a 50-character path with
  // max 40 becomes the marker plus its last 39 characters, 40 in all.
  if (keepEnd) return "\xE2\x80\xA6" + label.substr(starts[starts.size() - (max - 1)]);
  // Cutting at the start of character max-1 keeps characters 0 to max-2, and the marker makes max.
  return label.substr(0, starts[max - 1]) + "\xE2\x80\xA6";
}

// The indices of the (at most kChartBars) entries with most reported diagnostics, most first, equal counts by name.
template <typename Entry, typename Name>
std::vector<std::size_t> mostReported(std::vector<Entry> const& entries, Name name) {
  std::vector<std::size_t> order;
  // Entries with nothing reported are left out, so no chart draws a zero bar.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].reported > 0) order.push_back(i);
  }
  std::size_t const shown = std::min(order.size(), kChartBars);
  // Only the first `shown` indices are ordered; the rest are dropped by the resize below.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                    [&](std::size_t a, std::size_t b) {
                      if (entries[a].reported != entries[b].reported) return entries[a].reported > entries[b].reported;
                      return name(entries[a]) < name(entries[b]);
                    });
  order.resize(shown);
  return order;
}

}  // namespace

void HtmlPage::barChart(char const* id, std::string const& title, std::vector<Bar> const& bars) {
  int const rowHeight = 22;
  int const labelWidth = 220;
  int const barWidth = 260;
  int const width = labelWidth + barWidth + 70;
  int const height = static_cast<int>(bars.size()) * rowHeight + 8;
  // Starting at 1 keeps the division below from dividing by zero.
  int maximum = 1;
  for (Bar const& bar : bars) maximum = std::max(maximum, bar.value);
  m_buf += "<figure class=\"chart\" id=\"";
  m_buf += id;
  m_buf += "\"><figcaption>";
  text(title);
  m_buf += "</figcaption>";
  if (bars.empty()) {
    m_buf += "<p class=\"note\">Nothing reported.</p></figure>\n";
    return;
  }
  m_buf += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + ' ' + std::to_string(height) +
           "\" role=\"img\" aria-label=\"";
  text(title);
  m_buf += "\">";
  int y = 4;
  for (Bar const& bar : bars) {
    // The length is scaled to barWidth and is at least 1 pixel. For example, with values 50 and 10
    // (maximum 50), the lengths are 260 and 52. The long long product keeps value*260 from
    // overflowing int.
    int const length = std::max(1, static_cast<int>(static_cast<long long>(bar.value) * barWidth / maximum));
    m_buf += bar.href.empty() ? "<g>" : "<a href=\"" + bar.href + "\">";
    m_buf += "<title>";
    text(bar.tooltip);
    m_buf += ": " + std::to_string(bar.value) + "</title><text class=\"label\" x=\"" + std::to_string(labelWidth - 6) +
             "\" y=\"" + std::to_string(y + 15) + "\">";
    text(bar.label);
    m_buf += "</text><rect class=\"bar " + bar.cssClass + "\" x=\"" + std::to_string(labelWidth) + "\" y=\"" +
             std::to_string(y + 2) + "\" width=\"" + std::to_string(length) + "\" height=\"" +
             std::to_string(rowHeight - 6) + "\"/><text class=\"value\" x=\"" +
             std::to_string(labelWidth + length + 6) + "\" y=\"" + std::to_string(y + 15) + "\">" +
             std::to_string(bar.value) + "</text>";
    m_buf += bar.href.empty() ? "</g>" : "</a>";
    y += rowHeight;
  }
  m_buf += "</svg></figure>\n";
}

void HtmlPage::overview(Report const& report) {
  Summary const& s = report.summary();
  m_buf += "<section id=\"overview\"><h2>Overview</h2>\n<ul class=\"cards\">";
  std::pair<char const*, int> const cards[] = {{"files with diagnostics", s.files},
                                               {"diagnostics", s.diagnostics},
                                               {"reported", m_nextId},
                                               {"syntax errors", s.syntaxErrors},
                                               {"error files loaded", s.loaded},
                                               {"error files not loaded", static_cast<int>(report.failures().size())}};
  for (auto const& card : cards) {
    m_buf += "<li><b>" + std::to_string(card.second) + "</b> ";
    m_buf += card.first;
    m_buf += "</li>";
  }
  m_buf += "</ul>\n";
  // The comparison cards appear only when a baseline is compared, and come from the selection's
  // counts.
  if (comparing()) {
    // The comparison's counts are complete: neither --new-only nor --show-suppressed narrows them.
    ComparisonCounts const& counts = m_settings.selection->counts();
    m_buf += "<ul class=\"cards comparison\"><li><b>" + std::to_string(counts.fresh) + "</b> new</li><li><b>" +
             std::to_string(counts.unchanged) + "</b> unchanged</li><li><b>" + std::to_string(counts.absent) +
             "</b> absent (in the baseline, gone now)</li></ul>\n";
  }
  totals();
  charts();
  // This closing div ends the charts container that charts() opens and leaves open, so totals()
  // and charts() must run before it.
  m_buf += "</div>\n</section>\n";
  flush();
}

// The table of every top-level diagnostic by level and state.
void HtmlPage::totals() {
  m_buf += "<table class=\"totals\"><caption>Diagnostics by level and state</caption><thead><tr>"
           "<th>Level</th>";
  for (std::size_t state = 0; state < stateCount(); ++state) {
    m_buf += "<th>";
    m_buf += kHtmlStateNames[state];
    m_buf += "</th>";
  }
  m_buf += "<th>all</th></tr></thead><tbody>";
  // Counts are merged across rules into one row per (level, name). Reverse iteration puts the
  // highest level first.
  std::map<std::pair<int, std::string>, std::array<int, kHtmlStates>> levels;
  for (RuleEntry const& rule : m_rules) {
    std::array<int, kHtmlStates>& counts = levels[{rule.level, rule.levelName}];
    for (std::size_t state = 0; state < kHtmlStates; ++state) counts[state] += rule.all[state];
  }
  std::array<int, kHtmlStates> columns{};
  // Highest level first; a level known only from absent diagnostics has no row.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (std::all_of(it->second.begin(), it->second.end(), [](int count) { return count == 0; })) continue;
    m_buf += "<tr class=\"sev-";
    m_buf += severityOf(it->first.first);
    m_buf += "\"><th>";
    text(it->first.second);
    m_buf += "</th>";
    int all = 0;
    // Rows, header and footer use stateCount() columns, while the merge above adds all
    // kHtmlStates. The "all" cell sums only the shown columns.
    for (std::size_t state = 0; state < stateCount(); ++state) {
      m_buf += "<td>" + std::to_string(it->second[state]) + "</td>";
      columns[state] += it->second[state];
      all += it->second[state];
    }
    m_buf += "<td>" + std::to_string(all) + "</td></tr>";
  }
  // Each footer cell is the column sum of the shown rows; the last cell is their grand total.
  m_buf += "</tbody><tfoot><tr><th>all</th>";
  int total = 0;
  for (std::size_t state = 0; state < stateCount(); ++state) {
    m_buf += "<td>" + std::to_string(columns[state]) + "</td>";
    total += columns[state];
  }
  m_buf += "<td>" + std::to_string(total) + "</td></tr></tfoot></table>\n";
}

// The bar charts of the reported diagnostics: per level, the most frequent rules, the files with most.
void HtmlPage::charts() {
  m_buf += "<div class=\"charts\">\n";
  // Reported diagnostics per level, highest level first.
  std::map<std::pair<int, std::string>, int> perLevel;
  for (RuleEntry const& rule : m_rules) {
    // Only reported diagnostics count here, so a level with none reported has no bar.
    if (rule.reported > 0) perLevel[{rule.level, rule.levelName}] += rule.reported;
  }
  std::vector<Bar> bars;
  for (auto it = perLevel.rbegin(); it != perLevel.rend(); ++it) {
    bars.push_back({it->first.second, "level " + it->first.second, "",
                    std::string("sev-") + severityOf(it->first.first), it->second});
  }
  barChart("chart-levels", "Reported diagnostics per level", bars);

  // Rules are ranked by reported count, with ties broken by rule id.
  std::vector<std::size_t> order = mostReported(m_rules, [](RuleEntry const& rule) { return rule.id; });
  bars.clear();
  for (std::size_t i : order) {
    RuleEntry const& rule = m_rules[i];
    bars.push_back({rule.id + " " + rule.levelName, rule.id + " (" + rule.levelName + ") " + rule.text, "",
                    std::string("sev-") + rule.severity, rule.reported});
  }
  // The title counts the bars actually drawn, at most kChartBars.
  barChart("chart-rules", "The " + std::to_string(order.size()) + " most frequent rules", bars);

  // Files are ranked the same way, with ties broken by shown path.
  order = mostReported(m_files, [](FileEntry const& entry) { return entry.shown; });
  bars.clear();
  for (std::size_t i : order) {
    FileEntry const& entry = m_files[i];
    std::string const name = entry.shown.empty() ? std::string("(no location)") : validUtf8(entry.shown);
    // The label keeps the path's end, cut to 40 characters, and the tooltip keeps the whole name.
    // The link "#f" plus the index points at the file's entry by its position in m_files.
    bars.push_back({shortLabel(name, 40, true), name, "#f" + std::to_string(i), "file", entry.reported});
  }
  barChart("chart-files", "The " + std::to_string(order.size()) + " files with most diagnostics", bars);
}

}  // namespace zox
