// The run store on a SqlDatabase (see SqlRunStore.h and RunStore.h).
#include "store/SqlRunStore.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "store/RunReference.h"

namespace zox::store {

namespace {

std::int32_t const kTriageLock = 0x7A6F7803;

// Column list of zox_runs in exactly the order readRun() reads them by index, 0 to 19. Adding or
// moving a column here needs the same change in readRun().
char const kRunColumns[] =
    "id, series, tag, time_ms, tool_version, source_root, language, previous_id, sources, loaded, files, "
    "syntax_errors, failures, diagnostics, active, suppressed_by_comment, suppressed_by_baseline, hidden, new_count, "
    "fixed_count";

// The columns of a diagnostic as readDiagnostic() takes them, each prefixed by alias and '.'.
std::string diagnosticSelect(char const* alias) {
  // This order is the offset order readDiagnostic() reads from `first`. Its length must stay equal
  // to kDiagnosticSelectColumns, because diff() reads a column appended after these by that index.
  static char const* const columns[] = {"fingerprint", "occurrence",     "path",  "line",    "column_number", "rule_id",
                                        "language",    "message_number", "level", "message", "state",         "flags",
                                        "parameters",  "sub_diagnostics"};
  std::string out;
  for (char const* column : columns) {
    if (!out.empty()) out += ", ";
    out += alias;
    out += '.';
    out += column;
  }
  return out;
}
// The number of columns diagnosticSelect() yields. diff() reads its appended CASE column at this
// index, so it is 14 when the select starts at column 0.
int const kDiagnosticSelectColumns = 14;

// Reports a stored value this code cannot interpret as an incompatible store, naming its location.
// Every caller relies on it never returning.
[[noreturn]] void damaged(SqlDatabase& db, std::string const& what) {
  throw StoreError(StoreError::Kind::kIncompatible,
                   "the run store " + quotedText(db.location()) + " is damaged: " + what);
}

// Narrows a stored 64-bit integer to int. Anything outside the 32-bit range, such as 2147483648,
// is treated as damage rather than allowed to wrap.
int toInt(SqlDatabase& db, std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) damaged(db, "a number is out of range");
  return static_cast<int>(value);
}

// Builds a StoredRun from a row selected with kRunColumns, using positions 0 to 19 of that list. A
// NULL previous_id, written for the first run of a series, reads back as 0, the writer's value for
// no previous run.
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
  // The state is stored as its name. An unknown name is reported as damage instead of being mapped
  // to some state.
  std::string state = row.bytes(first + 10);
  if (!parseDiagnosticState(state, d.state))
    damaged(db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
  // add() stores flags as a signed 32-bit value, and converting back to unsigned restores the same
  // bit pattern.
  d.flags = static_cast<unsigned int>(row.integer(first + 11));
  if (!decodeParameters(row.bytes(first + 12), d.parameters)) damaged(db, "a parameter list cannot be read");
  d.subDiagnostics = row.bytes(first + 13);
}

// Reads the five columns fingerprint, status, reason, author and time_ms, which the zox_triage and
// zox_triage_changes queries all select in this order. An unknown status name is damage.
TriageEntry readTriage(SqlDatabase& db, SqlRow const& row) {
  TriageEntry entry;
  entry.fingerprint = row.bytes(0);
  std::string status = row.bytes(1);
  if (!parseTriageStatus(status, entry.status))
    damaged(db, "it holds a review status " + quotedText(status) + " this zox does not know");
  entry.reason = row.bytes(2);
  entry.author = row.bytes(3);
  entry.timeMs = row.integer(4);
  return entry;
}

// The (fingerprint, occurrence) keys of a run in key order, as stored.
class StoredKeys {
 public:
  // The cursor is ordered by fingerprint, then occurrence, the order mergeKeys() needs. The first
  // row is read at once, so atEnd() and the accessors are valid before any advance().
  StoredKeys(SqlDatabase& db, std::int64_t run)
      : m_cursor(db.query("SELECT fingerprint, occurrence FROM zox_fingerprints WHERE run_id = $1 "
                          "ORDER BY fingerprint, occurrence",
                          {SqlValue::integer(run)})) {
    advance();
  }
  bool atEnd() const { return m_atEnd; }
  std::string const& fingerprint() const { return m_fingerprint; }
  std::int64_t occurrence() const { return m_occurrence; }
  // Once the cursor returns null, atEnd() stays true and the last fingerprint and occurrence are
  // left as they were.
  void advance() {
    SqlRow const* row = m_cursor->next();
    m_atEnd = row == nullptr;
    if (row) {
      m_fingerprint = row->bytes(0);
      m_occurrence = row->integer(1);
    }
  }

