// The SARIF form of a report (see SarifWriter.h).
#include "output/SarifWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "ZoxVersion.h"
#include "input/SourceLines.h"
#include "model/Fingerprints.h"
#include "output/JsonOutput.h"
#include "output/ModelJson.h"
#include "output/SarifHelp.h"
#include "output/SarifLimits.h"
#include "output/SarifSuppressions.h"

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

// The texts of the given lines (sorted, each > 0) of a source, as SourceLines reads them; a line the source does
// not have is left out. Empty when the source cannot be read.
std::map<int, std::string> sourceLines(std::string const& file, QTextCodec* codec, std::vector<int> const& lines) {
  std::map<int, std::string> texts;
  if (lines.empty()) return texts;
  SourceLines source(file, codec);
  std::string text;
  std::size_t cut = 0;
  std::size_t next = 0;
  for (int line = 1; next < lines.size() && source.next(text, cut); ++line) {
    if (lines[next] != line) continue;
    texts.emplace(line, text);
    while (next < lines.size() && lines[next] == line) ++next;
  }
  return texts;
}

// Says text on standard error as a warning of zox (its first letter in lower case).
void warn(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  std::cerr << "zox: warning: " << singleLine(text) << "\n";
}

class SarifFormWriter : public FormWriter {
 public:
  SarifFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_w(m_buffer), m_catalog(catalog), m_settings(settings) {
    for (int language : settings.runLanguages) m_runs.emplace_back(language);
    if (m_runs.empty()) m_runs.emplace_back(settings.language);
  }

  void begin(Report const&) override {}

  void file(ReportedFile const& file) override {
    std::string const shown = m_settings.sourceRoot.shown(file.path);
    m_snippets.clear();
    m_snippetPath = file.path;
    if (!shown.empty() && shown.front() != '/') {
      std::vector<int> lines;
      for (ReportedDiagnostic const& d : file.diagnostics) {
        if (d.record->line > 0 && d.record->fileName == file.path) lines.push_back(d.record->line);
      }
      std::sort(lines.begin(), lines.end());
      m_snippets = sourceLines(m_settings.sourceRoot.sourceFile(file.path), m_settings.sourceRoot.codec(), lines);
    }
    for (ReportedDiagnostic const& reported : file.diagnostics) {
      ZOXDiagnostic const& d = *reported.record;
      Run& run = runOf(static_cast<int>(d.language));
      startResult(run);
      result(d, reported.fingerprint, reported.state);
      run.results.add(takeResult(), severityRank(d.flags == 0, m_catalog.lookup(d).level));
    }
    m_snippets.clear();
  }

  bool showsFingerprints() const override { return true; }

  void end(Report const& report) override {
    Selection const* selection = m_settings.selection;
    if (selection && m_settings.sarifAbsentResults) {
      for (BaselineRecord const* absent : selection->absent()) {
        Run& run = runOf(absent->language);
        startResult(run);
        absentResult(*absent);
        run.results.add(takeResult(), severityRank(false, m_catalog.lookup(absent->messageNumber).level));
      }
    }
    // Each run keeps its most severe results within the per-run limit; then the log keeps the most severe results
    // of all runs that fit the size limit.
    std::vector<std::pair<std::size_t, std::size_t>> bySeverity;  // (run, result) of every kept result
    for (std::size_t r = 0; r < m_runs.size(); ++r) {
      Run& run = m_runs[r];
      run.kept = run.results.take();
      run.included.assign(run.kept.size(), true);
      if (run.results.added() > run.kept.size()) {
        run.notices.push_back("The SARIF run of language " + std::to_string(run.language) + " has " +
                              std::to_string(run.results.added()) + " results, more than the " +
                              std::to_string(kMaxResultsPerRun) + " that code scanning accepts: the " +
                              std::to_string(run.kept.size()) + " most severe are kept, " +
                              std::to_string(run.results.added() - run.kept.size()) + " are left out");
        warn(run.notices.back());
      }
      for (std::size_t i = 0; i < run.kept.size(); ++i) bySeverity.emplace_back(r, i);
    }
    std::stable_sort(
        bySeverity.begin(), bySeverity.end(),
        [this](std::pair<std::size_t, std::size_t> const& a, std::pair<std::size_t, std::size_t> const& b) {
          return m_runs[a.first].kept[a.second].rank > m_runs[b.first].kept[b.second].rank;
        });
    auto const build = [&](std::size_t n) {
      for (std::size_t k = 0; k < bySeverity.size(); ++k)
        m_runs[bySeverity[k].first].included[bySeverity[k].second] = k < n;
      if (n < bySeverity.size()) {
        m_sizeNotice = "The SARIF log is more than the " + std::to_string(kMaxGzippedBytes >> 20) +
                       " MB (gzipped) that code scanning accepts: the " + std::to_string(n) +
                       " most severe results that fit are kept, " + std::to_string(bySeverity.size() - n) +
                       " are left out";
      } else {
        m_sizeNotice.clear();
      }
      return log(report);
    };
    std::string text;
    fitGzipped(bySeverity.size(), kMaxGzippedBytes, build, text);
    if (!m_sizeNotice.empty()) warn(m_sizeNotice);
    m_out << text << '\n';
  }

 private:
  // One run of the log: the results of one input language (and those of languages no input has, in the first).
  struct Run {
    explicit Run(int runLanguage) : language(runLanguage) {}
    int language;
    ResultBudget results;
    std::vector<BudgetedResult> kept;  // after end() took them
    std::vector<bool> included;        // of kept, those the log holds
    std::map<std::pair<int, int>, int> ruleIndex;
    std::vector<std::pair<int, int>> rules;
    std::vector<std::string> notices;  // results left out
  };

