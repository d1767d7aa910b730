// The text and JSON forms of a report and the shared pieces (see ReportWriter.h).
#include "output/ReportWriter.h"

#include <cstdio>

#include "model/Fingerprints.h"
#include "output/JsonOutput.h"
#include "output/TextSafety.h"
#include "ZoxVersion.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

// Index i names flag bit 1 << i; kFlagNames (JSON) and kFlagMarks (text) must stay in the same
// order, and bits above the fourth are never shown.
char const* const kFlagNames[] = {"suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline", "macro-hidden"};
char const* const kFlagMarks[] = {"[suppressed by comment]", "[hidden by pragma]", "[suppressed by baseline]",
                                  "[hidden in macro expansion]"};

// Text form: file() writes one line per diagnostic and per sub-record, and end() adds the absent
// baseline records, statistics, comparison line and summary line; begin() writes nothing.
class TextWriter : public FormWriter {
 public:
  TextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_catalog(catalog), m_settings(settings) {}

  void begin(Report const&) override {}

  void file(FileReport const& file) override {
    for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
      ZOXDiagnostic const* d = file.diagnostics[i];
      // Any set flag bit means suppressed or hidden, and such a diagnostic is skipped unless
      // showSuppressed; stateOf still takes the original index i, so baseline states stay in step
      // with the diagnostics.
      if (d->flags != 0 && !m_settings.showSuppressed) continue;
      record(*d, stateOf(file, i));
    }
  }

  void end(Report const& report) override {
    Selection const* selection = m_settings.selection;
    if (selection) {
      // Absent records, statistics and the comparison line appear only with a selection; the
      // summary line is always written last.
      for (BaselineRecord const* absent : selection->absent()) absentRecord(*absent);
      if (selection->statistics()) selection->statistics()->writeText(m_out, m_catalog);
      if (selection->comparing()) m_out << comparisonLine(selection->counts()) << "\n";
    }
    m_out << summaryLine(report.summary(), report.failures().size()) << "\n";
  }

 private:
  // A diagnostic of the baseline that is gone, in the form of a record with the text it had then.
  void absentRecord(BaselineRecord const& absent) {
    // An absent record has no ZOXDiagnostic, so its level name is looked up by message number
    // alone, while its severity and message are the texts stored in the baseline.
    ZOXMessageInfo const& info = m_catalog.lookup(absent.messageNumber);
    if (absent.path.empty()) {
      m_out << "<no location>";
    } else {
      m_out << singleLine(absent.path) << ':' << absent.line << ':' << absent.column;
    }
    m_out << ": " << singleLine(absent.severity) << ": " << singleLine(absent.message) << " ["
          << singleLine(info.levelName) << ' ' << absent.messageNumber << "] [absent]\n";
  }

  // Sub-records are written with the default kNone, so only a top-level record carries a baseline
  // tag.
  void record(ZOXDiagnostic const& d, BaselineState state = BaselineState::kNone) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    if (d.fileName.empty()) {
      m_out << "<no location>";
    } else {
      m_out << singleLine(m_settings.sourceRoot.shown(d.fileName)) << ':' << d.line << ':' << d.column;
    }
    m_out << ": " << severityOf(info.level) << ": " << singleLine(ZOXFormatMessageText(info.text, d.parameters)) << " ["
          << singleLine(info.levelName) << ' ' << d.messageNumber << ']';
    for (int bit = 0; bit < 4; ++bit) {
      if (d.flags & (1u << bit)) m_out << ' ' << kFlagMarks[bit];
    }
    if (state != BaselineState::kNone) m_out << " [" << baselineStateName(state) << ']';
    m_out << '\n';
    // Sub-records follow their parent depth first, each on its own unindented line; null entries
    // are skipped.
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      if (sub) record(*sub);
    }
  }

  OutputSink& m_out;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
};

// JSON form: begin() opens the top-level object and the "files" array, file() adds one object per
// file, and end() closes the array and adds the rest. The calls must come in that order, or the
// JSON is unbalanced.
class JsonFormWriter : public FormWriter {
 public:
  JsonFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_w(out), m_catalog(catalog), m_settings(settings) {
    m_w.SetIndent(' ', 2);
  }

  void begin(Report const& report) override {
    m_w.StartObject();
    m_w.Key("formatVersion");
    m_w.Int(kJsonFormatVersion);
    m_w.Key("tool");
    m_w.StartObject();
    jsonMember(m_w, "name", "zox");
    jsonMember(m_w, "version", ZOX_VERSION);
    m_w.EndObject();
    jsonMember(m_w, "sourceRoot", m_settings.sourceRoot.path());
    jsonMember(m_w, "outputDirectory", m_settings.outputDirectory);
    m_w.Key("language");
    m_w.Int(m_settings.language);
    jsonMember(m_w, "messageFile", m_catalog.fileName());
    m_w.Key("messageTexts");
    m_w.Bool(m_catalog.available());
    m_w.Key("warnings");
    m_w.StartArray();
    for (std::string const& warning : m_settings.warnings) jsonString(m_w, warning);
    m_w.EndArray();
    m_w.Key("failures");
    m_w.StartArray();
    // Load failures are taken from the report in begin(), so they come before any file object.
    for (LoadFailure const& failure : report.failures()) {
      m_w.StartObject();
      jsonMember(m_w, "source", failure.source);
      jsonMember(m_w, "errorFile", failure.errorFile);
      jsonMember(m_w, "reason", failure.reason);
      m_w.EndObject();
    }
    m_w.EndArray();
    m_w.Key("files");
    m_w.StartArray();
  }

