// The JSON form of a report (see JsonWriter.h).
#include "output/JsonWriter.h"

#include "ZoxVersion.h"
#include "model/Fingerprints.h"
#include "output/JsonOutput.h"
#include "output/JsonRecord.h"
#include "output/ModelJson.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

// Streams a single JSON document through m_w. begin opens the root object and the "files" array,
// each file call adds one object to that array, and end closes it, adds the trailing members and
// closes the root. Calls must come in that order, begin, then files, then end, because RapidJSON
// only tracks nesting and never reorders.
class JsonFormWriter : public FormWriter {
 public:
  JsonFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_w(out), m_catalog(catalog), m_settings(settings) {
    // Two-space indentation for a human reader; PrettyWriter defaults to four.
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
    // The source root is written by its path() as given, while file and record paths go through
    // shown().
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
    for (LoadFailure const& failure : report.failures()) {
      m_w.StartObject();
      jsonMember(m_w, "source", failure.source);
      jsonMember(m_w, "errorFile", failure.errorFile);
      jsonMember(m_w, "reason", failure.reason);
      m_w.EndObject();
    }
    m_w.EndArray();
    // "files" is left open here and closed at the start of end(), so every file() call lands
    // inside this array.
    m_w.Key("files");
    m_w.StartArray();
  }

  void file(ReportedFile const& file) override {
    // The path is shown relative to the source root when it lies below it, the same way the other
    // forms show it.
    std::string const shownPath = m_settings.sourceRoot.shown(file.path);
    m_w.StartObject();
    jsonMember(m_w, "path", shownPath);
    m_w.Key("syntaxErrors");
    m_w.Int(file.syntaxErrors);
    m_w.Key("diagnostics");
    m_w.StartArray();
    // Top-level records pass their fingerprint and baseline state; record() passes neither for
    // their sub-records.
    for (ReportedDiagnostic const& d : file.diagnostics) record(*d.record, &d.fingerprint, d.state);
    m_w.EndArray();
    m_w.EndObject();
  }

  // True because record() writes "fingerprint" and "groupKey" for every top-level diagnostic.
  bool showsFingerprints() const override { return true; }

  void end(Report const& report) override {
    // Closes the "files" array opened in begin().
    m_w.EndArray();
    Selection const* selection = m_settings.selection;
    // "absent" and "comparison" appear only while a baseline is compared, and "statistics" only
    // when the selection holds them.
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
      writeStatistics(m_w, *selection->statistics(), m_catalog);
    }
    Summary const& s = report.summary();
    m_w.Key("summary");
    m_w.StartObject();
    // The order of this table fixes the key order of "summary".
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
    // The review count is added only when reviews are in use, so reports without reviews carry no
    // such key.
    if (m_settings.selection && m_settings.selection->reviews()) {
      m_w.Key("suppressedByReview");
      m_w.Int(s.suppressedByReview);
    }
    m_w.EndObject();
    m_w.EndObject();
    // RapidJSON ends without a line break, so one is added to close the output as a text file.
    m_out << '\n';
  }

 private:
  // Writes the fields the baseline recorded, as stored: the path is not passed through shown(),
  // "groupKey" is omitted when empty, and there are no "suppression" or "subDiagnostics" members.
  void absentRecord(BaselineRecord const& absent) {
    m_w.StartObject();
    jsonMember(m_w, "ruleId", absent.ruleId);
    jsonMember(m_w, "fingerprint", absent.fingerprint);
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
    // Writes one object with the identity fields first, then the shared record fields, then
    // suppression, review and nested sub-records.
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    std::string const rule = ruleId(static_cast<int>(d.language), d.messageNumber, m_settings.language);
    m_w.StartObject();
    jsonMember(m_w, "ruleId", rule);
    if (fingerprint) {
      jsonMember(m_w, "fingerprint", hex16(fingerprint->value));
      jsonMember(m_w, "groupKey", hex16(fingerprint->group));
    }
    // The default kNone leaves out "baselineState", so sub-records never carry it.
    if (state != BaselineState::kNone) jsonMember(m_w, "baselineState", baselineStateName(state));
    writeJsonRecordFields(m_w, d, info, m_settings);
    m_w.Key("suppression");
    m_w.StartArray();
    // writeJsonRecordFields masks the review bit out of "flags", so its name is appended here on
    // its own to keep it visible.
    for (std::string const& name : flagNames(d.flags)) jsonString(m_w, name);
    if (d.flags & kSuppressedByReview) jsonString(m_w, kSuppressedByReviewName);
    m_w.EndArray();
    // A review is looked up only by a top-level fingerprint, so sub-records never have one.
    if (Review const* review = fingerprint ? reviewOf(m_settings, fingerprint->value) : nullptr) {
      m_w.Key("review");
      m_w.StartObject();
      jsonMember(m_w, "status", review->status);
      jsonMember(m_w, "reason", review->reason);
      jsonMember(m_w, "author", review->author);
      jsonMember(m_w, "time", review->time);
      m_w.EndObject();
    }
    m_w.Key("subDiagnostics");
    m_w.StartArray();
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      // Recursion follows the sub-record nesting depth-first; null entries are skipped.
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

std::unique_ptr<FormWriter> makeJsonWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new JsonFormWriter(out, catalog, settings));
}

}  // namespace zox
