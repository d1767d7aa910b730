// The output forms of zox diff (see DiffWriters.h).
#include "commands/DiffWriters.h"

#include <map>
#include <vector>

#include "api/ZOX.h"
#include "commands/HistoryPage.h"
#include "commands/StoreCommandSupport.h"
#include "model/Rules.h"
#include "output/HtmlWriter.h"
#include "output/JsonOutput.h"
#include "output/SarifSuppressions.h"
#include "output/SarifWriter.h"

namespace zox {
namespace {

// The order in which the JSON and SARIF forms write their counts. Each change is also an index
// into DiffTally's arrays through static_cast<int>, as runDiff fills them.
store::Change const kChanges[] = {store::Change::kNew, store::Change::kUnchanged, store::Change::kFixed};

// Reads one change's count from a DiffTally array, indexed by the change's integer value.
long tallyOf(long long const (&counts)[3], store::Change change) {
  return static_cast<long>(counts[static_cast<int>(change)]);
}

// Builds the summary, for example "3 new, 10 unchanged, 2 fixed". The part about review is added
// only when some diagnostic was suppressed by review, as in "; suppressed by review: 1 new, 0
// unchanged, 0 fixed".
std::string countsText(DiffTally const& t) {
  std::string text = std::to_string(tallyOf(t.all, store::Change::kNew)) + " new, " +
                     std::to_string(tallyOf(t.all, store::Change::kUnchanged)) + " unchanged, " +
                     std::to_string(tallyOf(t.all, store::Change::kFixed)) + " fixed";
  // The three counts suppressed by review are summed; zero in all changes leaves the review part
  // out.
  if (t.byReview[0] + t.byReview[1] + t.byReview[2] > 0) {
    text += "; suppressed by review: " + std::to_string(tallyOf(t.byReview, store::Change::kNew)) + " new, " +
            std::to_string(tallyOf(t.byReview, store::Change::kUnchanged)) + " unchanged, " +
            std::to_string(tallyOf(t.byReview, store::Change::kFixed)) + " fixed";
  }
  return text;
}

// Writes each diagnostic line as it arrives. The comparison line comes last, so its header is kept
// from begin until end.
class TextDiffWriter : public DiffWriter {
 public:
  explicit TextDiffWriter(OutputSink& out) : m_out(out) {}
  void begin(store::StoredRun const& from, store::StoredRun const& to, bool, bool) override {
    // Only the header is kept here, because the text form writes it after the diagnostics. The
    // show-only flags play no part in this form.
    m_header = "Compared " + runText(from) + " with " + runText(to);
  }
  void diagnostic(store::Change change, store::Diagnostic const& d, store::TriageEntry const* review,
                  bool byReview) override {
    m_out << diagnosticLine(d) << " [" << store::changeName(change) << "]";
    // The state is printed for any diagnostic that is not active, and also for an active one that
    // a review suppresses.
    if (d.state != store::DiagnosticState::kActive || byReview) m_out << " [" << stateText(d, byReview) << "]";
    // The review status is printed whenever one exists, whether or not it suppresses the
    // diagnostic.
    if (review) m_out << " [" << reviewText(*review) << "]";
    m_out << '\n';
  }
  void end(DiffTally const& tally) override { m_out << m_header << ": " << countsText(tally) << '\n'; }