 private:
  // Keys come one row at a time from this owned cursor rather than being collected into a vector.
  std::unique_ptr<SqlCursor> m_cursor;
  bool m_atEnd = false;
  std::string m_fingerprint;
  std::int64_t m_occurrence = 0;
};

// Counts new, unchanged and fixed between two sequences of keys in key order (byte order of the fingerprint, then
// occurrence, the order of the engines' COLLATE "C" and BINARY). Each has atEnd(), fingerprint(), occurrence() and
// advance().
template <typename Before, typename After>
DiffCounts mergeKeys(Before& before, After& after) {
  DiffCounts counts;
  // Walks both sorted sequences once. For example, before (a,0),(b,0) against after (b,0),(c,0)
  // gives a < b so fixed 1, then b = b so unchanged 1, then before has ended so c is fresh 1.
  while (!before.atEnd() || !after.atEnd()) {
    // When one side is exhausted, every key left on the other side counts: keys left only in
    // before are fixed, and keys left only in after are fresh.
    int order = before.atEnd() ? 1 : after.atEnd() ? -1 : 0;
    if (order == 0) {
      // Fingerprints are compared as bytes, then occurrences. Both inputs must already be sorted
      // this way, or matching keys are not met together.
      int c = std::string_view(before.fingerprint()).compare(after.fingerprint());
      order = c != 0                                     ? c
              : before.occurrence() < after.occurrence() ? -1
              : before.occurrence() > after.occurrence() ? 1
                                                         : 0;
    }
    if (order < 0) {
      ++counts.fixed;
      before.advance();
    } else if (order > 0) {
      ++counts.fresh;
      after.advance();
    } else {
      ++counts.unchanged;
      before.advance();
      after.advance();
    }
  }
  return counts;
}

// Stores one run inside a single write transaction opened in the constructor. The run row and its
// failures are inserted first, diagnostics stream in through add(), and commit() writes keys, diff
// counts and totals before committing. The store's writing flag is set while the transaction is
// open, which is what beginRun() and setTriage() check.
class SqlRunWriter : public RunWriter {
 public:
  SqlRunWriter(SqlRunStore& store, RunInfo const& info) : m_store(store), m_db(store.database()) {
    checkSeriesName(info.series);
    checkTag(info.tag);
    checkIdentifierText(info.toolVersion, 256, "the tool version");
    m_run.series = info.series;
    m_run.tag = info.tag;
    // A timeMs of 0 means none was given, so the current time is used.
    m_run.timeMs = info.timeMs != 0 ? info.timeMs : currentTimeMs();
    m_run.toolVersion = info.toolVersion;
    m_run.sourceRoot = info.sourceRoot;
    m_run.language = info.language;
    m_run.counts.failures = static_cast<std::int64_t>(info.failures.size());
    m_db.beginWrite();
    // The flag is set only after beginWrite() succeeded. Every later failure goes through
    // abandon(), which clears it again.
    m_store.setWriting(true);
    try {
      // Runs of one series are stored one at a time, so that the run before this one is committed before it.
      m_db.lockKey(kSeriesLock, info.series);
      // Only the identifying columns are written now, and commit()'s UPDATE fills the counts. The
      // returned id is needed at once, since failures and diagnostics refer to it. An empty tag is
      // stored as NULL.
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
        // The ordinal keeps the failures in their given order, which failures() restores with
        // ORDER BY ordinal.
        std::int64_t ordinal = 0;
        for (auto const& f : info.failures) {
          SqlValue values[] = {SqlValue::integer(m_run.id), SqlValue::integer(ordinal++), SqlValue::blob(f.source),
                               SqlValue::blob(f.errorFile), SqlValue::blob(f.reason)};
          failures->row(values);
        }
        failures->finish();
      }
      // This one bulk insert stays open for the whole run: add() appends to it and commit()
      // finishes it.
      m_bulk = m_db.bulkInsert("zox_diagnostics", diagnosticColumns());
    } catch (...) {
      // Rolls back and clears the writing flag before rethrowing. abandon() also sets m_done, so
      // the destructor does nothing more.
      abandon();
      throw;
    }
  }

