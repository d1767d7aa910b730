// The HTML page of a series' history (see HistoryPage.h).
#include "commands/HistoryPage.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "commands/StoreCommandSupport.h"
#include "output/HtmlWriter.h"

namespace zox {
namespace {

// The style sheet is both inlined in the page head and hashed into its Content-Security-Policy by
// storePageHead, so an edit here changes both together; any other inline style would not be
// admitted by the policy.
char const kStyle[] =
    "body{font-family:sans-serif;margin:1em 2em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.5em}"
    "table{border-collapse:collapse;font-size:.9em}"
    "th,td{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
    "td.n{text-align:right}"
    ".charts{display:flex;flex-wrap:wrap;gap:1em}"
    "svg{border:1px solid #ddd;background:#fff}"
    "svg text{font-size:11px;fill:#333}";

// "sha256-" and the base64 digest of text, as a Content-Security-Policy source.
std::string cspHash(char const* text) {
  // The hash covers the bytes of text up to its terminating NUL, which are exactly the bytes
  // placed between the style tags, as the hash source requires for the browser to match them.
  QByteArray const digest = QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256);
  return "'sha256-" + digest.toBase64().toStdString() + "'";
}

// Short alias of htmlText from HtmlWriter, used for the titles, names, labels and messages put
// into the page and its charts.
std::string html(std::string const& text) { return htmlText(text); }

std::string number(long long value) { return std::to_string(value); }

// The smallest of 1, 2, 5 times a power of ten that is at least value (at least 1).
long long roundedMaximum(long long value) {
  // Tries 1, 2 and 5 times 1, 10, 100 and so on in turn: 37 gives 50, 200 gives 200, and 0 gives
  // 1, so a chart's maximum is never zero and y() in lineChart never divides by it.
  long long step = 1;
  for (;;) {
    for (long long factor : {1LL, 2LL, 5LL}) {
      if (step * factor >= value) return step * factor;
    }
    // Stops before step times 10 or 5 could overflow long long; a value beyond that range is
    // returned unrounded.
    if (step > (1LL << 60) / 10) return value;
    step *= 10;
  }
}

// One decimal place keeps the SVG short: 56 becomes "56.0" and 113.333 becomes "113.3".
std::string coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace

// Every line shares one y scale, from 0 to the rounded maximum over all values of all lines, and
// points are spaced evenly by index, so each chart can be read against the same run labels.
std::string lineChart(std::string const& title, std::vector<std::string> const& labels,
                      std::vector<ChartLine> const& lines) {
  double const width = 560;
  double const height = 220;
  double const left = 56;
  double const right = 12;
  double const top = 28;
  double const bottom = 40;
  // The plot area is 492 by 152 units; the margins leave room for the y labels on the left, the
  // title above and the x labels below.
  double const plotWidth = width - left - right;
  double const plotHeight = height - top - bottom;
  std::size_t const points = labels.size();
  long long maximum = 0;
  for (ChartLine const& line : lines) {
    for (long long value : line.values) maximum = std::max(maximum, value);
  }
  maximum = roundedMaximum(maximum);
  auto const x = [&](std::size_t i) {
    // A single point is centred; otherwise the first point sits on the left edge and the last on
    // the right, so 5 points fall at 56, 179, 302, 425 and 548.
    return points <= 1 ? left + plotWidth / 2 : left + plotWidth * static_cast<double>(i) / (points - 1);
  };
  auto const y = [&](long long value) {
    // SVG y grows downward, so 0 maps to the bottom of the plot (180) and the maximum to its top
    // (28).
    return top + plotHeight - plotHeight * static_cast<double>(value) / static_cast<double>(maximum);
  };

  // The height grows by 18 for each legend row of three entries: five lines need two rows, giving
  // 220 + 36 = 256.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + coordinate(width) +
                    "\" height=\"" + coordinate(height + 18.0 * static_cast<double>((lines.size() + 2) / 3)) +
                    "\" role=\"img\" aria-label=\"" + html(title) + "\"><title>" + html(title) + "</title>";
  svg += "<text x=\"" + coordinate(left) + "\" y=\"16\" font-weight=\"bold\">" + html(title) + "</text>";
  // Axes with the maximum and zero, and a grid line at half.
  svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top) + "\" x2=\"" + coordinate(left) + "\" y2=\"" +
         coordinate(top + plotHeight) + "\" stroke=\"#888\"/>";
  svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top + plotHeight) + "\" x2=\"" +
         coordinate(left + plotWidth) + "\" y2=\"" + coordinate(top + plotHeight) + "\" stroke=\"#888\"/>";
  svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top + plotHeight / 2) + "\" x2=\"" +
         coordinate(left + plotWidth) + "\" y2=\"" + coordinate(top + plotHeight / 2) + "\" stroke=\"#eee\"/>";
  // The half label is skipped when the maximum is odd or below 2, because the integer half would
  // not sit on the grid line: a maximum of 50 is labelled 50, 25 and 0, a maximum of 5 only 5 and
  // 0.
  for (long long value : {maximum, maximum / 2, 0LL}) {
    if (value == maximum / 2 && (maximum < 2 || maximum % 2)) continue;
    svg += "<text class=\"y\" x=\"" + coordinate(left - 6) + "\" y=\"" + coordinate(y(value) + 4) +
           "\" text-anchor=\"end\">" + number(value) + "</text>";
  }
  // At most about ten labels on the x axis, always the first and the last.
  std::size_t const every = std::max<std::size_t>(1, (points + 9) / 10);
  for (std::size_t i = 0; i < points; ++i) {
    if (i % every != 0 && i + 1 != points) continue;
    svg += "<text class=\"x\" x=\"" + coordinate(x(i)) + "\" y=\"" + coordinate(top + plotHeight + 16) +
           "\" text-anchor=\"middle\">" + html(labels[i]) + "</text>";
  }
  for (ChartLine const& line : lines) {
    svg += "<g class=\"line\" data-name=\"" + html(line.name) +
           "\"><polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + line.colour + "\" points=\"";
    // Bounded by both sizes: a line with fewer values than labels draws only its own points, and
    // values past the last label are ignored, which keeps labels[i] in range in the loop below
    // too.
    for (std::size_t i = 0; i < points && i < line.values.size(); ++i) {
      if (i) svg += ' ';
      svg += coordinate(x(i)) + "," + coordinate(y(line.values[i]));
    }
    svg += "\"/>";
    for (std::size_t i = 0; i < points && i < line.values.size(); ++i) {
      svg += "<circle r=\"3\" fill=\"" + line.colour + "\" cx=\"" + coordinate(x(i)) + "\" cy=\"" +
             coordinate(y(line.values[i])) + "\"><title>" + html(line.name) + ", " + html(labels[i]) + ": " +
             number(line.values[i]) + "</title></circle>";
    }
    svg += "</g>";
  }
  // The legend, three entries a row, below the x axis.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Columns are 170 units apart: the fourth entry (i = 3) starts the second row at x 56 with its
    // text baseline at 220 + 18 − 4 = 234.
    double const lx = left + 170.0 * static_cast<double>(i % 3);
    double const ly = height + 18.0 * static_cast<double>(i / 3) - 4;
    svg += "<rect x=\"" + coordinate(lx) + "\" y=\"" + coordinate(ly - 9) + "\" width=\"10\" height=\"10\" fill=\"" +
           lines[i].colour + "\"/><text class=\"legend\" x=\"" + coordinate(lx + 14) + "\" y=\"" + coordinate(ly) +
           "\">" + html(lines[i].name) + "</text>";
  }
  return svg + "</svg>";
}

