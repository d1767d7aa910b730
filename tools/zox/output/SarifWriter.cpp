// The SARIF form of a report (see SarifWriter.h).
#include "output/SarifWriter.h"

#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "ZoxVersion.h"
#include "model/Fingerprints.h"
#include "output/JsonOutput.h"
#include "output/ModelJson.h"

#ifndef ZOX_INFORMATION_URI
#define ZOX_INFORMATION_URI ""
#endif

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

char const* const kSourceRoot = "SRCROOT";

// The keys of partialFingerprints: the fingerprint of Fingerprints.h, and the legacy one of earlier versions (which
// only absent results of a baseline of such a version carry).
char const* const kFingerprintKey = "zoxDiagnostic/v2";
char const* const kLegacyFingerprintKey = "zoxDiagnostic/v1";

// The sub-record of a call chain: "called from here", a message of the location model (language 4).
int const kCalledFromMessage = 1570;

bool isCallStep(ZOXDiagnostic const& d) {
  return d.messageNumber == kCalledFromMessage && d.language == VELK::ZOXAPI::ZOX_LANGUAGE_4;
}

// SARIF viewers expect messages to end with a period.
std::string sentence(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return "(no text).";
  char const last = text.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}

// A message text for descriptions: "%N" placeholders shown as "…", "%%" as "%".
std::string description(std::string const& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      if (j > i + 1) {
        out += "\xE2\x80\xA6";
        i = j - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

class SarifFormWriter : public FormWriter {
 public:
  SarifFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_w(out), m_catalog(catalog), m_settings(settings) {}

  void begin(Report const& report) override {
    m_w.StartObject();
    jsonMember(m_w, "$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    jsonMember(m_w, "version", "2.1.0");
    m_w.Key("runs");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("automationDetails");
    m_w.StartObject();
    jsonMember(m_w, "id", "zox/language-" + std::to_string(m_settings.language) + "/");
    m_w.EndObject();
    invocation(report);
    m_w.Key("originalUriBaseIds");
    m_w.StartObject();
    m_w.Key(kSourceRoot);
    m_w.StartObject();
    jsonMember(m_w, "uri", rootUri());
    m_w.EndObject();
    m_w.EndObject();
    jsonMember(m_w, "columnKind", "unicodeCodePoints");
    m_w.Key("results");
    m_w.StartArray();
  }

  void file(ReportedFile const& file) override {
    for (ReportedDiagnostic const& d : file.diagnostics) result(*d.record, d.fingerprint, d.state);
  }

  bool showsFingerprints() const override { return true; }

  void end(Report const&) override {
    Selection const* selection = m_settings.selection;
    if (selection && m_settings.sarifAbsentResults) {
      for (BaselineRecord const* absent : selection->absent()) absentResult(*absent);
    }
    m_w.EndArray();  // results
    if (selection && (selection->comparing() || selection->statistics())) properties(*selection);
    tool();
    m_w.EndObject();  // run
    m_w.EndArray();
    m_w.EndObject();
    m_out << '\n';
  }

 private:
  // The source root as a directory URI (ending in "/").
  std::string rootUri() const {
    std::string root = m_settings.sourceRoot.path();
    if (root.empty() || root.back() != '/') root += '/';
    return pathToUri(root);
  }

  void invocation(Report const& report) {
    m_w.Key("invocations");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("executionSuccessful");
    m_w.Bool(report.failures().empty());
    m_w.Key("workingDirectory");
    m_w.StartObject();
    jsonMember(m_w, "uri", rootUri());
    m_w.EndObject();
    if (!report.failures().empty()) {
      m_w.Key("toolExecutionNotifications");
      m_w.StartArray();
      for (LoadFailure const& failure : report.failures()) {
        notification("error", "Cannot load the error file '" + failure.errorFile + "' of '" + failure.source +
                                  "': " + failure.reason);
      }
      m_w.EndArray();
    }
    if (!m_settings.warnings.empty()) {
      m_w.Key("toolConfigurationNotifications");
      m_w.StartArray();
      for (std::string const& warning : m_settings.warnings) notification("warning", warning);
      m_w.EndArray();
    }
    m_w.EndObject();
    m_w.EndArray();
  }

  void notification(char const* level, std::string const& text) {
    m_w.StartObject();
    jsonMember(m_w, "level", level);
    m_w.Key("message");
    m_w.StartObject();
    jsonMember(m_w, "text", sentence(text));
    m_w.EndObject();
    m_w.EndObject();
  }

  void message(std::string const& text) {
    m_w.Key("message");
    m_w.StartObject();
    jsonMember(m_w, "text", sentence(text));
    m_w.EndObject();
  }

  void physicalLocation(ZOXDiagnostic const& d) {
    std::string const shown = m_settings.sourceRoot.shown(d.fileName);
    m_w.Key("physicalLocation");
    m_w.StartObject();
    m_w.Key("artifactLocation");
    m_w.StartObject();
    jsonMember(m_w, "uri", pathToUri(shown));
    if (!shown.empty() && shown.front() != '/') jsonMember(m_w, "uriBaseId", kSourceRoot);
    m_w.EndObject();
    if (d.line >= 1) {
      m_w.Key("region");
      m_w.StartObject();
      m_w.Key("startLine");
      m_w.Int(d.line);
      if (d.column >= 1) {
        m_w.Key("startColumn");
        m_w.Int(d.column);
      }
      m_w.EndObject();
    }
    m_w.EndObject();
  }

  // The text of a sub-record: its level name and number, then its message.
  std::string subText(ZOXDiagnostic const& d) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    return info.levelName + " " + std::to_string(d.messageNumber) + ": " +
           ZOXFormatMessageText(info.text, d.parameters);
  }

  // Splits the sub-records of d, depth first, into the call chain (innermost call first) and the others.
  void splitSubRecords(ZOXDiagnostic const& d, int depth, std::vector<ZOXDiagnostic const*>& calls,
                       std::vector<std::pair<ZOXDiagnostic const*, int>>& related) {
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      if (!sub) continue;
      if (isCallStep(*sub) && !sub->fileName.empty()) {
        calls.push_back(sub);
        splitSubRecords(*sub, depth, calls, related);
      } else {
        related.emplace_back(sub, depth);
        splitSubRecords(*sub, depth + 1, calls, related);
      }
    }
  }

  // The index of a rule in the driver's rules, adding it on first use.
  int ruleIndex(int language, int number) {
    std::pair<int, int> const key(language, number);
    auto const rule = m_ruleIndex.emplace(key, static_cast<int>(m_rules.size()));
    if (rule.second) m_rules.push_back(key);
    return rule.first->second;
  }

  // The run's property bag: the comparison counts and the statistics.
  void properties(Selection const& selection) {
    m_w.Key("properties");
    m_w.StartObject();
    if (selection.comparing()) {
      m_w.Key("comparison");
      writeComparison(m_w, selection, m_settings.baselineFile);
    }
    if (selection.statistics()) {
      m_w.Key("statistics");
      writeStatistics(m_w, *selection.statistics(), m_catalog);
    }
    m_w.EndObject();
  }

  // A baseline diagnostic that is gone: a result of its own with the location and text it had then.
  void absentResult(BaselineRecord const& absent) {
    std::string const& severity = absent.severity;
    bool const knownLevel = severity == "error" || severity == "warning" || severity == "note";
    m_w.StartObject();
    ruleReference(absent.language, absent.messageNumber);
    jsonMember(m_w, "level", knownLevel ? severity : std::string("warning"));
    message(absent.message);
    ZOXDiagnostic where;
    where.fileName = absent.path;
    where.line = absent.line;
    where.column = absent.column;
    locations(where);
    // A baseline of a legacy version had fingerprints of the legacy rule ("zoxDiagnostic/v1") and no group keys.
    baselineAndFingerprint(BaselineState::kAbsent, absent.groupKey.empty() ? kLegacyFingerprintKey : kFingerprintKey,
                           absent.fingerprint, absent.groupKey);
    m_w.EndObject();
  }

  // A diagnostic as a result: its rule, level, text and location, its call chain as a code flow, its other
  // sub-records as related locations, its suppressions, its baseline state and its fingerprint.
  void result(ZOXDiagnostic const& d, Fingerprint const& fingerprint, BaselineState state) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    std::string const text = ZOXFormatMessageText(info.text, d.parameters);
    m_w.StartObject();
    ruleReference(static_cast<int>(d.language), d.messageNumber);
    jsonMember(m_w, "level", severityOf(info.level));
    message(text);
    locations(d);
    std::vector<ZOXDiagnostic const*> calls;
    std::vector<std::pair<ZOXDiagnostic const*, int>> related;
    splitSubRecords(d, 1, calls, related);
    if (!calls.empty() && !d.fileName.empty()) codeFlow(d, text, calls);
    if (!related.empty()) relatedLocations(related);
    suppressions(d.flags);
    baselineAndFingerprint(state, kFingerprintKey, hex16(fingerprint.value), hex16(fingerprint.group));
    m_w.EndObject();
  }

  // The rule a result belongs to: its id and its index among the driver's rules.
  void ruleReference(int language, int number) {
    jsonMember(m_w, "ruleId", ruleId(language, number, m_settings.language));
    m_w.Key("ruleIndex");
    m_w.Int(ruleIndex(language, number));
  }

  // The one location of a result; none for a record without a position (an empty array is only noise to viewers).
  void locations(ZOXDiagnostic const& d) {
    if (d.fileName.empty()) return;
    m_w.Key("locations");
    m_w.StartArray();
    m_w.StartObject();
    physicalLocation(d);
    m_w.EndObject();
    m_w.EndArray();
  }

  // The call chain as one thread flow: from the outermost call (the last of calls) in to the diagnostic d itself.
  void codeFlow(ZOXDiagnostic const& d, std::string const& text, std::vector<ZOXDiagnostic const*> const& calls) {
    m_w.Key("codeFlows");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("threadFlows");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("locations");
    m_w.StartArray();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) threadFlowLocation(**call, subText(**call));
    threadFlowLocation(d, text);
    m_w.EndArray();
    m_w.EndObject();
    m_w.EndArray();
    m_w.EndObject();
    m_w.EndArray();
  }

  // The sub-records outside the call chain, numbered from 1, each with its nesting level.
  void relatedLocations(std::vector<std::pair<ZOXDiagnostic const*, int>> const& related) {
    m_w.Key("relatedLocations");
    m_w.StartArray();
    int nextId = 1;
    for (auto const& entry : related) {
      m_w.StartObject();
      m_w.Key("id");
      m_w.Int(nextId++);
      if (!entry.first->fileName.empty()) physicalLocation(*entry.first);
      message(subText(*entry.first));
      m_w.Key("properties");
      m_w.StartObject();
      m_w.Key("nestingLevel");
      m_w.Int(entry.second);
      m_w.EndObject();
      m_w.EndObject();
    }
    m_w.EndArray();
  }

  // The end of every result: the baseline state (none when nothing is compared), the fingerprint under key and the
  // group key (none when empty) in the result's properties.
  void baselineAndFingerprint(BaselineState state, char const* key, std::string const& fingerprint,
                              std::string const& groupKey) {
    if (state != BaselineState::kNone) jsonMember(m_w, "baselineState", baselineStateName(state));
    m_w.Key("partialFingerprints");
    m_w.StartObject();
    jsonMember(m_w, key, fingerprint);
    m_w.EndObject();
    if (groupKey.empty()) return;
    m_w.Key("properties");
    m_w.StartObject();
    jsonMember(m_w, "groupKey", groupKey);
    m_w.EndObject();
  }

  void threadFlowLocation(ZOXDiagnostic const& d, std::string const& text) {
    m_w.StartObject();
    m_w.Key("location");
    m_w.StartObject();
    physicalLocation(d);
    message(text);
    m_w.EndObject();
    m_w.EndObject();
  }

  void suppressions(unsigned int flags) {
    if (flags == 0) return;
    m_w.Key("suppressions");
    m_w.StartArray();
    auto add = [this](char const* kind, char const* justification) {
      m_w.StartObject();
      jsonMember(m_w, "kind", kind);
      jsonMember(m_w, "status", "accepted");
      jsonMember(m_w, "justification", justification);
      m_w.EndObject();
    };
    if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) add("inSource", "Suppressed by a comment region.");
    if (flags & VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN) add("inSource", "Hidden by a pragma.");
    if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) add("external", "Suppressed by a baseline entry.");
    if (flags & VELK::ZOXAPI::ZOX_MACRO_HIDDEN) add("inSource", "Hidden in a macro expansion.");
    m_w.EndArray();
  }

  void tool() {
    m_w.Key("tool");
    m_w.StartObject();
    m_w.Key("driver");
    m_w.StartObject();
    jsonMember(m_w, "name", "zox");
    jsonMember(m_w, "version", ZOX_VERSION);
    jsonMember(m_w, "semanticVersion", ZOX_VERSION);
    if (*ZOX_INFORMATION_URI) jsonMember(m_w, "informationUri", ZOX_INFORMATION_URI);
    m_w.Key("rules");
    m_w.StartArray();
    for (std::pair<int, int> const& key : m_rules) ruleDescriptor(key.first, key.second);
    m_w.EndArray();
    m_w.EndObject();
    m_w.EndObject();
  }

  void ruleDescriptor(int language, int number) {
    ZOXMessageInfo const& info = m_catalog.lookup(number);
    std::string const shortText = sentence(description(info.text));
    std::string const level = info.level == kUnknownLevel
                                  ? std::string("unknown level")
                                  : "level " + info.levelName + " (" + std::to_string(info.level) + ")";
    std::string const fullText = info.extraText.empty()
                                     ? sentence(description(info.text)) + " Reported at " + level + "."
                                     : sentence(info.extraText);
    m_w.StartObject();
    jsonMember(m_w, "id", ruleId(language, number, m_settings.language));
    std::string name = info.levelName.empty() ? std::string("Message") : info.levelName;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    jsonMember(m_w, "name", name + std::to_string(number));
    m_w.Key("shortDescription");
    m_w.StartObject();
    jsonMember(m_w, "text", shortText);
    m_w.EndObject();
    m_w.Key("fullDescription");
    m_w.StartObject();
    jsonMember(m_w, "text", fullText);
    m_w.EndObject();
    m_w.Key("help");
    m_w.StartObject();
    std::string help = "Message " + std::to_string(number) + " of language " + std::to_string(language) + ", " + level +
                       ": " + shortText;
    if (!info.extraText.empty()) help += " " + sentence(info.extraText);
    jsonMember(m_w, "text", help);
    m_w.EndObject();
    m_w.Key("defaultConfiguration");
    m_w.StartObject();
    jsonMember(m_w, "level", severityOf(info.level));
    m_w.EndObject();
    m_w.Key("properties");
    m_w.StartObject();
    m_w.Key("language");
    m_w.Int(language);
    m_w.Key("messageNumber");
    m_w.Int(number);
    jsonMember(m_w, "levelName", info.levelName);
    m_w.Key("level");
    m_w.Int(info.level);
    m_w.EndObject();
    m_w.EndObject();
  }

  OutputSink& m_out;
  CompactJsonWriter m_w;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::map<std::pair<int, int>, int> m_ruleIndex;
  std::vector<std::pair<int, int>> m_rules;
};

}  // namespace

std::string pathToUri(std::string const& path) {
  static char const kHex[] = "0123456789ABCDEF";
  std::string uri = (!path.empty() && path.front() == '/') ? "file://" : "";
  for (unsigned char c : path) {
    bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::unique_ptr<FormWriter> makeSarifWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new SarifFormWriter(out, catalog, settings));
}

}  // namespace zox