  // A writer destroyed without a successful commit() rolls its transaction back, including one
  // left broken by a failed add().
  ~SqlRunWriter() override {
    if (!m_done) abandon();
  }

  // Validates and streams one diagnostic, numbering it with the next ordinal from 0. Its
  // occurrence is written as 0 and later corrected by storeKeys() for repeated fingerprints. The
  // fingerprint is also kept in memory, so commit() can build keys without reading the rows back.
  void add(Diagnostic const& d) override {
    if (m_done || m_broken) {
      throw StoreError(StoreError::Kind::kFailed,
                       "the run was abandoned after an error and cannot take more diagnostics");
    }
    try {
      // Ordinals are also held as uint32 in m_order and as 32-bit values in the storeKeys()
      // columns, so the count stops at INT32_MAX.
      if (m_ordinal >= INT32_MAX) {
        throw StoreError(StoreError::Kind::kInvalidArgument, "a run may hold at most 2147483647 diagnostics");
      }
      checkFingerprint(d.fingerprint);
      checkIdentifierText(d.ruleId, 256, "the rule id");
      // The encoded parameters are kept in a member, which stays alive past the row() call that
      // receives them.
      m_parameters = encodeParameters(d.parameters);
      char const* state = diagnosticStateName(d.state);
      SqlValue values[] = {SqlValue::integer(m_run.id),   SqlValue::integer(m_ordinal),
                           SqlValue::text(d.fingerprint), SqlValue::integer(0),
                           SqlValue::blob(d.path),        SqlValue::integer(d.line),
                           SqlValue::integer(d.column),   SqlValue::text(d.ruleId),
                           SqlValue::integer(d.language), SqlValue::integer(d.messageNumber),
                           SqlValue::integer(d.level),    SqlValue::blob(d.message),
                           SqlValue::text(state),         SqlValue::integer(static_cast<std::int32_t>(d.flags)),
                           SqlValue::blob(m_parameters),  SqlValue::blob(d.subDiagnostics)};
      m_bulk->row(values);
      m_fingerprints += d.fingerprint;
      m_fingerprintEnds.push_back(m_fingerprints.size());
    } catch (...) {
      // After any failure here, later add() and commit() calls are refused. The transaction is
      // rolled back when the writer is destroyed.
      m_broken = true;
      throw;
    }
    // The ordinal and the tallies advance only after the row was accepted, so a failed add()
    // leaves them unchanged.
    ++m_ordinal;
    // Tallies per (level, state as int) for zox_run_counts. std::map keeps the pairs sorted, so
    // commit() inserts them in level-then-state order.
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

  // Finishes the diagnostics, stores the sorted keys, finds the series' previous run and diffs
  // against it, then writes the per-level counts and totals and commits, all in the transaction
  // opened by the constructor.
  StoredRun commit(RunInputCounts const& given) override {
    if (m_done || m_broken) {
      throw StoreError(StoreError::Kind::kFailed, "the run was abandoned after an error and cannot be committed");
    }
    try {
      // The bulk insert is finished before storeKeys(), whose UPDATEs change rows it wrote.
      m_bulk->finish();
      m_bulk.reset();
      m_run.counts.sources = given.sources;
      m_run.counts.loaded = given.loaded;
      m_run.counts.files = given.files;
      m_run.counts.syntaxErrors = given.syntaxErrors;
      // This is the number of add() calls that succeeded.
      m_run.counts.diagnostics = m_ordinal;
      storeKeys();
      // The previous run is the largest lower id in the same series. For example, if runs 3 and 7
      // exist and this run is 9, previous is 7; with none, it is 0.
      m_run.previousId = queryInteger(m_db, "SELECT MAX(id) FROM zox_runs WHERE series = $1 AND id < $2",
                                      {SqlValue::text(m_run.series), SqlValue::integer(m_run.id)})
                             .value_or(0);
      if (m_run.previousId != 0) {
        StoredKeys before(m_db, m_run.previousId);
        // The previous run's keys are streamed from the database, and this run's come from m_order
        // and m_occurrences, which storeKeys() has just filled in the same key order.
        Keys after(*this);
        DiffCounts counts = mergeKeys(before, after);
        m_run.fresh = counts.fresh;
        m_run.fixed = counts.fixed;
      } else {
        // For the first run of a series, every diagnostic is new and none is fixed.
        m_run.fresh = m_ordinal;
      }
      // The in-memory key data is released once the diff counts are known.
      m_fingerprints = std::string();
      m_fingerprintEnds = {};
      m_order = {};
      for (auto const& [key, count] : m_levelStates) {
        m_db.execute(
            "INSERT INTO zox_run_counts (run_id, level, state, diagnostics) VALUES ($1, $2, $3, $4)",
            {SqlValue::integer(m_run.id), SqlValue::integer(key.first),
             SqlValue::text(diagnosticStateName(static_cast<DiagnosticState>(key.second))), SqlValue::integer(count)});
      }
      RunCounts const& c = m_run.counts;
      // One UPDATE writes every total. previous_id is NULL for the first run of a series, which
      // readRun() turns back into 0.
      m_db.execute(
          "UPDATE zox_runs SET previous_id = $2, sources = $3, loaded = $4, files = $5, syntax_errors = $6, "
          "failures = $7, diagnostics = $8, active = $9, suppressed_by_comment = $10, suppressed_by_baseline = $11, "
          "hidden = $12, new_count = $13, fixed_count = $14 WHERE id = $1",
          {SqlValue::integer(m_run.id), m_run.previousId ? SqlValue::integer(m_run.previousId) : SqlValue::null(),
           SqlValue::integer(c.sources), SqlValue::integer(c.loaded), SqlValue::integer(c.files),
           SqlValue::integer(c.syntaxErrors), SqlValue::integer(c.failures), SqlValue::integer(c.diagnostics),
           SqlValue::integer(c.active), SqlValue::integer(c.suppressedByComment),
           SqlValue::integer(c.suppressedByBaseline), SqlValue::integer(c.hidden), SqlValue::integer(m_run.fresh),
           SqlValue::integer(m_run.fixed)});
      m_db.commit();
    } catch (...) {
      abandon();
      throw;
    }
    // m_done and the flag change here only on success; on failure, abandon() has already done
    // both.
    m_done = true;
    m_store.setWriting(false);
    return m_run;
  }

 private:
  // Drops the open bulk insert before rolling back, then marks the writer done so neither the
  // destructor nor later calls act on it again. It is called from the destructor and from catch
  // blocks.
  void abandon() noexcept {
    m_bulk.reset();
    m_db.rollback();
    m_done = true;
    m_store.setWriting(false);
  }

  // Slices fingerprint number `ordinal` out of m_fingerprints, from the previous entry's end to
  // its own. For example, ends {3, 7} give ordinal 1 the bytes 3 to 6.
  std::string_view fingerprintAt(std::uint32_t ordinal) const {
    std::size_t begin = ordinal == 0 ? 0 : m_fingerprintEnds[ordinal - 1];
    return std::string_view(m_fingerprints).substr(begin, m_fingerprintEnds[ordinal] - begin);
  }

  // Sorts the run's keys, fingerprints in byte order and the copies of one fingerprint in storing order, which
  // numbers those copies (occurrence); writes them to zox_fingerprints in that order, and gives the copies after the
  // first (rare: zox's fingerprints tell equal diagnostics apart) their occurrence in zox_diagnostics too.
  void storeKeys() {
    // Sorted by the first eight bytes as one number (fingerprints are rarely equal there), then by the rest.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(static_cast<std::size_t>(m_ordinal));
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      std::string_view fingerprint = fingerprintAt(static_cast<std::uint32_t>(i));
      std::uint64_t prefix = 0;
      // The bytes are packed big-endian so the numbers order like the bytes, and shorter
      // fingerprints are padded with 0. For example, "ab" becomes 0x6162000000000000.
      for (std::size_t b = 0; b < 8; ++b) {
        prefix = prefix << 8 | (b < fingerprint.size() ? static_cast<unsigned char>(fingerprint[b]) : 0u);
      }
      sorted[i] = {prefix, static_cast<std::uint32_t>(i)};
    }
    // Ties on the prefix fall back to the full byte comparison. Equal fingerprints fall back to
    // ordinal, so the copies keep storing order and their occurrences follow it.
    std::sort(sorted.begin(), sorted.end(), [this](auto const& a, auto const& b) {
      if (a.first != b.first) return a.first < b.first;
      int c = fingerprintAt(a.second).compare(fingerprintAt(b.second));
      return c != 0 ? c < 0 : a.second < b.second;
    });
    m_order.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) m_order[i] = sorted[i].second;
    sorted = {};
    // m_occurrences[k] belongs to m_order[k], the k-th key in sorted order.
    m_occurrences.assign(m_order.size(), 0);
    std::vector<std::pair<std::int64_t, std::int64_t>> repeats;  // (ordinal, occurrence)
    auto keys = m_db.bulkInsert("zox_fingerprints", {{"run_id", SqlColumnType::kInt64},
                                                     {"fingerprint", SqlColumnType::kText},
                                                     {"occurrence", SqlColumnType::kInt32},
                                                     {"ordinal", SqlColumnType::kInt64}});
    for (std::size_t k = 0; k < m_order.size(); ++k) {
      std::uint32_t ordinal = m_order[k];
      std::int32_t occurrence = 0;
      // In sorted order equal fingerprints are adjacent, so each copy after the first takes the
      // previous occurrence plus one; three copies get 0, 1 and 2.
      if (k > 0 && fingerprintAt(m_order[k - 1]) == fingerprintAt(ordinal)) {
        occurrence = m_occurrences[k - 1] + 1;
        // Only these non-zero occurrences need correcting in zox_diagnostics, where add() wrote 0.
        repeats.emplace_back(ordinal, occurrence);
      }
      m_occurrences[k] = occurrence;
      SqlValue values[] = {SqlValue::integer(m_run.id), SqlValue::text(fingerprintAt(ordinal)),
                           SqlValue::integer(occurrence), SqlValue::integer(ordinal)};
      keys->row(values);
    }
    // The keys insert is finished and released before the UPDATEs below, so they run with no bulk
    // insert open.
    keys->finish();
    keys.reset();
    for (auto const& [ordinal, occurrence] : repeats) {
      m_db.execute("UPDATE zox_diagnostics SET occurrence = $3 WHERE run_id = $1 AND ordinal = $2",
                   {SqlValue::integer(m_run.id), SqlValue::integer(ordinal), SqlValue::integer(occurrence)});
    }
  }

  // The run's keys in key order, from memory, for mergeKeys().
  class Keys {
   public:
    explicit Keys(SqlRunWriter const& writer) : m_writer(writer) {}
    // Keys reads the writer's vectors directly, so it is only valid before commit() clears
    // m_order.
    bool atEnd() const { return m_at >= m_writer.m_order.size(); }
    std::string_view fingerprint() const { return m_writer.fingerprintAt(m_writer.m_order[m_at]); }
    // The occurrence is read at the sorted position m_at, not looked up through the ordinal.
    std::int64_t occurrence() const { return m_writer.m_occurrences[m_at]; }
    void advance() { ++m_at; }

   private:
    SqlRunWriter const& m_writer;
    std::size_t m_at = 0;
  };

  SqlRunStore& m_store;
  SqlDatabase& m_db;
  StoredRun m_run;
  // The diagnostics insert, open from the constructor until commit() or abandon() resets it.
  std::unique_ptr<SqlBulkInsert> m_bulk;
  // The next ordinal for add(), and after commit() the number of diagnostics.
  std::int64_t m_ordinal = 0;
  // The fingerprints of the run so far, one after the other, and where each ends: what the keys are made from.
  std::string m_fingerprints;
  std::vector<std::size_t> m_fingerprintEnds;
  std::vector<std::uint32_t> m_order;       // ordinals in key order
  std::vector<std::int32_t> m_occurrences;  // parallel to m_order
  // Diagnostic count per (level, DiagnosticState as int).
  std::map<std::pair<int, int>, std::int64_t> m_levelStates;
  std::string m_parameters;
  // Set once the writer has committed or rolled back; add() and commit() are then refused.
  bool m_done = false;
  // Set by a failed add(). The transaction stays open until commit() is refused or the writer is
  // destroyed.
  bool m_broken = false;
};

}  // namespace

