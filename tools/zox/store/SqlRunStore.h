// SqlRunStore: the RunStore on a SqlDatabase. Every statement of the store is written here once, in the SQL that
// SQLite and PostgreSQL share; what the engines do differently (binding, reading large results, bulk inserts,
// locks) is behind SqlDatabase, one implementation per engine (SqliteDatabase, PostgresDatabase).
#ifndef VELK_TOOLS_ZOX_STORE_SQLRUNSTORE_H
#define VELK_TOOLS_ZOX_STORE_SQLRUNSTORE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/RunStore.h"
#include "store/SqlDatabase.h"
#include "store/StoreSchema.h"

namespace zox::store {

class SqlRunStore : public RunStore {
 public:
  // Takes db and brings it to the last version of migrations (migrateSchema). Throws StoreError as that does.
  explicit SqlRunStore(std::unique_ptr<SqlDatabase> db, std::vector<Migration> const& migrations = storeMigrations());
  ~SqlRunStore() override;

  Engine engine() const override;
  std::string const& location() const override { return m_db->location(); }
  std::unique_ptr<RunWriter> beginRun(RunInfo const& info) override;
  StoredRun resolve(std::string const& reference) override;
  std::vector<StoredRun> listRuns(std::optional<std::string> const& series) override;
  std::vector<RunFailure> failures(std::int64_t runId) override;
  std::vector<LevelStateCount> levelStateCounts(std::int64_t runId) override;
  void forEachDiagnostic(std::int64_t runId, std::function<bool(Diagnostic const&)> const& visit) override;
  DiffCounts diffCounts(std::int64_t from, std::int64_t to) override;
  void diff(std::int64_t from, std::int64_t to, bool current, bool fixed,
            std::function<bool(Change, Diagnostic const&)> const& visit) override;
  void setTriage(std::vector<std::string> const& fingerprints, TriageStatus status, std::string const& reason,
                 std::string const& author, std::int64_t timeMs) override;
  std::optional<TriageEntry> triage(std::string const& fingerprint) override;
  std::vector<TriageEntry> triageHistory(std::string const& fingerprint) override;
  void forEachTriage(std::function<bool(TriageEntry const&)> const& visit) override;
  std::vector<HistoryRun> history(std::string const& series) override;
  void forEachFingerprintSpan(std::string const& series,
                              std::function<bool(FingerprintSpan const&)> const& visit) override;

  // For the writer: the database, and whether a writer is active.
  SqlDatabase& database() { return *m_db; }
  void setWriting(bool writing) { m_writing = writing; }

 private:
  std::optional<StoredRun> findRun(std::int64_t id);
  void requireRun(std::int64_t id);

  std::unique_ptr<SqlDatabase> m_db;
  bool m_writing = false;
};

}  // namespace zox::store

#endif
