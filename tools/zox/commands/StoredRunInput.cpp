// Stored runs as baselines, and reports stored as runs (see StoredRunInput.h).
#include "commands/StoredRunInput.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ZoxVersion.h"
#include "api/ZOXMessageText.h"
#include "model/Fingerprints.h"
#include "model/Rules.h"
#include "output/JsonOutput.h"
#include "output/JsonRecord.h"

namespace zox {

// The returned source holds its own copy of the shared pointer, so the store stays open for as
// long as the source does. Each call reads the run again from the store and hands every record to
// visit.
Baseline::RecordSource storedRunRecords(std::shared_ptr<store::RunStore> store, std::int64_t runId) {
  return [store, runId](std::function<void(BaselineRecord &&)> const& visit, std::string& error) {
    try {
      std::string lastPath;
      // The path key is cached and recomputed only when the path changes. Diagnostics stored one
      // after another for the same file therefore hash their path once.
      std::uint64_t lastPathKey = pathKey(lastPath);
      store->forEachDiagnostic(runId, [&](store::Diagnostic const& d) {
        if (d.path != lastPath) {
          lastPath = d.path;
          lastPathKey = pathKey(d.path);
        }
        BaselineRecord record;
        record.fingerprint = d.fingerprint;
        // The group key is built from the cached key of this diagnostic's path, which the check
        // above has just brought up to date.
        record.groupKey = hex16(groupKey(lastPathKey, d.ruleId, d.parameters));
        record.ruleId = d.ruleId;
        record.path = d.path;
        record.line = d.line;
        record.column = d.column;
        record.language = d.language;
        record.messageNumber = d.messageNumber;
        record.message = d.message;
        record.severity = severityOf(d.level);
        visit(std::move(record));
        return true;
      });
    } catch (store::StoreError const& e) {
      error = e.what();
      return false;
    }
    return true;
  };
}

Reviews storedReviews(store::RunStore& store) {
  Reviews reviews;
  store.forEachTriage([&reviews](store::TriageEntry const& entry) {
    std::uint64_t fingerprint = 0;
    // Unreviewed entries and fingerprints that do not parse as 16 hex digits are skipped. When two
    // entries share a fingerprint value, the one visited later replaces the earlier one.
    if (entry.status != store::TriageStatus::kUnreviewed && parseHex16(entry.fingerprint, fingerprint)) {
      reviews[fingerprint] = {store::triageStatusName(entry.status), entry.reason, entry.author,
                              store::formatTime(entry.timeMs), store::suppressesByReview(entry.status)};
    }
    return true;
  });
  return reviews;
}

namespace {

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;
using CompactStringWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Sub-records nest at most this deep in what is stored (the JSON form writes what the library gives; the library
// bounds its own nesting far below this).
int const kMaxSubRecordDepth = 256;

// Calls must come in the order begin, then file for each file, then end. begin creates m_writer,
// file adds to it, and end commits it and releases it.
class StoreWriter : public FormWriter {
 public:
  StoreWriter(StoreTarget& target, MessageCatalog& catalog, WriterSettings const& settings)
      : m_target(target), m_catalog(catalog), m_settings(settings) {}

  void begin(Report const& report) override {
    store::RunInfo info;
    info.series = m_target.series;
    info.tag = m_target.tag;
    info.toolVersion = ZOX_VERSION;
    info.sourceRoot = m_settings.sourceRoot.path();
    info.language = m_settings.language;
    for (LoadFailure const& failure : report.failures()) {
      // A detail is appended in parentheses. For example, reason "unreadable" with detail "EACCES"
      // is stored as "unreadable (EACCES)"; an empty detail adds nothing.
      info.failures.push_back({failure.source, failure.errorFile,
                               failure.reason + (failure.detail.empty() ? "" : " (" + failure.detail + ")")});
    }
    m_writer = m_target.store->beginRun(info);
  }

  void file(ReportedFile const& file) override {
    for (ReportedDiagnostic const& reported : file.diagnostics) {
      ZOXDiagnostic const& d = *reported.record;
      ZOXMessageInfo const& info = m_catalog.lookup(d);
      // m_diagnostic and m_buffer are reused for every diagnostic so their storage is kept. Every
      // field set below is overwritten each time, so none carries over from the previous
      // diagnostic.
      m_diagnostic.fingerprint = hex16(reported.fingerprint.value);
      m_diagnostic.path = m_settings.sourceRoot.shown(d.fileName);
      m_diagnostic.line = d.line;
      m_diagnostic.column = d.column;
      m_diagnostic.ruleId = ruleId(static_cast<int>(d.language), d.messageNumber, m_settings.language);
      m_diagnostic.language = static_cast<int>(d.language);
      m_diagnostic.messageNumber = d.messageNumber;
      m_diagnostic.level = info.level;
      m_diagnostic.message = ZOXFormatMessageText(info.text, d.parameters);
      m_diagnostic.state = stateOf(d.flags);
      m_diagnostic.flags = d.flags;
      m_diagnostic.parameters = d.parameters;
      // Clearing is needed because the buffer still holds the previous diagnostic's JSON. A new
      // writer is made for each diagnostic because a rapidjson writer writes one complete value.
      m_buffer.Clear();
      CompactStringWriter w(m_buffer);
      w.StartArray();
      // Null sub-diagnostic pointers are skipped. Top-level sub-records start at depth 1.
      for (ZOXDiagnostic const* sub : d.subDiagnostics) {
        if (sub) record(w, *sub, 1);
      }
      w.EndArray();
      // The copy takes exactly GetSize bytes. A diagnostic with no sub-diagnostics stores "[]".
      m_diagnostic.subDiagnostics.assign(m_buffer.GetString(), m_buffer.GetSize());
      m_writer->add(m_diagnostic);
    }
  }

  void end(Report const& report) override {
    Summary const& s = report.summary();
    store::RunInputCounts counts;
    counts.sources = s.sources;
    counts.loaded = s.loaded;
    counts.files = s.files;
    counts.syntaxErrors = s.syntaxErrors;
    // The stored run returned by commit is kept in the target for the caller to read.
    m_target.stored = m_writer->commit(counts);
    m_writer.reset();
  }

  bool showsFingerprints() const override { return true; }

 private:
  // The state of the summary's order: suppressed by comment, by baseline, hidden (pragma or macro), else active.
  static store::DiagnosticState stateOf(unsigned int flags) {
    if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) return store::DiagnosticState::kSuppressedByComment;
    if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) return store::DiagnosticState::kSuppressedByBaseline;
    if (flags & (VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN | VELK::ZOXAPI::ZOX_MACRO_HIDDEN)) {
      return store::DiagnosticState::kHidden;
    }
    return store::DiagnosticState::kActive;
  }