  Run& runOf(int language) {
    for (Run& run : m_runs) {
      if (run.language == language) return run;
    }
    return m_runs.front();
  }

  // Results are written one at a time into m_buffer, each a JSON value of its own, with the rule indexes of run.
  void startResult(Run& run) {
    m_run = &run;
    m_buffer.Clear();
    m_w.Reset(m_buffer);
  }
  std::string takeResult() { return std::string(m_buffer.GetString(), m_buffer.GetSize()); }

  // The whole log with the included results.
  std::string log(Report const& report) {
    m_buffer.Clear();
    m_w.Reset(m_buffer);
    m_w.StartObject();
    jsonMember(m_w, "$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    jsonMember(m_w, "version", "2.1.0");
    m_w.Key("runs");
    m_w.StartArray();
    for (std::size_t r = 0; r < m_runs.size(); ++r) {
      Run& run = m_runs[r];
      m_run = &run;
      m_w.StartObject();
      m_w.Key("automationDetails");
      m_w.StartObject();
      jsonMember(m_w, "id", "zox/language-" + std::to_string(run.language) + "/");
      m_w.EndObject();
      invocation(report, run, r == 0);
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
      for (std::size_t i = 0; i < run.kept.size(); ++i) {
        if (run.included[i]) m_w.RawValue(run.kept[i].json.data(), run.kept[i].json.size(), rapidjson::kObjectType);
      }
      m_w.EndArray();
      Selection const* selection = m_settings.selection;
      if (r == 0 && selection && (selection->comparing() || selection->statistics())) properties(*selection);
      tool(run);
      m_w.EndObject();
    }
    m_w.EndArray();
    m_w.EndObject();
    return std::string(m_buffer.GetString(), m_buffer.GetSize());
  }

  // The source root as a directory URI (ending in "/").
  std::string rootUri() const {
    std::string root = m_settings.sourceRoot.path();
    if (root.empty() || root.back() != '/') root += '/';
    return pathToUri(root);
  }

  // The run's invocation: the error files of its language that could not be loaded, the results left out to keep
  // within the limits, and (in the first run) the configuration warnings.
  void invocation(Report const& report, Run const& run, bool first) {
    std::vector<LoadFailure const*> failures;
    for (LoadFailure const& failure : report.failures()) {
      if (&runOf(failure.language) == &run) failures.push_back(&failure);
    }
    std::vector<std::string> notices = run.notices;
    if (first && !m_sizeNotice.empty()) notices.push_back(m_sizeNotice);
    m_w.Key("invocations");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("executionSuccessful");
    m_w.Bool(failures.empty());
    m_w.Key("workingDirectory");
    m_w.StartObject();
    jsonMember(m_w, "uri", rootUri());
    m_w.EndObject();
    if (!failures.empty() || !notices.empty()) {
      m_w.Key("toolExecutionNotifications");
      m_w.StartArray();
      for (LoadFailure const* failure : failures) {
        notification("error", "Cannot load the error file '" + failure->errorFile + "' of '" + failure->source +
                                  "': " + failure->reason);
      }
      for (std::string const& notice : notices) notification("warning", notice);
      m_w.EndArray();
    }
    if (first && !m_settings.warnings.empty()) {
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

  // d's physical location; with snippet, its region carries that text of its line.
  void physicalLocation(ZOXDiagnostic const& d, std::string const* snippet = nullptr) {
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
      if (snippet) {
        m_w.Key("snippet");
        m_w.StartObject();
        jsonMember(m_w, "text", *snippet);
        m_w.EndObject();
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
    auto const rule = m_run->ruleIndex.emplace(key, static_cast<int>(m_run->rules.size()));
    if (rule.second) m_run->rules.push_back(key);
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
    suppressions(d.flags, d.flags & kSuppressedByReview ? reviewOf(m_settings, fingerprint.value) : nullptr);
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
  // A result of the file being written carries the text of its line when it was read.
  void locations(ZOXDiagnostic const& d) {
    if (d.fileName.empty()) return;
    auto const snippet = d.fileName == m_snippetPath ? m_snippets.find(d.line) : m_snippets.end();
    m_w.Key("locations");
    m_w.StartArray();
    m_w.StartObject();
    physicalLocation(d, snippet == m_snippets.end() ? nullptr : &snippet->second);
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

  // The suppressions of the flags; review is the status that suppresses the diagnostic by review (an external
  // suppression whose justification is the review's reason), null when none does.
  void suppressions(unsigned int flags, Review const* review) {
    writeSarifSuppressions(m_w, flags, review);
  }

  void tool(Run const& run) {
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
    for (std::pair<int, int> const& key : run.rules) ruleDescriptor(key.first, key.second);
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
    std::string const helpUri = m_settings.helpUriTemplate.empty()
                                    ? helpUriInText(info.extraText)
                                    : expandHelpUri(m_settings.helpUriTemplate,
                                                    ruleId(language, number, m_settings.language), number, language);
    if (!helpUri.empty()) jsonMember(m_w, "helpUri", helpUri);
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
  rapidjson::StringBuffer m_buffer;
  rapidjson::Writer<rapidjson::StringBuffer> m_w;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::vector<Run> m_runs;
  Run* m_run = nullptr;                   // the run whose rules the result being written refers to
  std::map<int, std::string> m_snippets;  // line -> text, of the file being written
  std::string m_snippetPath;              // that file
  std::string m_sizeNotice;               // the results left out to keep the log within the size limit; empty when none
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
