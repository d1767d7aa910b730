// The text form of a report (see TextWriter.h).
#include "output/TextWriter.h"

#include "output/TextSafety.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

char const* const kFlagMarks[] = {"[suppressed by comment]", "[hidden by pragma]", "[suppressed by baseline]",
                                  "[hidden in macro expansion]"};

// The statistics as lines: by rule, by level, the files with the most diagnostics, by state.
void writeStatistics(OutputSink& out, Statistics const& statistics, MessageCatalog& catalog) {
  out << "Statistics by rule:\n";
  // Each rule's text goes through singleLine, like every other text in this block, so the
  // statistics can never start a new line or send control sequences to a terminal.
  for (Statistics::RuleCount const& rule : statistics.rules(catalog)) {
    out << "  " << rule.ruleId << ": " << rule.count << " (" << singleLine(rule.text) << ")\n";
  }
  out << "Statistics by level:\n";
  for (Statistics::LevelCount const& level : statistics.levels()) {
    out << "  " << singleLine(level.levelName);
    // The level number is printed only when it is known; an unknown level shows just its name.
    if (level.level != kUnknownLevel) out << " (" << level.level << ')';
    out << ": " << level.count << '\n';
  }
  // The cast makes the constant print as a number whatever its declared type.
  out << "Statistics by file (the " << static_cast<int>(Statistics::kTopFiles) << " with the most diagnostics):\n";
  for (auto const& file : statistics.topFiles()) out << "  " << singleLine(file.first) << ": " << file.second << '\n';
  // The states in words, in the order of states().
  static char const* const kStateWords[] = {
      "active", "suppressed by comment", "suppressed by baseline", "hidden", "new", "unchanged", "absent"};
  // All states share one line, for example "Statistics by state: 4 active, 1 suppressed by
  // comment, 0 suppressed by baseline, ...".
  out << "Statistics by state:";
  char const* separator = " ";
  std::size_t index = 0;
  for (auto const& state : statistics.states()) {
    // kStateWords is indexed in step with states(), so states() must give at most seven entries,
    // in the order of kStateWords.
    out << separator << state.second << ' ' << kStateWords[index++];
    separator = ", ";
  }
  out << '\n';
}

// A FormWriter that writes each record straight to the sink as it arrives. The caller drives it as
// begin, then file once per reported file, then end.
class TextWriter : public FormWriter {
 public:
  TextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_catalog(catalog), m_settings(settings) {}

  void begin(Report const&) override {}

  // Any nonzero flag means suppressed or hidden, and such a top-level record is skipped with all
  // its sub-records. Sub-records of a record that is written are written whatever their own flags.
  void file(ReportedFile const& file) override {
    for (ReportedDiagnostic const& d : file.diagnostics) {
      if (d.record->flags != 0 && !m_settings.showSuppressed) continue;
      record(*d.record, d.state);
    }
  }

  // The order here sets the tail of the report: absent records, then statistics, then the
  // comparison line, then the summary line last.
  void end(Report const& report) override {
    Selection const* selection = m_settings.selection;
    if (selection) {
      for (BaselineRecord const* absent : selection->absent()) absentRecord(*absent);
      if (selection->statistics()) writeStatistics(m_out, *selection->statistics(), m_catalog);
      if (selection->comparing()) m_out << comparisonLine(selection->counts()) << "\n";
    }
    m_out << summaryLine(report.summary(), report.failures().size()) << "\n";
  }

 private:
  // A diagnostic of the baseline that is gone, in the form of a record with the text it had then.
  void absentRecord(BaselineRecord const& absent) {
    // Only the catalog's level name is taken from here. The severity and message are the texts
    // stored in the baseline, so an absent record shows the wording it had when it was recorded.
    ZOXMessageInfo const& info = m_catalog.lookup(absent.messageNumber);
    if (absent.path.empty()) {
      m_out << "<no location>";
    } else {
      m_out << singleLine(absent.path) << ':' << absent.line << ':' << absent.column;
    }
    m_out << ": " << singleLine(absent.severity) << ": " << singleLine(absent.message) << " ["
          << singleLine(info.levelName) << ' ' << absent.messageNumber << "] [absent]\n";
  }

  // state defaults to kNone, so the recursive calls for sub-records never get a "[new]" or
  // "[unchanged]" mark. Only top-level lines carry one. Null sub-records are skipped, and the rest
  // are written depth first after their parent's line.
  void record(ZOXDiagnostic const& d, BaselineState state = BaselineState::kNone) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    if (d.fileName.empty()) {
      m_out << "<no location>";
    } else {
      m_out << singleLine(m_settings.sourceRoot.shown(d.fileName)) << ':' << d.line << ':' << d.column;
    }
    // The message is built from the catalog text and the diagnostic's parameters first, and
    // singleLine is applied to the finished text, so parameters with line breaks are escaped too.
    m_out << ": " << severityOf(info.level) << ": " << singleLine(ZOXFormatMessageText(info.text, d.parameters)) << " ["
          << singleLine(info.levelName) << ' ' << d.messageNumber << ']';
    // Only the four bits that have marks are tested; higher bits add nothing to the line.
    for (int bit = 0; bit < 4; ++bit) {
      if (d.flags & (1u << bit)) m_out << ' ' << kFlagMarks[bit];
    }
    if (state != BaselineState::kNone) m_out << " [" << baselineStateName(state) << ']';
    m_out << '\n';
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      if (sub) record(*sub);
    }
  }

  OutputSink& m_out;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
};

}  // namespace

// For example, counts of 3 new, 10 unchanged and 1 absent give "Compared with the baseline: 3 new,
// 10 unchanged, 1 absent".
std::string comparisonLine(ComparisonCounts const& counts) {
  return "Compared with the baseline: " + std::to_string(counts.fresh) + " new, " + std::to_string(counts.unchanged) +
         " unchanged, " + std::to_string(counts.absent) + " absent";
}

// For example, 1 file, 5 diagnostics (4 active, 1 suppressed by comment) and no syntax errors give
// "Summary: 1 file, 5 diagnostics (4 active, 1 suppressed by comment, 0 suppressed by baseline, 0
// hidden), 0 syntax errors". Only the file, diagnostic, syntax error and error file counts take a
// plural form.
std::string summaryLine(Summary const& s, std::size_t failures) {
  auto plural = [](int n, char const* one, char const* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line = "Summary: " + plural(s.files, "file", "files") + ", " +
                     plural(s.diagnostics, "diagnostic", "diagnostics") + " (" + std::to_string(s.active) +
                     " active, " + std::to_string(s.suppressedByComment) + " suppressed by comment, " +
                     std::to_string(s.suppressedByBaseline) + " suppressed by baseline, " + std::to_string(s.hidden) +
                     " hidden), " + plural(s.syntaxErrors, "syntax error", "syntax errors");
  // The clause about files that could not be loaded is added only when there are failures, for
  // example "; 2 error files of 7 could not be loaded".
  if (failures > 0) {
    line += "; " + plural(static_cast<int>(failures), "error file", "error files") + " of " +
            std::to_string(s.sources) + " could not be loaded";
  }
  return line;
}

std::unique_ptr<FormWriter> makeTextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  // The writer holds references to out, catalog and settings, so all three must outlive it.
  return std::unique_ptr<FormWriter>(new TextWriter(out, catalog, settings));
}

}  // namespace zox