SqlRunStore::SqlRunStore(std::unique_ptr<SqlDatabase> db, std::vector<Migration> const& migrations)
    : m_db(std::move(db)) {
  migrateSchema(*m_db, migrations);
}

SqlRunStore::~SqlRunStore() = default;

// Any dialect other than SQLite is reported as PostgreSQL.
Engine SqlRunStore::engine() const {
  return m_db->dialect() == SqlDialect::kSqlite ? Engine::kSqlite : Engine::kPostgres;
}

std::unique_ptr<RunWriter> SqlRunStore::beginRun(RunInfo const& info) {
  // Only one writer per store at a time, since the writer holds the connection's open write
  // transaction.
  if (m_writing) throw StoreError(StoreError::Kind::kFailed, "another run is being stored through this connection");
  return std::make_unique<SqlRunWriter>(*this, info);
}

// Returns an empty optional when no row has this id.
std::optional<StoredRun> SqlRunStore::findRun(std::int64_t id) {
  auto cursor =
      m_db->query(std::string("SELECT ") + kRunColumns + " FROM zox_runs WHERE id = $1", {SqlValue::integer(id)});
  if (SqlRow const* row = cursor->next()) return readRun(*row);
  return std::nullopt;
}

// Throws kNotFound when no zox_runs row has this id; it reads no other column.
void SqlRunStore::requireRun(std::int64_t id) {
  if (!queryInteger(*m_db, "SELECT id FROM zox_runs WHERE id = $1", {SqlValue::integer(id)})) {
    throw StoreError(StoreError::Kind::kNotFound,
                     "there is no run " + std::to_string(id) + " in the run store " + quotedText(location()));
  }
}