  void file(FileReport const& file) override {
    std::string const shownPath = m_settings.sourceRoot.shown(file.path);
    m_w.StartObject();
    jsonMember(m_w, "path", shownPath);
    m_w.Key("syntaxErrors");
    m_w.Int(file.syntaxErrors);
    m_w.Key("diagnostics");
    m_w.StartArray();
    // Unlike the text form, every diagnostic is written whatever its flags; fingerprints is
    // indexed in step with diagnostics.
    std::vector<Fingerprint> const fingerprints = fingerprintsOf(file, m_settings);
    for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
      record(*file.diagnostics[i], &fingerprints[i], stateOf(file, i));
    }
    m_w.EndArray();
    m_w.EndObject();
  }

  bool showsFingerprints() const override { return true; }

  void end(Report const& report) override {
    // Closes the "files" array that begin() opened.
    m_w.EndArray();
    Selection const* selection = m_settings.selection;
    // "absent" and "comparison" appear only when comparing with a baseline; "statistics" does not
    // depend on that.
    if (selection && selection->comparing()) {
      m_w.Key("absent");
      m_w.StartArray();
      for (BaselineRecord const* absent : selection->absent()) absentRecord(*absent);
      m_w.EndArray();
      m_w.Key("comparison");
      writeComparison(m_w, *selection, m_settings.baselineFile);
    }
    if (selection && selection->statistics()) {
      m_w.Key("statistics");
      selection->statistics()->writeJson(m_w, m_catalog);
    }
    Summary const& s = report.summary();
    m_w.Key("summary");
    m_w.StartObject();
    std::pair<char const*, int> const counts[] = {{"sources", s.sources},
                                                  {"loaded", s.loaded},
                                                  {"files", s.files},
                                                  {"diagnostics", s.diagnostics},
                                                  {"active", s.active},
                                                  {"suppressedByComment", s.suppressedByComment},
                                                  {"suppressedByBaseline", s.suppressedByBaseline},
                                                  {"hidden", s.hidden},
                                                  {"syntaxErrors", s.syntaxErrors}};
    for (auto const& count : counts) {
      m_w.Key(count.first);
      m_w.Int(count.second);
    }
    m_w.EndObject();
    m_w.EndObject();
    // Ends the document with a newline after the closing brace.
    m_out << '\n';
  }

 private:
  void absentRecord(BaselineRecord const& absent) {
    m_w.StartObject();
    jsonMember(m_w, "ruleId", absent.ruleId);
    jsonMember(m_w, "fingerprint", absent.fingerprint);
    // groupKey is left out when the baseline record has none.
    if (!absent.groupKey.empty()) jsonMember(m_w, "groupKey", absent.groupKey);
    jsonMember(m_w, "baselineState", baselineStateName(BaselineState::kAbsent));
    jsonMember(m_w, "fileName", absent.path);
    m_w.Key("line");
    m_w.Int(absent.line);
    m_w.Key("column");
    m_w.Int(absent.column);
    m_w.Key("language");
    m_w.Int(absent.language);
    m_w.Key("messageNumber");
    m_w.Int(absent.messageNumber);
    jsonMember(m_w, "severity", absent.severity);
    jsonMember(m_w, "message", absent.message);
    m_w.EndObject();
  }

  // fingerprint is null for sub-records.
  void record(ZOXDiagnostic const& d, Fingerprint const* fingerprint, BaselineState state = BaselineState::kNone) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    // The rule id gets a language suffix only when the diagnostic's language differs from the
    // run's (see ruleId).
    std::string const rule = ruleId(static_cast<int>(d.language), d.messageNumber, m_settings.language);
    m_w.StartObject();
    jsonMember(m_w, "ruleId", rule);
    // Top-level records get fingerprint and groupKey through hex16; sub-records, which are passed
    // null, get neither.
    if (fingerprint) {
      jsonMember(m_w, "fingerprint", hex16(fingerprint->value));
      jsonMember(m_w, "groupKey", hex16(fingerprint->group));
    }
    if (state != BaselineState::kNone) jsonMember(m_w, "baselineState", baselineStateName(state));
    m_w.Key("language");
    m_w.Int(static_cast<int>(d.language));
    jsonMember(m_w, "fileName", m_settings.sourceRoot.shown(d.fileName));
    m_w.Key("line");
    m_w.Int(d.line);
    m_w.Key("column");
    m_w.Int(d.column);
    m_w.Key("messageNumber");
    m_w.Int(d.messageNumber);
    m_w.Key("parameters");
    m_w.StartArray();
    for (std::string const& p : d.parameters) jsonString(m_w, p);
    m_w.EndArray();
    m_w.Key("flags");
    m_w.Uint(d.flags);
    jsonMember(m_w, "levelName", info.levelName);
    m_w.Key("level");
    // An unknown level is written as null, while severityOf still maps it to "warning".
    if (info.level == kUnknownLevel) {
      m_w.Null();
    } else {
      m_w.Int(info.level);
    }
    jsonMember(m_w, "severity", severityOf(info.level));
    jsonMember(m_w, "message", ZOXFormatMessageText(info.text, d.parameters));
    m_w.Key("suppression");
    m_w.StartArray();
    for (std::string const& name : flagNames(d.flags)) jsonString(m_w, name);
    m_w.EndArray();
    m_w.Key("subDiagnostics");
    m_w.StartArray();
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      // Sub-records get no fingerprint and no baseline state.
      if (sub) record(*sub, nullptr);
    }
    m_w.EndArray();
    m_w.EndObject();
  }

  OutputSink& m_out;
  JsonWriter m_w;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
};

}  // namespace