  // A sub-record with the members the JSON form gives it.
  void record(CompactStringWriter& w, ZOXDiagnostic const& d, int depth) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    w.StartObject();
    jsonMember(w, "ruleId", ruleId(static_cast<int>(d.language), d.messageNumber, m_settings.language));
    writeJsonRecordFields(w, d, info, m_settings);
    w.Key("suppression");
    w.StartArray();
    for (std::string const& name : flagNames(d.flags)) jsonString(w, name);
    w.EndArray();
    w.Key("subDiagnostics");
    w.StartArray();
    // At the depth limit the sub-record's subDiagnostics array is written empty. Deeper records
    // are dropped, but the JSON stays well-formed.
    if (depth < kMaxSubRecordDepth) {
      for (ZOXDiagnostic const* sub : d.subDiagnostics) {
        if (sub) record(w, *sub, depth + 1);
      }
    }
    w.EndArray();
    w.EndObject();
  }

  StoreTarget& m_target;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::unique_ptr<store::RunWriter> m_writer;
  store::Diagnostic m_diagnostic;
  rapidjson::StringBuffer m_buffer;
};

}  // namespace

// The writer keeps references to target, catalog and settings, so all three must outlive it.
std::unique_ptr<FormWriter> makeStoreWriter(StoreTarget& target, MessageCatalog& catalog,
                                            WriterSettings const& settings) {
  return std::make_unique<StoreWriter>(target, catalog, settings);
}

}  // namespace zox