// A positive id selects exactly that run. Otherwise the newest run (highest id) of the series is
// chosen, restricted to the tag when one is given.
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
  // Only when a tag was given and nothing matched, this check of whether the series has any run
  // chooses between a "no such tag" error and a "no such series" error.
  bool seriesExists =
      reference.hasTag && queryInteger(*m_db, "SELECT MAX(id) FROM zox_runs WHERE series = $1", {params[0]});
  if (seriesExists) {
    throw StoreError(StoreError::Kind::kNotFound, "the run store " + quotedText(location()) + " holds no run named " +
                                                      quotedText(reference.series) + " tagged " +
                                                      quotedText(reference.tag));
  }
  throw StoreError(StoreError::Kind::kNotFound,
                   "the run store " + quotedText(location()) + " holds no run named " + quotedText(reference.series));
}

// Newest first. All series are listed when series is empty.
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

// Returned in the order the writer stored them.
std::vector<RunFailure> SqlRunStore::failures(std::int64_t runId) {
  std::vector<RunFailure> out;
  auto cursor =
      m_db->query("SELECT source, error_file, reason FROM zox_run_failures WHERE run_id = $1 ORDER BY ordinal",
                  {SqlValue::integer(runId)});
  while (SqlRow const* row = cursor->next()) out.push_back({row->bytes(0), row->bytes(1), row->bytes(2)});
  return out;
}