std::string storePageHead(std::string const& title) {
  // The hash is computed from kStyle at run time, so the policy always matches the style element
  // written after it.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src " +
         cspHash(kStyle) + "\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         html(title) + "</title><style>" + kStyle + "</style></head><body>\n";
}

void HistoryPage::begin(std::string const& series, std::vector<store::HistoryRun> const& runs) {
  m_out << storePageHead("zox history: " + series);
  m_out << "<header><h1>History of the series " << html(series) << "</h1><p id=\"summary\" data-runs=\""
        << number(static_cast<long long>(runs.size())) << "\">" << number(static_cast<long long>(runs.size()))
        << (runs.size() == 1 ? " run" : " runs") << ", from " << store::formatTime(runs.front().run.timeMs) << " to "
        << store::formatTime(runs.back().run.timeMs) << "</p></header>\n";

  std::vector<std::string> labels;
  ChartLine total{"total", "#333", {}}, active{"active", "#c62828", {}},
      comment{"suppressed by comment", "#1565c0", {}}, baseline{"suppressed by baseline", "#6a1b9a", {}},
      hidden{"hidden", "#9e9e9e", {}};
  ChartLine fresh{"new", "#c62828", {}}, fixed{"fixed", "#2e7d32", {}};
  // The set gathers levels from all runs and keeps them in ascending order, so a level seen in
  // only some runs still gets its own line.
  std::set<int> levels;
  for (store::HistoryRun const& h : runs) {
    for (store::LevelStateCount const& c : h.counts) levels.insert(c.level);
  }
  std::vector<ChartLine> perLevel;
  char const* const palette[] = {"#c62828", "#ef6c00", "#f9a825", "#2e7d32", "#00838f",
                                 "#1565c0", "#6a1b9a", "#ad1457", "#5d4037", "#546e7a"};
  for (int level : levels) {
    // Colours repeat after ten levels: an eleventh level reuses the first colour.
    perLevel.push_back({levelText(level), palette[perLevel.size() % 10], {}});
  }
  for (store::HistoryRun const& h : runs) {
    store::RunCounts const& c = h.run.counts;
    labels.push_back(number(h.run.id));
    total.values.push_back(c.diagnostics);
    active.values.push_back(c.active);
    comment.values.push_back(c.suppressedByComment);
    baseline.values.push_back(c.suppressedByBaseline);
    hidden.values.push_back(c.hidden);
    fresh.values.push_back(h.run.fresh);
    fixed.values.push_back(h.run.fixed);
    // Counts of one level in different states are summed; operator[] gives 0 for a level absent
    // from this run, so every line gets one value per run and stays aligned with the labels.
    std::map<int, long long> byLevel;
    for (store::LevelStateCount const& count : h.counts) byLevel[count.level] += count.count;
    std::size_t i = 0;
    // Walks the levels in the same ascending order used to build perLevel, so index i always names
    // the same level's line.
    for (int level : levels) perLevel[i++].values.push_back(byLevel[level]);
  }
  m_out << "<section id=\"charts\"><h2>Over the runs</h2><div class=\"charts\">"
        << lineChart("Diagnostics per state", labels, {total, active, comment, baseline, hidden})
        << lineChart("New and fixed against the run before", labels, {fresh, fixed})
        << lineChart("Diagnostics per level", labels, perLevel) << "</div></section>\n";

  m_out << "<section><h2>Runs</h2><table id=\"runs\"><thead><tr><th>Run</th><th>Tag</th><th>Time</th>"
           "<th>Diagnostics</th><th>Active</th><th>Suppressed by comment</th><th>Suppressed by baseline</th>"
           "<th>Hidden</th><th>New</th><th>Fixed</th><th>Error files not loaded</th></tr></thead><tbody>\n";
  for (store::HistoryRun const& h : runs) {
    store::StoredRun const& r = h.run;
    m_out << "<tr><td class=\"n\">" << number(r.id) << "</td><td>" << html(r.tag) << "</td><td>"
          << store::formatTime(r.timeMs) << "</td>";
    // The same order as the header columns from Diagnostics through Error files not loaded.
    for (long long value : {r.counts.diagnostics, r.counts.active, r.counts.suppressedByComment,
                            r.counts.suppressedByBaseline, r.counts.hidden, r.fresh, r.fixed, r.counts.failures}) {
      m_out << "<td class=\"n\">" << number(value) << "</td>";
    }
    m_out << "</tr>\n";
  }
  m_out << "</tbody></table></section>\n";
  // The diagnostics table is left open: diagnostic() appends its rows and end() closes it.
  m_out << "<section><h2>Diagnostics</h2><table id=\"diagnostics\"><thead><tr><th>File</th><th>Line</th>"
           "<th>Rule</th><th>Level</th><th>State</th><th>Message</th><th>First seen</th><th>Last seen</th>"
           "<th>Gone in</th><th>Review</th></tr></thead><tbody>\n";
}

void HistoryPage::diagnostic(store::FingerprintSpan const& span, store::TriageEntry const* review, bool byReview) {
  store::Diagnostic const& d = span.last;
  // Counted here for the closing sentence written by end().
  ++m_diagnostics;
  m_out << "<tr data-fingerprint=\"" << html(span.fingerprint) << "\"><td>" << html(d.path) << "</td><td class=\"n\">"
        << number(d.line) << "</td><td>" << html(d.ruleId) << "</td><td>" << html(levelText(d.level)) << "</td><td>"
        << html(stateText(d, byReview)) << "</td><td>" << html(d.message) << "</td><td class=\"n\">"
        << number(span.firstSeen) << "</td><td class=\"n\">" << number(span.lastSeen) << "</td><td class=\"n\">"
        << (span.gone ? number(span.gone) : std::string()) << "</td><td>"
        << (review ? html(reviewText(*review)) : std::string()) << "</td></tr>\n";
}

void HistoryPage::end() {
  m_out << "</tbody></table><p id=\"diagnostic-count\">" << number(static_cast<long long>(m_diagnostics))
        << (m_diagnostics == 1 ? " diagnostic" : " diagnostics") << " seen in the series</p></section>\n"
        << "</body></html>\n";
}

}  // namespace zox
