// HistoryPage: the HTML form of zox history, one self-contained page written as the history is read.
//
// Like the report's page it needs nothing outside itself (no network, fonts or images; charts are inline SVG) and
// a Content-Security-Policy admits only its own style sheet, by hash; the page has no script. Sections in order:
//   a header naming the series and the number of runs;
//   three inline SVG line charts over the runs, oldest on the left: diagnostics per state (total, active, suppressed
//     by comment, suppressed by baseline, hidden), new and fixed against the run before, and per level the
//     diagnostics of that level; each point has a <title> with its run and value, each line a legend entry;
//   the table of runs (id "runs"): run id, tag, time, the counts, new, fixed;
//   the table of diagnostics (id "diagnostics"), one row per diagnostic ever seen in the series: path, line, rule,
//     level, state (as last seen, or "suppressed by review"), message, the runs it was first and last seen in,
//     the run it was gone in (empty while present) and its review status.
// Every text goes through appendHtmlText() of HtmlWriter.h (valid UTF-8, markup and controls escaped).
#ifndef VELK_TOOLS_ZOX_COMMANDS_HISTORYPAGE_H
#define VELK_TOOLS_ZOX_COMMANDS_HISTORYPAGE_H

#include <string>
#include <vector>

#include "output/OutputSink.h"
#include "store/RunRecords.h"

namespace zox {

class HistoryPage {
 public:
  explicit HistoryPage(OutputSink& out) : m_out(out) {}

  // Writes everything up to the first row of the diagnostics table. REQUIRES: runs is not empty, oldest first.
  void begin(std::string const& series, std::vector<store::HistoryRun> const& runs);
  // One row of the diagnostics table.
  void diagnostic(store::FingerprintSpan const& span, store::TriageEntry const* review, bool byReview);
  // Closes the table and the page.
  void end();

 private:
  OutputSink& m_out;
  std::size_t m_diagnostics = 0;
};

// The start of a page of the store's commands: the document type, the head with its title, style sheet and
// Content-Security-Policy (no script; the style sheet by its hash), and the opening body tag. title is escaped.
std::string storePageHead(std::string const& title);

// The SVG line chart of the values of several lines over the same points (one point a run): a polyline and a
// circle with a <title> per point for each line, the y axis from 0 to a rounded maximum, the x axis labelled with
// some of the labels. Exposed for tests of the drawing alone.
struct ChartLine {
  std::string name;
  std::string colour;  // a CSS colour for the stroke
  std::vector<long long> values;
};
std::string lineChart(std::string const& title, std::vector<std::string> const& labels,
                      std::vector<ChartLine> const& lines);

}  // namespace zox

#endif