 private:
  OutputSink& m_out;
  std::string m_header;
};

// Writes the root object and opens the diagnostics array in begin, leaves the array open across
// the diagnostic calls, and closes everything in end. The calls must come as begin, then the
// diagnostics, then end, or the JSON is unbalanced.
class JsonDiffWriter : public DiffWriter {
 public:
  explicit JsonDiffWriter(OutputSink& out) : m_out(out), m_w(out) {}
  void begin(store::StoredRun const& from, store::StoredRun const& to, bool newOnly, bool fixedOnly) override {
    m_w.StartObject();
    m_w.Key("from");
    writeRunJson(m_w, from);
    m_w.Key("to");
    writeRunJson(m_w, to);
    m_w.Key("newOnly");
    m_w.Bool(newOnly);
    m_w.Key("fixedOnly");
    m_w.Bool(fixedOnly);
    m_w.Key("diagnostics");
    m_w.StartArray();
  }
  void diagnostic(store::Change change, store::Diagnostic const& d, store::TriageEntry const* review,
                  bool byReview) override {
    m_w.StartObject();
    // The change comes first, then the members the other store commands also write for a
    // diagnostic.
    jsonMember(m_w, "change", store::changeName(change));
    writeDiagnosticJsonMembers(m_w, d, review, byReview);
    m_w.EndObject();
  }
  // Closes the diagnostics array, then writes the counts. The three closing EndObject calls close
  // suppressedByReview, counts and the root object.
  void end(DiffTally const& tally) override {
    m_w.EndArray();
    m_w.Key("counts");
    m_w.StartObject();
    for (store::Change change : kChanges) {
      m_w.Key(store::changeName(change));
      m_w.Int64(tallyOf(tally.all, change));
    }
    m_w.Key("suppressedByReview");
    m_w.StartObject();
    for (store::Change change : kChanges) {
      m_w.Key(store::changeName(change));
      m_w.Int64(tallyOf(tally.byReview, change));
    }
    m_w.EndObject();
    m_w.EndObject();
    m_w.EndObject();
    m_out << '\n';
  }

