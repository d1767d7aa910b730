// SqliteDatabase: SqlDatabase on a SQLite 3 database file.
//
// The file is opened in write-ahead-log mode (readers never wait for the writer, and a process killed at any moment
// leaves the last committed state), with a busy timeout: a writer waits that long for another writer's transaction
// to end before it fails. Parameters $1, $2, ... are bound as SQLite's ?1, ?2, ...; texts as TEXT, blobs as BLOB
// (an empty blob stays an empty blob, never NULL).
#ifndef VELK_TOOLS_ZOX_STORE_SQLITEDATABASE_H
#define VELK_TOOLS_ZOX_STORE_SQLITEDATABASE_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/SqlDatabase.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zox::store {

class SqliteDatabase : public SqlDatabase {
 public:
  // Opens the database file at path; with create, a missing file is created (empty). Throws StoreError:
  // kUnavailable when the file does not exist (without create) or cannot be opened, kIncompatible when it is not a
  // SQLite database or is one of another program (tables, but no run store), which is then left untouched.
  static std::unique_ptr<SqliteDatabase> open(std::string const& path, bool create, int busyTimeoutMs);
  ~SqliteDatabase() override;

  SqlDialect dialect() const override { return SqlDialect::kSqlite; }
  std::string const& location() const override { return m_path; }
  void execute(std::string const& sql, SqlParams const& params) override;
  std::int64_t executeReturningInteger(std::string const& sql, SqlParams const& params) override;
  std::unique_ptr<SqlCursor> query(std::string const& sql, SqlParams const& params) override;
  void beginWrite() override;
  void commit() override;
  void rollback() noexcept override;
  bool inTransaction() const override { return m_inTransaction; }
  void lockKey(std::int32_t, std::string_view) override {}
  std::unique_ptr<SqlBulkInsert> bulkInsert(std::string const& table, std::vector<SqlColumn> const& columns) override;
  std::vector<std::string> tableNames() override;

  // Used by the cursor and bulk insert of this engine.
  sqlite3_stmt* acquire(std::string const& sql);
  void release(std::string const& sql, sqlite3_stmt* statement) noexcept;
  void bind(sqlite3_stmt* statement, SqlParams const& params, bool copy);
  [[noreturn]] void fail(int code, char const* action);
  int& openCursors() { return m_openCursors; }

 private:
  SqliteDatabase(std::string path, sqlite3* db, int busyTimeoutMs)
      : m_path(std::move(path)), m_db(db), m_busyTimeoutMs(busyTimeoutMs) {}
  void setUp();
  void step(sqlite3_stmt* statement, char const* action);

  std::string m_path;
  sqlite3* m_db;
  int m_busyTimeoutMs;
  bool m_inTransaction = false;
  int m_openCursors = 0;
  // Prepared statements not in use, by their text as given (with $N parameters).
  std::map<std::string, std::vector<sqlite3_stmt*>> m_statements;
};

}  // namespace zox::store

#endif