std::vector<std::string> flagNames(unsigned int flags) {
  std::vector<std::string> names;
  for (int bit = 0; bit < 4; ++bit) {
    if (flags & (1u << bit)) names.push_back(kFlagNames[bit]);
  }
  return names;
}

char const* severityOf(int level) {
  // kUnknownLevel is tested first, so whatever its value, it always maps to warning.
  if (level == kUnknownLevel) return "warning";
  // Levels 7 and up are errors, 4 to 6 are warnings, and anything lower, negatives included, is a
  // note.
  if (level >= 7) return "error";
  if (level >= 4) return "warning";
  return "note";
}

std::string ruleId(int language, int number, int runLanguage) {
  std::string id;
  if (number >= 0) {
    // "M" and at least four digits, as "M%04d" gives them.
    char digits[16];
    char* const end = digits + sizeof digits;
    char* p = end;
    // The loop runs while digits remain or fewer than four have been written, padding with zeros:
    // 12 gives M0012, 0 gives M0000 and 12345 gives M12345.
    for (unsigned int n = static_cast<unsigned int>(number); n != 0 || end - p < 4; n /= 10)
      *--p = static_cast<char>('0' + n % 10);
    id.reserve(static_cast<std::size_t>(end - p) + 1);
    id += 'M';
    id.append(p, end);
  } else {
    // Negative numbers go through snprintf, where %04d counts the sign in the width: -5 gives
    // M-005.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "M%04d", number);
    id = buffer;
  }
  // Example: language 3, number 2012 and run language 1 give M2012-L3; with run language 3 the id
  // stays M2012.
  if (language != runLanguage) id += "-L" + std::to_string(language);
  return id;
}

std::vector<Fingerprint> fingerprintsOf(FileReport const& file, WriterSettings const& settings) {
  // Stored fingerprints are used only when there is one per diagnostic; otherwise they are
  // computed from the source root and the run language.
  if (file.fingerprints.size() == file.diagnostics.size()) return file.fingerprints;
  return computeFingerprints(file, settings.sourceRoot, settings.language);
}

BaselineState stateOf(FileReport const& file, std::size_t i) {
  // states may be shorter than diagnostics, or empty; an index past its end means kNone.
  return i < file.states.size() ? file.states[i] : BaselineState::kNone;
}

std::string comparisonLine(ComparisonCounts const& counts) {
  // For example, counts 3, 10 and 1 give "Compared with the baseline: 3 new, 10 unchanged, 1
  // absent".
  return "Compared with the baseline: " + std::to_string(counts.fresh) + " new, " + std::to_string(counts.unchanged) +
         " unchanged, " + std::to_string(counts.absent) + " absent";
}

std::string summaryLine(Summary const& s, std::size_t failures) {
  // The singular form is used only for exactly 1, so 0 gives "0 files".
  auto plural = [](int n, char const* one, char const* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line = "Summary: " + plural(s.files, "file", "files") + ", " +
                     plural(s.diagnostics, "diagnostic", "diagnostics") + " (" + std::to_string(s.active) +
                     " active, " + std::to_string(s.suppressedByComment) + " suppressed by comment, " +
                     std::to_string(s.suppressedByBaseline) + " suppressed by baseline, " + std::to_string(s.hidden) +
                     " hidden), " + plural(s.syntaxErrors, "syntax error", "syntax errors");
  // The load-failure part is appended only when some error file failed, as in "; 2 error files of
  // 5 could not be loaded".
  if (failures > 0) {
    line += "; " + plural(static_cast<int>(failures), "error file", "error files") + " of " +
            std::to_string(s.sources) + " could not be loaded";
  }
  return line;
}

std::unique_ptr<FormWriter> makeTextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  // Each writer keeps references to out, catalog and settings, which must outlive it.
  return std::unique_ptr<FormWriter>(new TextWriter(out, catalog, settings));
}

std::unique_ptr<FormWriter> makeJsonWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new JsonFormWriter(out, catalog, settings));
}

}  // namespace zox