std::vector<LevelStateCount> SqlRunStore::levelStateCounts(std::int64_t runId) {
  std::vector<LevelStateCount> out;
  auto cursor =
      m_db->query("SELECT level, state, diagnostics FROM zox_run_counts WHERE run_id = $1", {SqlValue::integer(runId)});
  while (SqlRow const* row = cursor->next()) {
    LevelStateCount count;
    count.level = toInt(*m_db, row->integer(0));
    std::string state = row->bytes(1);
    if (!parseDiagnosticState(state, count.state))
      damaged(*m_db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
    count.count = row->integer(2);
    out.push_back(count);
  }
  // Sorted in memory by level, then state, because the query sets no order.
  std::sort(out.begin(), out.end(), [](LevelStateCount const& a, LevelStateCount const& b) {
    return a.level != b.level ? a.level < b.level : a.state < b.state;
  });
  return out;
}

// An unknown run throws instead of visiting nothing. Rows are visited in storing order, and
// visiting stops when visit returns false. The same Diagnostic is reused for every row, so visit
// must copy what it keeps.
void SqlRunStore::forEachDiagnostic(std::int64_t runId, std::function<bool(Diagnostic const&)> const& visit) {
  requireRun(runId);
  auto cursor =
      m_db->query("SELECT " + diagnosticSelect("d") + " FROM zox_diagnostics d WHERE d.run_id = $1 ORDER BY d.ordinal",
                  {SqlValue::integer(runId)});
  Diagnostic d;
  while (SqlRow const* row = cursor->next()) {
    readDiagnostic(*m_db, *row, 0, d);
    if (!visit(d)) return;
  }
}

// Both runs are checked first, so an unknown id throws rather than counting every key as new or
// fixed.
DiffCounts SqlRunStore::diffCounts(std::int64_t from, std::int64_t to) {
  requireRun(from);
  requireRun(to);
  StoredKeys before(*m_db, from);
  StoredKeys after(*m_db, to);
  return mergeKeys(before, after);
}

// With current set, visits the diagnostics of `to`, each marked unchanged when `from` has the same
// (fingerprint, occurrence), or new otherwise. With fixed set, it then visits from's diagnostics
// that `to` lacks. A false from visit ends the whole diff.
void SqlRunStore::diff(std::int64_t from, std::int64_t to, bool current, bool fixed,
                       std::function<bool(Change, Diagnostic const&)> const& visit) {
  requireRun(from);
  requireRun(to);
  // $1 is the run being listed and $2 the run searched, so the two queries pass the ids in
  // opposite order.
  std::string const match =
      "EXISTS (SELECT 1 FROM zox_fingerprints o WHERE o.run_id = $2 AND o.fingerprint = d.fingerprint AND "
      "o.occurrence = d.occurrence)";
  Diagnostic d;
  if (current) {
    auto cursor = m_db->query("SELECT " + diagnosticSelect("d") + ", CASE WHEN " + match +
                                  " THEN 1 ELSE 0 END FROM zox_diagnostics d WHERE d.run_id = $1 ORDER BY d.ordinal",
                              {SqlValue::integer(to), SqlValue::integer(from)});
    while (SqlRow const* row = cursor->next()) {
      readDiagnostic(*m_db, *row, 0, d);
      // The CASE result sits right after the diagnostic columns; with the select starting at 0,
      // that is column 14.
      if (!visit(row->integer(kDiagnosticSelectColumns) ? Change::kUnchanged : Change::kNew, d)) return;
    }
  }
  if (fixed) {
    auto cursor =
        m_db->query("SELECT " + diagnosticSelect("d") + " FROM zox_diagnostics d WHERE d.run_id = $1 AND NOT " + match +
                        " ORDER BY d.ordinal",
                    {SqlValue::integer(from), SqlValue::integer(to)});
    while (SqlRow const* row = cursor->next()) {
      readDiagnostic(*m_db, *row, 0, d);
      if (!visit(Change::kFixed, d)) return;
    }
  }
}

// Every fingerprint is validated before anything is written, so one bad entry leaves the store
// unchanged. An empty list returns before the writing check.
void SqlRunStore::setTriage(std::vector<std::string> const& fingerprints, TriageStatus status,
                            std::string const& reason, std::string const& author, std::int64_t timeMs) {
  for (auto const& fingerprint : fingerprints) checkFingerprint(fingerprint);
  if (fingerprints.empty()) return;
  if (m_writing) throw StoreError(StoreError::Kind::kFailed, "a run is being stored through this connection");
  // A timeMs of 0 means the current time. All fingerprints of one call share the same time,
  // status, reason and author.
  if (timeMs == 0) timeMs = currentTimeMs();
  char const* statusName = triageStatusName(status);
  m_db->beginWrite();
  try {
    // One triage at a time, so that the status in force is the one of the latest change in the history.
    m_db->lockKey(kTriageLock, "triage");
    for (auto const& fingerprint : fingerprints) {
      // Each fingerprint first gets a history row. That row's id becomes change_id of the
      // current-status row, which the upsert replaces for a fingerprint already triaged.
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
    // The whole call is one transaction, so a failure rolls back every fingerprint of it.
    m_db->rollback();
    throw;
  }
}

// Returns the status in force, or an empty optional for a fingerprint never triaged.
std::optional<TriageEntry> SqlRunStore::triage(std::string const& fingerprint) {
  auto cursor =
      m_db->query("SELECT fingerprint, status, reason, author, time_ms FROM zox_triage WHERE fingerprint = $1",
                  {SqlValue::text(fingerprint)});
  if (SqlRow const* row = cursor->next()) return readTriage(*m_db, *row);
  return std::nullopt;
}

// Returns every change for the fingerprint, oldest first by insertion id.
std::vector<TriageEntry> SqlRunStore::triageHistory(std::string const& fingerprint) {
  std::vector<TriageEntry> out;
  auto cursor = m_db->query(
      "SELECT fingerprint, status, reason, author, time_ms FROM zox_triage_changes WHERE fingerprint = $1 ORDER BY id",
      {SqlValue::text(fingerprint)});
  while (SqlRow const* row = cursor->next()) out.push_back(readTriage(*m_db, *row));
  return out;
}

// Visits in fingerprint order and stops when visit returns false.
void SqlRunStore::forEachTriage(std::function<bool(TriageEntry const&)> const& visit) {
  auto cursor =
      m_db->query("SELECT fingerprint, status, reason, author, time_ms FROM zox_triage ORDER BY fingerprint", {});
  while (SqlRow const* row = cursor->next()) {
    if (!visit(readTriage(*m_db, *row))) return;
  }
}

// Reads the series' runs oldest first and indexes them by id, then assigns each zox_run_counts row
// to its run. An unknown series throws kNotFound.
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
    if (!parseDiagnosticState(state, count.state))
      damaged(*m_db, "it holds a diagnostic state " + quotedText(state) + " this zox does not know");
    count.count = row->integer(3);
    out[found->second].counts.push_back(count);
  }
  for (auto& run : out) {
    // Each run's counts are sorted by level, then state, as levelStateCounts() sorts them.
    std::sort(run.counts.begin(), run.counts.end(), [](LevelStateCount const& a, LevelStateCount const& b) {
      return a.level != b.level ? a.level < b.level : a.state < b.state;
    });
  }
  return out;
}

