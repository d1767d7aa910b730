// PostgresDatabase: SqlDatabase on a PostgreSQL server (version 10 or later), through libpq.
//
// The connection string is any libpq connection URI ("postgresql://" or "postgres://"); the usual environment of
// libpq applies (PGPASSWORD, PGPASSFILE, PGSSLMODE, ...). The client encoding is UTF-8. Texts and blobs are sent
// as binary parameters (text and bytea), integers as bigint. Cursors read 1000 rows at a time from a server-side
// cursor; outside a write transaction they share one read-only transaction (repeatable read) that ends with the
// last of them. A bulk insert is a binary COPY.
#ifndef VELK_TOOLS_ZOX_STORE_POSTGRESDATABASE_H
#define VELK_TOOLS_ZOX_STORE_POSTGRESDATABASE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/SqlDatabase.h"

struct pg_conn;
struct pg_result;

namespace zox::store {

class PostgresDatabase : public SqlDatabase {
 public:
  // Connects to the database of uri; connectTimeoutSeconds applies when the URI gives no connect_timeout. A lock
  // (lockKey) is waited for at most lockTimeoutMs. Throws StoreError kUnavailable (unreachable server, refused
  // credentials, no such database) or kIncompatible (a server older than version 10), with libpq's reason.
  static std::unique_ptr<PostgresDatabase> connect(std::string const& uri, int connectTimeoutSeconds,
                                                   int lockTimeoutMs);
  ~PostgresDatabase() override;

  SqlDialect dialect() const override { return SqlDialect::kPostgres; }
  std::string const& location() const override { return m_location; }
  void execute(std::string const& sql, SqlParams const& params) override;
  std::int64_t executeReturningInteger(std::string const& sql, SqlParams const& params) override;
  std::unique_ptr<SqlCursor> query(std::string const& sql, SqlParams const& params) override;
  void beginWrite() override;
  void commit() override;
  void rollback() noexcept override;
  bool inTransaction() const override { return m_inTransaction; }
  void lockKey(std::int32_t space, std::string_view key) override;
  std::unique_ptr<SqlBulkInsert> bulkInsert(std::string const& table, std::vector<SqlColumn> const& columns) override;
  std::vector<std::string> tableNames() override;

  // Used by the cursor and bulk insert of this engine.
  pg_conn* connection() { return m_conn; }
  // Runs sql with params and returns its result, which the caller frees; throws unless it succeeded.
  pg_result* run(std::string const& sql, SqlParams const& params, char const* action);
  [[noreturn]] void fail(pg_result* result, char const* action);
  // Cursors outside a write transaction share a read transaction: the first begins it, the last ends it.
  void cursorOpened();
  void cursorClosed() noexcept;
  int nextCursorNumber() { return ++m_cursorNumber; }

 private:
  PostgresDatabase(pg_conn* conn, std::string location) : m_conn(conn), m_location(std::move(location)) {}

  pg_conn* m_conn;
  std::string m_location;
  bool m_inTransaction = false;
  bool m_readTransaction = false;
  int m_openCursors = 0;
  int m_cursorNumber = 0;
  int m_lockTimeoutMs = 0;
};

// uri with its password (in the user information or a password parameter) replaced by "***", for messages.
std::string redactConnectionUri(std::string const& uri);

}  // namespace zox::store

#endif
