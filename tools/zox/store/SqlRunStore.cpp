// The run store on a SqlDatabase (see SqlRunStore.h and RunStore.h).
#include "store/SqlRunStore.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "store/RunReference.h"

namespace zox::store {

namespace {

std::int32_t const kTriageLock = 0x7A6F7803;

char const kRunColumns[] =
    "id, series, tag, time_ms, tool_version, source_root, language, previous_id, sources, loaded, files, "
    "syntax_errors, failures, diagnostics, active, suppressed_by_comment, suppressed_by_baseline, hidden, new_count, "
    "fixed_count";

// The columns of a diagnostic as readDiagnostic() takes them, each prefixed by alias and '.'.
std::string diagnosticSelect(char const* alias) {
  static char const* const columns[] = {"fingerprint", "occurrence", "path", "line", "column_number",
                                        "rule_id",     "language",   "message_number", "level", "message",
                                        "state",       "flags",      "parameters",     "sub_diagnostics"};
  std::string out;
  for (char const* column : columns) {
    if (!out.empty()) out += ", ";
    out += alias;
    out += '.';
    out += column;
  }
  return out;
}
int const kDiagnosticSelectColumns = 14;

[[noreturn]] void damaged(SqlDatabase& db, std::string const& what) {
  throw StoreError(StoreError::Kind::kIncompatible, "the run store " + quotedText(db.location()) + " is damaged: " + what);
}

int toInt(SqlDatabase& db, std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) damaged(db, "a number is out of range");
  return static_cast<int>(value);
}

StoredRun readRun(SqlRow const& row) {
  StoredRun run;
  run.id = row.integer(0);
  run.series = row.bytes(1);
  run.tag = row.bytes(2);
  run.timeMs = row.integer(3);
  run.toolVersion = row.bytes(4);
  run.sourceRoot = row.bytes(5);
  run.language = static_cast<int>(row.integer(6));
  run.previousId = row.isNull(7) ? 0 : row.integer(7);
  run.counts.sources = row.integer(8);
  run.counts.loaded = row.integer(9);
  run.counts.files = row.integer(10);
  run.counts.syntaxErrors = row.integer(11);
  run.counts.failures = row.integer(12);
  run.counts.diagnostics = row.integer(13);
  run.counts.active = row.integer(14);
  run.counts.suppressedByComment = row.integer(15);
  run.counts.suppressedByBaseline = row.integer(16);
  run.counts.hidden = row.integer(17);
  run.fresh = row.integer(18);
  run.fixed = row.integer(19);
  return run;
}

// Reads the columns of diagnosticSelect() starting at column first; occurrence receives the occurrence number.
void readDiagnostic(SqlDatabase& db, SqlRow const& row, int first, Diagnostic& d, int* occurrence = nullptr) {
  d.fingerprint = row.bytes(first);
  if (occurrence) *occurrence = toInt(db, row.integer(first + 1));
  d.path = row.bytes(first + 2);
  d.line = toInt(db, row.integer(first + 3));
  d.column = toInt(db, row.integer(first + 4));
  d.ruleId = row.bytes(first + 5);
  d.language = toInt(db, row.integer(first + 6));
  d.messageNumber = toInt(db, row.integer(first + 7));
  d.level = toInt(db, row.integer(first + 8));
  d.message = row.bytes(first + 9);
  std::string state = row.bytes(first + 10);
  if (!parseDiagnosticState(state, d.state)) damaged(db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
  d.flags = static_cast<unsigned int>(row.integer(first + 11));
  if (!decodeParameters(row.bytes(first + 12), d.parameters)) damaged(db, "a parameter list cannot be read");
  d.subDiagnostics = row.bytes(first + 13);
}

TriageEntry readTriage(SqlDatabase& db, SqlRow const& row) {
  TriageEntry entry;
  entry.fingerprint = row.bytes(0);
  std::string status = row.bytes(1);
  if (!parseTriageStatus(status, entry.status)) damaged(db, "it holds a review status " + quotedText(status) + " this zox does not know");
  entry.reason = row.bytes(2);
  entry.author = row.bytes(3);
  entry.timeMs = row.integer(4);
  return entry;
}

// 64-bit FNV-1a: finds the fingerprints of a run that may occur more than once without keeping them.
std::uint64_t hashOf(std::string const& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Counts new, unchanged and fixed between two runs by merging their (fingerprint, occurrence) keys, both read in
// key order from the index.
DiffCounts mergeCounts(SqlDatabase& db, std::int64_t from, std::int64_t to) {
  std::string const sql =
      "SELECT fingerprint, occurrence FROM zox_diagnostics WHERE run_id = $1 ORDER BY fingerprint, occurrence";
  auto before = db.query(sql, {SqlValue::integer(from)});
  auto after = db.query(sql, {SqlValue::integer(to)});
  DiffCounts counts;
  using Key = std::pair<std::string, std::int64_t>;
  auto read = [](SqlCursor& cursor, Key& key) {
    SqlRow const* row = cursor.next();
    if (!row) return false;
    key.first = row->bytes(0);
    key.second = row->integer(1);
    return true;
  };
  Key a, b;
  bool hasA = read(*before, a);
  bool hasB = read(*after, b);
  while (hasA || hasB) {
    if (hasA && (!hasB || a < b)) {
      ++counts.fixed;
      hasA = read(*before, a);
    } else if (hasB && (!hasA || b < a)) {
      ++counts.fresh;
      hasB = read(*after, b);
    } else {
      ++counts.unchanged;
      hasA = read(*before, a);
      hasB = read(*after, b);
    }
  }
  return counts;
}

class SqlRunWriter : public RunWriter {
 public:
  SqlRunWriter(SqlRunStore& store, RunInfo const& info) : m_store(store), m_db(store.database()) {
    checkSeriesName(info.series);
    checkTag(info.tag);
    checkIdentifierText(info.toolVersion, 256, "the tool version");
    m_run.series = info.series;
    m_run.tag = info.tag;
    m_run.timeMs = info.timeMs != 0 ? info.timeMs : currentTimeMs();
    m_run.toolVersion = info.toolVersion;
    m_run.sourceRoot = info.sourceRoot;
    m_run.language = info.language;
    m_run.counts.failures = static_cast<std::int64_t>(info.failures.size());
    m_db.beginWrite();
    m_store.setWriting(true);
    try {
      // Runs of one series are stored one at a time, so that the run before this one is committed before it.
      m_db.lockKey(kSeriesLock, info.series);
      m_run.id = m_db.executeReturningInteger(
          "INSERT INTO zox_runs (series, tag, time_ms, tool_version, source_root, language) "
          "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
          {SqlValue::text(m_run.series), m_run.tag.empty() ? SqlValue::null() : SqlValue::text(m_run.tag),
           SqlValue::integer(m_run.timeMs), SqlValue::text(m_run.toolVersion), SqlValue::blob(m_run.sourceRoot),
           SqlValue::integer(m_run.language)});
      if (!info.failures.empty()) {
        auto failures = m_db.bulkInsert("zox_run_failures", {{"run_id", SqlColumnType::kInt64},
                                                             {"ordinal", SqlColumnType::kInt32},
                                                             {"source", SqlColumnType::kBlob},
                                                             {"error_file", SqlColumnType::kBlob},
                                                             {"reason", SqlColumnType::kBlob}});
        std::int64_t ordinal = 0;
        for (auto const& f : info.failures) {
          SqlValue values[] = {SqlValue::integer(m_run.id), SqlValue::integer(ordinal++), SqlValue::blob(f.source),
                               SqlValue::blob(f.errorFile), SqlValue::blob(f.reason)};
          failures->row(values);
        }
        failures->finish();
      }
      m_bulk = m_db.bulkInsert("zox_diagnostics", diagnosticColumns());
    } catch (...) {
      abandon();
      throw;
    }
  }

  ~SqlRunWriter() override {
    if (!m_done) abandon();
  }

  void add(Diagnostic const& d) override {
    if (m_done || m_broken) {
      throw StoreError(StoreError::Kind::kFailed, "the run was abandoned after an error and cannot take more diagnostics");
    }
    try {
      checkFingerprint(d.fingerprint);
      checkIdentifierText(d.ruleId, 256, "the rule id");
      m_parameters = encodeParameters(d.parameters);
      char const* state = diagnosticStateName(d.state);
      SqlValue values[] = {SqlValue::integer(m_run.id),
                           SqlValue::integer(m_ordinal),
                           SqlValue::text(d.fingerprint),
                           SqlValue::integer(0),
                           SqlValue::blob(d.path),
                           SqlValue::integer(d.line),
                           SqlValue::integer(d.column),
                           SqlValue::text(d.ruleId),
                           SqlValue::integer(d.language),
                           SqlValue::integer(d.messageNumber),
                           SqlValue::integer(d.level),
                           SqlValue::blob(d.message),
                           SqlValue::text(state),
                           SqlValue::integer(static_cast<std::int32_t>(d.flags)),
                           SqlValue::blob(m_parameters),
                           SqlValue::blob(d.subDiagnostics)};
      m_bulk->row(values);
      m_hashes.push_back(hashOf(d.fingerprint));
    } catch (...) {
      m_broken = true;
      throw;
    }
    ++m_ordinal;
    ++m_levelStates[{d.level, static_cast<int>(d.state)}];
    switch (d.state) {
      case DiagnosticState::kActive:
        ++m_run.counts.active;
        break;
      case DiagnosticState::kSuppressedByComment:
        ++m_run.counts.suppressedByComment;
        break;
      case DiagnosticState::kSuppressedByBaseline:
        ++m_run.counts.suppressedByBaseline;
        break;
      case DiagnosticState::kHidden:
        ++m_run.counts.hidden;
        break;
    }
  }

  StoredRun commit(RunInputCounts const& given) override {
    if (m_done || m_broken) {
      throw StoreError(StoreError::Kind::kFailed, "the run was abandoned after an error and cannot be committed");
    }
    try {
      m_bulk->finish();
      m_bulk.reset();
      numberRepeatedFingerprints();
      m_run.counts.sources = given.sources;
      m_run.counts.loaded = given.loaded;
      m_run.counts.files = given.files;
      m_run.counts.syntaxErrors = given.syntaxErrors;
      m_run.counts.diagnostics = m_ordinal;
      m_run.previousId = queryInteger(m_db, "SELECT MAX(id) FROM zox_runs WHERE series = $1 AND id < $2",
                                      {SqlValue::text(m_run.series), SqlValue::integer(m_run.id)})
                             .value_or(0);
      if (m_run.previousId != 0) {
        DiffCounts counts = mergeCounts(m_db, m_run.previousId, m_run.id);
        m_run.fresh = counts.fresh;
        m_run.fixed = counts.fixed;
      } else {
        m_run.fresh = m_ordinal;
      }
      for (auto const& [key, count] : m_levelStates) {
        m_db.execute("INSERT INTO zox_run_counts (run_id, level, state, diagnostics) VALUES ($1, $2, $3, $4)",
                     {SqlValue::integer(m_run.id), SqlValue::integer(key.first),
                      SqlValue::text(diagnosticStateName(static_cast<DiagnosticState>(key.second))),
                      SqlValue::integer(count)});
      }
      RunCounts const& c = m_run.counts;
      m_db.execute(
          "UPDATE zox_runs SET previous_id = $2, sources = $3, loaded = $4, files = $5, syntax_errors = $6, "
          "failures = $7, diagnostics = $8, active = $9, suppressed_by_comment = $10, suppressed_by_baseline = $11, "
          "hidden = $12, new_count = $13, fixed_count = $14 WHERE id = $1",
          {SqlValue::integer(m_run.id),
           m_run.previousId ? SqlValue::integer(m_run.previousId) : SqlValue::null(), SqlValue::integer(c.sources),
           SqlValue::integer(c.loaded), SqlValue::integer(c.files), SqlValue::integer(c.syntaxErrors),
           SqlValue::integer(c.failures), SqlValue::integer(c.diagnostics), SqlValue::integer(c.active),
           SqlValue::integer(c.suppressedByComment), SqlValue::integer(c.suppressedByBaseline),
           SqlValue::integer(c.hidden), SqlValue::integer(m_run.fresh), SqlValue::integer(m_run.fixed)});
      m_db.commit();
    } catch (...) {
      abandon();
      throw;
    }
    m_done = true;
    m_store.setWriting(false);
    return m_run;
  }

 private:
  void abandon() noexcept {
    m_bulk.reset();
    m_db.rollback();
    m_done = true;
    m_store.setWriting(false);
  }

  // Gives the copies of a fingerprint that occurs more than once in the run their occurrence numbers 1, 2, ... in
  // storing order. Such runs are rare: the hashes kept while storing say whether there is one.
  void numberRepeatedFingerprints() {
    std::sort(m_hashes.begin(), m_hashes.end());
    bool repeated = std::adjacent_find(m_hashes.begin(), m_hashes.end()) != m_hashes.end();
    m_hashes.clear();
    m_hashes.shrink_to_fit();
    if (!repeated) return;
    std::vector<std::string> fingerprints;
    {
      auto cursor = m_db.query(
          "SELECT fingerprint FROM zox_diagnostics WHERE run_id = $1 GROUP BY fingerprint HAVING COUNT(*) > 1",
          {SqlValue::integer(m_run.id)});
      while (SqlRow const* row = cursor->next()) fingerprints.push_back(row->bytes(0));
    }
    for (auto const& fingerprint : fingerprints) {
      std::vector<std::int64_t> ordinals;
      {
        auto cursor = m_db.query(
            "SELECT ordinal FROM zox_diagnostics WHERE run_id = $1 AND fingerprint = $2 ORDER BY ordinal",
            {SqlValue::integer(m_run.id), SqlValue::text(fingerprint)});
        while (SqlRow const* row = cursor->next()) ordinals.push_back(row->integer(0));
      }
      for (std::size_t k = 1; k < ordinals.size(); ++k) {
        m_db.execute("UPDATE zox_diagnostics SET occurrence = $3 WHERE run_id = $1 AND ordinal = $2",
                     {SqlValue::integer(m_run.id), SqlValue::integer(ordinals[k]),
                      SqlValue::integer(static_cast<std::int64_t>(k))});
      }
    }
  }

  SqlRunStore& m_store;
  SqlDatabase& m_db;
  StoredRun m_run;
  std::unique_ptr<SqlBulkInsert> m_bulk;
  std::int64_t m_ordinal = 0;
  std::vector<std::uint64_t> m_hashes;
  std::map<std::pair<int, int>, std::int64_t> m_levelStates;
  std::string m_parameters;
  bool m_done = false;
  bool m_broken = false;
};

}  // namespace

SqlRunStore::SqlRunStore(std::unique_ptr<SqlDatabase> db, std::vector<Migration> const& migrations)
    : m_db(std::move(db)) {
  migrateSchema(*m_db, migrations);
}

SqlRunStore::~SqlRunStore() = default;

Engine SqlRunStore::engine() const {
  return m_db->dialect() == SqlDialect::kSqlite ? Engine::kSqlite : Engine::kPostgres;
}

std::unique_ptr<RunWriter> SqlRunStore::beginRun(RunInfo const& info) {
  if (m_writing) throw StoreError(StoreError::Kind::kFailed, "another run is being stored through this connection");
  return std::make_unique<SqlRunWriter>(*this, info);
}

std::optional<StoredRun> SqlRunStore::findRun(std::int64_t id) {
  auto cursor = m_db->query(std::string("SELECT ") + kRunColumns + " FROM zox_runs WHERE id = $1", {SqlValue::integer(id)});
  if (SqlRow const* row = cursor->next()) return readRun(*row);
  return std::nullopt;
}

void SqlRunStore::requireRun(std::int64_t id) {
  if (!queryInteger(*m_db, "SELECT id FROM zox_runs WHERE id = $1", {SqlValue::integer(id)})) {
    throw StoreError(StoreError::Kind::kNotFound,
                     "there is no run " + std::to_string(id) + " in the run store " + quotedText(location()));
  }
}

StoredRun SqlRunStore::resolve(std::string const& text) {
  RunReference reference = parseRunReference(text);
  if (reference.id > 0) {
    if (auto run = findRun(reference.id)) return *run;
    throw StoreError(StoreError::Kind::kNotFound,
                     "there is no run " + std::to_string(reference.id) + " in the run store " + quotedText(location()));
  }
  std::string sql = std::string("SELECT ") + kRunColumns + " FROM zox_runs WHERE series = $1";
  SqlParams params{SqlValue::text(reference.series)};
  if (reference.hasTag) {
    sql += " AND tag = $2";
    params.push_back(SqlValue::text(reference.tag));
  }
  sql += " ORDER BY id DESC LIMIT 1";
  {
    auto cursor = m_db->query(sql, params);
    if (SqlRow const* row = cursor->next()) return readRun(*row);
  }
  bool seriesExists =
      reference.hasTag && queryInteger(*m_db, "SELECT MAX(id) FROM zox_runs WHERE series = $1", {params[0]});
  if (seriesExists) {
    throw StoreError(StoreError::Kind::kNotFound, "the run store " + quotedText(location()) + " holds no run named " +
                                                      quotedText(reference.series) + " tagged " + quotedText(reference.tag));
  }
  throw StoreError(StoreError::Kind::kNotFound,
                   "the run store " + quotedText(location()) + " holds no run named " + quotedText(reference.series));
}

std::vector<StoredRun> SqlRunStore::listRuns(std::optional<std::string> const& series) {
  std::string sql = std::string("SELECT ") + kRunColumns + " FROM zox_runs";
  SqlParams params;
  if (series) {
    sql += " WHERE series = $1";
    params.push_back(SqlValue::text(*series));
  }
  sql += " ORDER BY id DESC";
  std::vector<StoredRun> runs;
  auto cursor = m_db->query(sql, params);
  while (SqlRow const* row = cursor->next()) runs.push_back(readRun(*row));
  return runs;
}

std::vector<RunFailure> SqlRunStore::failures(std::int64_t runId) {
  std::vector<RunFailure> out;
  auto cursor = m_db->query("SELECT source, error_file, reason FROM zox_run_failures WHERE run_id = $1 ORDER BY ordinal",
                            {SqlValue::integer(runId)});
  while (SqlRow const* row = cursor->next()) out.push_back({row->bytes(0), row->bytes(1), row->bytes(2)});
  return out;
}

std::vector<LevelStateCount> SqlRunStore::levelStateCounts(std::int64_t runId) {
  std::vector<LevelStateCount> out;
  auto cursor = m_db->query("SELECT level, state, diagnostics FROM zox_run_counts WHERE run_id = $1",
                            {SqlValue::integer(runId)});
  while (SqlRow const* row = cursor->next()) {
    LevelStateCount count;
    count.level = toInt(*m_db, row->integer(0));
    std::string state = row->bytes(1);
    if (!parseDiagnosticState(state, count.state)) damaged(*m_db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
    count.count = row->integer(2);
    out.push_back(count);
  }
  std::sort(out.begin(), out.end(), [](LevelStateCount const& a, LevelStateCount const& b) {
    return a.level != b.level ? a.level < b.level : a.state < b.state;
  });
  return out;
}

void SqlRunStore::forEachDiagnostic(std::int64_t runId, std::function<bool(Diagnostic const&)> const& visit) {
  requireRun(runId);
  auto cursor = m_db->query("SELECT " + diagnosticSelect("d") + " FROM zox_diagnostics d WHERE d.run_id = $1 ORDER BY d.ordinal",
                            {SqlValue::integer(runId)});
  Diagnostic d;
  while (SqlRow const* row = cursor->next()) {
    readDiagnostic(*m_db, *row, 0, d);
    if (!visit(d)) return;
  }
}

DiffCounts SqlRunStore::diffCounts(std::int64_t from, std::int64_t to) {
  requireRun(from);
  requireRun(to);
  return mergeCounts(*m_db, from, to);
}

void SqlRunStore::diff(std::int64_t from, std::int64_t to, bool current, bool fixed,
                       std::function<bool(Change, Diagnostic const&)> const& visit) {
  requireRun(from);
  requireRun(to);
  std::string const match =
      "EXISTS (SELECT 1 FROM zox_diagnostics o WHERE o.run_id = $2 AND o.fingerprint = d.fingerprint AND "
      "o.occurrence = d.occurrence)";
  Diagnostic d;
  if (current) {
    auto cursor = m_db->query("SELECT " + diagnosticSelect("d") + ", CASE WHEN " + match +
                                  " THEN 1 ELSE 0 END FROM zox_diagnostics d WHERE d.run_id = $1 ORDER BY d.ordinal",
                              {SqlValue::integer(to), SqlValue::integer(from)});
    while (SqlRow const* row = cursor->next()) {
      readDiagnostic(*m_db, *row, 0, d);
      if (!visit(row->integer(kDiagnosticSelectColumns) ? Change::kUnchanged : Change::kNew, d)) return;
    }
  }
  if (fixed) {
    auto cursor = m_db->query("SELECT " + diagnosticSelect("d") + " FROM zox_diagnostics d WHERE d.run_id = $1 AND NOT " +
                                  match + " ORDER BY d.ordinal",
                              {SqlValue::integer(from), SqlValue::integer(to)});
    while (SqlRow const* row = cursor->next()) {
      readDiagnostic(*m_db, *row, 0, d);
      if (!visit(Change::kFixed, d)) return;
    }
  }
}

void SqlRunStore::setTriage(std::vector<std::string> const& fingerprints, TriageStatus status,
                            std::string const& reason, std::string const& author, std::int64_t timeMs) {
  for (auto const& fingerprint : fingerprints) checkFingerprint(fingerprint);
  if (fingerprints.empty()) return;
  if (m_writing) throw StoreError(StoreError::Kind::kFailed, "a run is being stored through this connection");
  if (timeMs == 0) timeMs = currentTimeMs();
  char const* statusName = triageStatusName(status);
  m_db->beginWrite();
  try {
    // One triage at a time, so that the status in force is the one of the latest change in the history.
    m_db->lockKey(kTriageLock, "triage");
    for (auto const& fingerprint : fingerprints) {
      std::int64_t change = m_db->executeReturningInteger(
          "INSERT INTO zox_triage_changes (fingerprint, status, reason, author, time_ms) VALUES ($1, $2, $3, $4, $5) "
          "RETURNING id",
          {SqlValue::text(fingerprint), SqlValue::text(statusName), SqlValue::blob(reason), SqlValue::blob(author),
           SqlValue::integer(timeMs)});
      m_db->execute(
          "INSERT INTO zox_triage (fingerprint, status, reason, author, time_ms, change_id) "
          "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (fingerprint) DO UPDATE SET status = excluded.status, "
          "reason = excluded.reason, author = excluded.author, time_ms = excluded.time_ms, "
          "change_id = excluded.change_id",
          {SqlValue::text(fingerprint), SqlValue::text(statusName), SqlValue::blob(reason), SqlValue::blob(author),
           SqlValue::integer(timeMs), SqlValue::integer(change)});
    }
    m_db->commit();
  } catch (...) {
    m_db->rollback();
    throw;
  }
}

std::optional<TriageEntry> SqlRunStore::triage(std::string const& fingerprint) {
  auto cursor = m_db->query("SELECT fingerprint, status, reason, author, time_ms FROM zox_triage WHERE fingerprint = $1",
                            {SqlValue::text(fingerprint)});
  if (SqlRow const* row = cursor->next()) return readTriage(*m_db, *row);
  return std::nullopt;
}

std::vector<TriageEntry> SqlRunStore::triageHistory(std::string const& fingerprint) {
  std::vector<TriageEntry> out;
  auto cursor = m_db->query(
      "SELECT fingerprint, status, reason, author, time_ms FROM zox_triage_changes WHERE fingerprint = $1 ORDER BY id",
      {SqlValue::text(fingerprint)});
  while (SqlRow const* row = cursor->next()) out.push_back(readTriage(*m_db, *row));
  return out;
}

void SqlRunStore::forEachTriage(std::function<bool(TriageEntry const&)> const& visit) {
  auto cursor = m_db->query("SELECT fingerprint, status, reason, author, time_ms FROM zox_triage ORDER BY fingerprint", {});
  while (SqlRow const* row = cursor->next()) {
    if (!visit(readTriage(*m_db, *row))) return;
  }
}

std::vector<HistoryRun> SqlRunStore::history(std::string const& series) {
  checkSeriesName(series);
  std::vector<HistoryRun> out;
  std::map<std::int64_t, std::size_t> index;
  {
    auto cursor = m_db->query(std::string("SELECT ") + kRunColumns + " FROM zox_runs WHERE series = $1 ORDER BY id",
                              {SqlValue::text(series)});
    while (SqlRow const* row = cursor->next()) {
      out.push_back({readRun(*row), {}});
      index[out.back().run.id] = out.size() - 1;
    }
  }
  if (out.empty()) {
    throw StoreError(StoreError::Kind::kNotFound,
                     "the run store " + quotedText(location()) + " holds no run named " + quotedText(series));
  }
  auto cursor = m_db->query(
      "SELECT c.run_id, c.level, c.state, c.diagnostics FROM zox_run_counts c JOIN zox_runs r ON r.id = c.run_id "
      "WHERE r.series = $1",
      {SqlValue::text(series)});
  while (SqlRow const* row = cursor->next()) {
    auto found = index.find(row->integer(0));
    if (found == index.end()) continue;  // a run stored after the list above was read
    LevelStateCount count;
    count.level = toInt(*m_db, row->integer(1));
    std::string state = row->bytes(2);
    if (!parseDiagnosticState(state, count.state)) damaged(*m_db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
    count.count = row->integer(3);
    out[found->second].counts.push_back(count);
  }
  for (auto& run : out) {
    std::sort(run.counts.begin(), run.counts.end(), [](LevelStateCount const& a, LevelStateCount const& b) {
      return a.level != b.level ? a.level < b.level : a.state < b.state;
    });
  }
  return out;
}

void SqlRunStore::forEachFingerprintSpan(std::string const& series,
                                         std::function<bool(FingerprintSpan const&)> const& visit) {
  checkSeriesName(series);
  std::vector<std::int64_t> runs;
  {
    auto cursor = m_db->query("SELECT id FROM zox_runs WHERE series = $1 ORDER BY id", {SqlValue::text(series)});
    while (SqlRow const* row = cursor->next()) runs.push_back(row->integer(0));
  }
  if (runs.empty()) {
    throw StoreError(StoreError::Kind::kNotFound,
                     "the run store " + quotedText(location()) + " holds no run named " + quotedText(series));
  }
  auto cursor = m_db->query(
      "SELECT s.first_id, s.last_id, s.present, " + diagnosticSelect("d") +
          " FROM (SELECT x.fingerprint AS fingerprint, x.occurrence AS occurrence, MIN(x.run_id) AS first_id, "
          "MAX(x.run_id) AS last_id, COUNT(*) AS present FROM zox_diagnostics x JOIN zox_runs r ON r.id = x.run_id "
          "WHERE r.series = $1 AND r.id <= $2 GROUP BY x.fingerprint, x.occurrence) s "
          "JOIN zox_diagnostics d ON d.run_id = s.last_id AND d.fingerprint = s.fingerprint AND "
          "d.occurrence = s.occurrence "
          "ORDER BY d.path, d.line, d.column_number, d.rule_id, d.fingerprint, d.occurrence",
      {SqlValue::text(series), SqlValue::integer(runs.back())});
  FingerprintSpan span;
  while (SqlRow const* row = cursor->next()) {
    span.firstSeen = row->integer(0);
    span.lastSeen = row->integer(1);
    span.presentIn = row->integer(2);
    readDiagnostic(*m_db, *row, 3, span.last, &span.occurrence);
    span.fingerprint = span.last.fingerprint;
    auto next = std::upper_bound(runs.begin(), runs.end(), span.lastSeen);
    span.gone = next == runs.end() ? 0 : *next;
    if (!visit(span)) return;
  }
}

}  // namespace zox::store