// For each (fingerprint, occurrence) key seen in the series, reports the first and last run
// holding it, how many runs held it, its diagnostic as stored in the last run, and the first later
// run without it.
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
  // Keys are grouped over runs up to the newest id read above, so runs stored meanwhile are left
  // out. The joins then fetch each key's diagnostic from its last run through the stored ordinal.
  auto cursor = m_db->query(
      "SELECT s.first_id, s.last_id, s.present, " + diagnosticSelect("d") +
          " FROM (SELECT f.fingerprint AS fingerprint, f.occurrence AS occurrence, MIN(f.run_id) AS first_id, "
          "MAX(f.run_id) AS last_id, COUNT(*) AS present FROM zox_fingerprints f JOIN zox_runs r ON r.id = f.run_id "
          "WHERE r.series = $1 AND r.id <= $2 GROUP BY f.fingerprint, f.occurrence) s "
          "JOIN zox_fingerprints l ON l.run_id = s.last_id AND l.fingerprint = s.fingerprint AND "
          "l.occurrence = s.occurrence "
          "JOIN zox_diagnostics d ON d.run_id = l.run_id AND d.ordinal = l.ordinal "
          "ORDER BY d.path, d.line, d.column_number, d.rule_id, d.fingerprint, d.occurrence",
      {SqlValue::text(series), SqlValue::integer(runs.back())});
  // The same span is reused for every row, so visit must copy what it keeps.
  FingerprintSpan span;
  while (SqlRow const* row = cursor->next()) {
    span.firstSeen = row->integer(0);
    span.lastSeen = row->integer(1);
    span.presentIn = row->integer(2);
    readDiagnostic(*m_db, *row, 3, span.last, &span.occurrence);
    span.fingerprint = span.last.fingerprint;
    // gone is the series' first run after lastSeen. For example, runs {2, 5, 9} with lastSeen 5
    // give 9, while lastSeen 9 gives 0 because the key is still in the latest run.
    auto next = std::upper_bound(runs.begin(), runs.end(), span.lastSeen);
    span.gone = next == runs.end() ? 0 : *next;
    if (!visit(span)) return;
  }
}

}  // namespace zox::store