 private:
  OutputSink& m_out;
  JsonWriter m_w;
};

// The base id shared by originalUriBaseIds and the uriBaseId of every result with a relative path.
char const* const kSourceRoot = "SRCROOT";

// Streams the results, but writes tool.driver.rules in end, after the results. The rules are only
// known once every shown diagnostic has been visited, and each result's ruleIndex points into that
// later list.
class SarifDiffWriter : public DiffWriter {
 public:
  explicit SarifDiffWriter(OutputSink& out) : m_out(out), m_w(out) {}
  void begin(store::StoredRun const& from, store::StoredRun const& to, bool newOnly, bool fixedOnly) override {
    // The run ids and show-only flags are kept for the comparison properties that end writes.
    m_from = from.id;
    m_to = to.id;
    m_newOnly = newOnly;
    m_fixedOnly = fixedOnly;
    m_w.StartObject();
    jsonMember(m_w, "$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    jsonMember(m_w, "version", "2.1.0");
    m_w.Key("runs");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("automationDetails");
    m_w.StartObject();
    // For example, runs 4 and 9 give the id "zox/diff/4-9".
    jsonMember(m_w, "id", "zox/diff/" + std::to_string(from.id) + "-" + std::to_string(to.id));
    m_w.EndObject();
    // A base id is declared only for an absolute source root of the later run. The empty check has
    // to come before front() and back(). A trailing slash is added so relative paths resolve
    // beneath the root, for example "/src/proj" becomes "/src/proj/".
    if (!to.sourceRoot.empty() && to.sourceRoot.front() == '/') {
      std::string root = to.sourceRoot;
      if (root.back() != '/') root += '/';
      m_w.Key("originalUriBaseIds");
      m_w.StartObject();
      m_w.Key(kSourceRoot);
      m_w.StartObject();
      jsonMember(m_w, "uri", pathToUri(root));
      m_w.EndObject();
      m_w.EndObject();
    }
    m_w.Key("results");
    m_w.StartArray();
  }

  void diagnostic(store::Change change, store::Diagnostic const& d, store::TriageEntry const* review,
                  bool byReview) override {
    m_w.StartObject();
    jsonMember(m_w, "ruleId", d.ruleId);
    m_w.Key("ruleIndex");
    // The first diagnostic of a rule registers it, so ruleIndex also records the default level
    // used in end.
    m_w.Int(ruleIndex(d.ruleId, d.level));
    jsonMember(m_w, "level", severityOf(d.level));
    m_w.Key("message");
    m_w.StartObject();
    jsonMember(m_w, "text", d.message);
    m_w.EndObject();
    m_w.Key("locations");
    m_w.StartArray();
    m_w.StartObject();
    m_w.Key("physicalLocation");
    m_w.StartObject();
    m_w.Key("artifactLocation");
    m_w.StartObject();
    jsonMember(m_w, "uri", pathToUri(d.path));
    // Relative paths are tied to SRCROOT. Absolute paths need no base id because pathToUri gives
    // them file URIs. An empty path gets neither.
    if (!d.path.empty() && d.path.front() != '/') jsonMember(m_w, "uriBaseId", kSourceRoot);
    m_w.EndObject();
    // A region is written only for a known line (1 or more). A column is written only inside it,
    // so a column without a line is dropped.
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
    m_w.EndObject();
    m_w.EndArray();
    // The review is passed on only when it suppresses the diagnostic. A review that does not
    // suppress leaves no trace in the SARIF form.
    suppressions(flagsOf(d), byReview ? review : nullptr);
    // Fixed diagnostics, present only in the earlier run, are reported with the state "absent".
    jsonMember(m_w, "baselineState",
               change == store::Change::kNew         ? "new"
               : change == store::Change::kUnchanged ? "unchanged"
                                                     : "absent");
    m_w.Key("partialFingerprints");
    m_w.StartObject();
    // The stored fingerprint is written under a key of its own, "v2", distinct from the
    // "zoxDiagnostic/v1" key of the report's SARIF form.
    jsonMember(m_w, "zoxDiagnostic/v2", d.fingerprint);
    m_w.EndObject();
    m_w.EndObject();
  }

  // Closes the results, then writes the run's properties. After the results, it writes the tool
  // record with the rules gathered while they were visited.
  void end(DiffTally const& tally) override {
    m_w.EndArray();  // results
    m_w.Key("properties");
    m_w.StartObject();
    m_w.Key("comparison");
    m_w.StartObject();
    m_w.Key("from");
    m_w.Int64(m_from);
    m_w.Key("to");
    m_w.Int64(m_to);
    m_w.Key("newOnly");
    m_w.Bool(m_newOnly);
    m_w.Key("fixedOnly");
    m_w.Bool(m_fixedOnly);
    for (store::Change change : kChanges) {
      m_w.Key(store::changeName(change));
      m_w.Int64(tallyOf(tally.all, change));
    }
    m_w.Key("suppressedByReview");
    m_w.StartObject();
    for (store::Change change : kChanges) {
      m_w.Key(store::changeName(change));
      m_w.Int64(tallyOf(tally.byReview, change));
    }
    m_w.EndObject();
    m_w.EndObject();
    m_w.EndObject();
    m_w.Key("tool");
    m_w.StartObject();
    m_w.Key("driver");
    m_w.StartObject();
    jsonMember(m_w, "name", "zox");
    jsonMember(m_w, "version", ZOX_VERSION);
    jsonMember(m_w, "semanticVersion", ZOX_VERSION);
    // The information URI is written only when the build gives it a non-empty value.
    if (*ZOX_INFORMATION_URI) jsonMember(m_w, "informationUri", ZOX_INFORMATION_URI);
    m_w.Key("rules");
    m_w.StartArray();
    // The rules are listed in the order of first use, so entry i is the one a result with
    // ruleIndex i refers to.
    for (auto const& rule : m_rules) {
      m_w.StartObject();
      jsonMember(m_w, "id", rule.first);
      m_w.Key("shortDescription");
      m_w.StartObject();
      jsonMember(m_w, "text", "Message " + rule.first + ".");
      m_w.EndObject();
      m_w.Key("fullDescription");
      m_w.StartObject();
      jsonMember(m_w, "text", "Message " + rule.first + " of the analysers, as stored in the run store.");
      m_w.EndObject();
      m_w.Key("help");
      m_w.StartObject();
      jsonMember(m_w, "text", "See the message file of the analysers for message " + rule.first + ".");
      m_w.EndObject();
      m_w.Key("defaultConfiguration");
      m_w.StartObject();
      jsonMember(m_w, "level", severityOf(rule.second));
      m_w.EndObject();
      m_w.EndObject();
    }
    m_w.EndArray();
    m_w.EndObject();
    m_w.EndObject();
    m_w.EndObject();  // run
    m_w.EndArray();
    m_w.EndObject();
    m_out << '\n';
  }

 private:
  // The rule's index in the order of first use; level is the level of its first diagnostic.
  int ruleIndex(std::string const& id, int level) {
    // emplace never replaces an existing entry, so a new rule gets the current size as its index.
    // For example, rules met as A, B, A get the indexes 0, 1, 0.
    auto const found = m_ruleIndex.emplace(id, static_cast<int>(m_rules.size()));
    if (found.second) m_rules.emplace_back(id, level);
    return found.first->second;
  }

  // The suppression flags of a stored diagnostic; where none were stored, those its state implies.
  static unsigned int flagsOf(store::Diagnostic const& d) {
    // Flags that were stored win. Otherwise a single flag is derived from the state, and an active
    // diagnostic gets none.
    if (d.flags != 0) return d.flags;
    switch (d.state) {
      case store::DiagnosticState::kSuppressedByComment:
        return VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT;
      case store::DiagnosticState::kSuppressedByBaseline:
        return VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE;
      case store::DiagnosticState::kHidden:
        return VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN;
      case store::DiagnosticState::kActive:
        break;
    }
    return 0;
  }

  // A suppressing review is turned into a Review record: its status name, reason and author, with
  // its time formatted by store::formatTime.
  void suppressions(unsigned int flags, store::TriageEntry const* review) {
    if (!review) {
      writeSarifSuppressions(m_w, flags, nullptr);
      return;
    }
    Review const shown{store::triageStatusName(review->status), review->reason, review->author,
                       store::formatTime(review->timeMs), true};
    writeSarifSuppressions(m_w, flags, &shown);
  }

  OutputSink& m_out;
  CompactJsonWriter m_w;
  std::int64_t m_from = 0;
  std::int64_t m_to = 0;
  bool m_newOnly = false;
  bool m_fixedOnly = false;
  std::map<std::string, int> m_ruleIndex;
  std::vector<std::pair<std::string, int>> m_rules;
};

// Opens the page and the table in begin, writes one row per shown diagnostic, and closes both in
// end. Every text taken from the store passes through htmlText.
class HtmlDiffWriter : public DiffWriter {
 public:
  explicit HtmlDiffWriter(OutputSink& out) : m_out(out) {}
  void begin(store::StoredRun const& from, store::StoredRun const& to, bool newOnly, bool fixedOnly) override {
    m_out << storePageHead("zox diff: run " + std::to_string(from.id) + " and run " + std::to_string(to.id))
          << "<header><h1>Comparison of two runs</h1><p>From " << htmlText(runText(from)) << " to "
          << htmlText(runText(to)) << (newOnly ? "; only the new diagnostics are listed" : "")
          << (fixedOnly ? "; only the fixed diagnostics are listed" : "") << "</p></header>\n"
          << "<section><table id=\"diagnostics\"><thead><tr><th>Change</th><th>File</th><th>Line</th>"
             "<th>Column</th><th>Rule</th><th>Level</th><th>State</th><th>Message</th><th>Review</th></tr></thead>"
             "<tbody>\n";
  }
  void diagnostic(store::Change change, store::Diagnostic const& d, store::TriageEntry const* review,
                  bool byReview) override {
    // Each row carries its change name as its class and its fingerprint as a data attribute, next
    // to the visible cells.
    m_out << "<tr class=\"" << store::changeName(change) << "\" data-fingerprint=\"" << htmlText(d.fingerprint)
          << "\"><td>" << store::changeName(change) << "</td><td>" << htmlText(d.path) << "</td><td class=\"n\">"
          << d.line << "</td><td class=\"n\">" << d.column << "</td><td>" << htmlText(d.ruleId) << "</td><td>"
          << htmlText(levelText(d.level)) << "</td><td>" << htmlText(stateText(d, byReview)) << "</td><td>"
          << htmlText(d.message) << "</td><td>" << (review ? htmlText(reviewText(*review)) : std::string())
          << "</td></tr>\n";
  }
  void end(DiffTally const& tally) override {
    // The counts appear twice: as plain numbers in data attributes, and as the escaped summary
    // text.
    m_out << "</tbody></table></section>\n<p id=\"counts\" data-new=\"" << tallyOf(tally.all, store::Change::kNew)
          << "\" data-unchanged=\"" << tallyOf(tally.all, store::Change::kUnchanged) << "\" data-fixed=\""
          << tallyOf(tally.all, store::Change::kFixed) << "\">" << htmlText(countsText(tally))
          << "</p>\n</body></html>\n";
  }

 private:
  OutputSink& m_out;
};

}  // namespace

// An unknown format falls back to text. The diff command only accepts the four names.
std::unique_ptr<DiffWriter> makeDiffWriter(std::string const& format, OutputSink& out) {
  if (format == "json") return std::make_unique<JsonDiffWriter>(out);
  if (format == "sarif") return std::make_unique<SarifDiffWriter>(out);
  if (format == "html") return std::make_unique<HtmlDiffWriter>(out);
  return std::make_unique<TextDiffWriter>(out);
}

}  // namespace zox
