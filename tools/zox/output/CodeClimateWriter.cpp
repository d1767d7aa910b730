// The Code Climate form of a report (see CodeClimateWriter.h).
#include "output/CodeClimateWriter.h"

#include "model/Fingerprints.h"
#include "output/JsonOutput.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

// The level message files give to a level they do not define.
int const kUndefinedLevel = 99;

// Streams one JSON array: begin() opens it, file() appends one issue object per active diagnostic,
// and end() closes it. Because showsFingerprints() is true, the selection computes the
// fingerprints each issue carries.
class CodeClimateFormWriter : public FormWriter {
 public:
  CodeClimateFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_w(out), m_catalog(catalog), m_settings(settings) {
    m_w.SetIndent(' ', 2);
  }

  void begin(Report const&) override { m_w.StartArray(); }

  void file(ReportedFile const& file) override {
    // The file's shown path is computed once per file and is used for every diagnostic that names
    // no file of its own.
    std::string const path = m_settings.sourceRoot.shown(file.path);
    for (ReportedDiagnostic const& reported : file.diagnostics) {
      ZOXDiagnostic const& d = *reported.record;
      // Any set flag bit (suppression or hiding) drops the diagnostic, so only active ones become
      // issues.
      if (d.flags != 0) continue;
      ZOXMessageInfo const& info = m_catalog.lookup(d);
      m_w.StartObject();
      jsonMember(m_w, "type", "issue");
      jsonMember(m_w, "check_name", ruleId(static_cast<int>(d.language), d.messageNumber, m_settings.language));
      jsonMember(m_w, "description", ZOXFormatMessageText(info.text, d.parameters));
      // The fingerprint is written as hex16 of the selection's fingerprint value, the same value
      // the other forms write.
      jsonMember(m_w, "fingerprint", hex16(reported.fingerprint.value));
      jsonMember(m_w, "severity", codeClimateSeverity(info.level));
      m_w.Key("location");
      m_w.StartObject();
      // A diagnostic's own file name, when present, takes precedence over the reported file's
      // path, and is also shown relative to the source root.
      jsonMember(m_w, "path", d.fileName.empty() ? path : m_settings.sourceRoot.shown(d.fileName));
      m_w.Key("lines");
      m_w.StartObject();
      m_w.Key("begin");
      // A line below 1 is written as 1, so every issue has a begin line of at least 1.
      m_w.Int(d.line >= 1 ? d.line : 1);
      m_w.EndObject();
      m_w.EndObject();
      m_w.EndObject();
    }
  }

  void end(Report const&) override {
    m_w.EndArray();
    // A newline follows the closed array, so the output ends with a line break.
    m_out << '\n';
  }

  bool showsFingerprints() const override { return true; }

 private:
  OutputSink& m_out;
  JsonWriter m_w;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
};

}  // namespace

// The two special levels are tested first. Without that, 99 would fall into the "critical" band
// and kUnknownLevel could land in any band. Examples: 2 gives "info", 5 "minor", 8 "major", 99
// "major", 50 "critical", 150 "blocker".
char const* codeClimateSeverity(int level) {
  if (level == kUnknownLevel) return "minor";
  if (level == kUndefinedLevel) return "major";
  if (level >= 100) return "blocker";
  if (level >= 9) return "critical";
  if (level >= 7) return "major";
  if (level >= 4) return "minor";
  return "info";
}

std::unique_ptr<FormWriter> makeCodeClimateWriter(OutputSink& out, MessageCatalog& catalog,
                                                  WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new CodeClimateFormWriter(out, catalog, settings));
}

}  // namespace zox
