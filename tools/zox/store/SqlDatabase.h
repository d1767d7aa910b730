// SqlDatabase: the small connection interface the run store is written against, with one implementation per engine
// (SqliteDatabase.h, PostgresDatabase.h). Statements are written once, in the SQL both engines share, with numbered
// parameters $1, $2, ...; every value is bound as a parameter, never spliced into the text. Every failure throws
// StoreError (kind kFailed unless a function says otherwise) whose message names the database and keeps the
// engine's own text.
//
// Reading. query() returns a cursor that reads the rows as they are asked for, so a result of a million rows is never
// held at once; several cursors may be open together and other statements may run while they are (each engine
// reads from one consistent state of the database for as long as a cursor is open outside a write transaction).
// A write transaction may not begin while a cursor is open.
//
// Writing. Writes happen inside beginWrite() ... commit(); rollback() undoes everything since beginWrite() and is
// safe to call at any time (also when there is no transaction or the connection is gone). A bulk insert adds many
// rows to one table inside the current write transaction as fast as the engine allows (prepared inserts, COPY).
#ifndef VELK_TOOLS_ZOX_STORE_SQLDATABASE_H
#define VELK_TOOLS_ZOX_STORE_SQLDATABASE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zox::store {

enum class SqlDialect { kSqlite, kPostgres };

// A bound value. Text and blob values point into memory of the caller, which must stay valid during the call they
// are given to. Text values must be UTF-8 without NUL (the store checks this before); blobs may hold any bytes.
struct SqlValue {
  enum class Type { kNull, kInteger, kText, kBlob };
  Type type = Type::kNull;
  std::int64_t number = 0;
  std::string_view bytes;

  static SqlValue null() { return SqlValue{}; }
  static SqlValue integer(std::int64_t value) { return SqlValue{Type::kInteger, value, {}}; }
  static SqlValue text(std::string_view value) { return SqlValue{Type::kText, 0, value}; }
  static SqlValue blob(std::string_view value) { return SqlValue{Type::kBlob, 0, value}; }
};

using SqlParams = std::vector<SqlValue>;

// One row of a result; columns are numbered from 0.
class SqlRow {
 public:
  virtual ~SqlRow() = default;
  virtual bool isNull(int column) const = 0;
  // The integer in the column; throws StoreError when it holds something else.
  virtual std::int64_t integer(int column) const = 0;
  // The bytes of a text or blob column as stored ("" for NULL).
  virtual std::string bytes(int column) const = 0;
};

class SqlCursor {
 public:
  virtual ~SqlCursor() = default;
  // The next row, valid until the next call or the cursor's end; null after the last.
  virtual SqlRow const* next() = 0;
};

// The column types of a bulk insert (PostgreSQL's binary COPY needs the exact width of each integer column).
enum class SqlColumnType { kInt32, kInt64, kText, kBlob };

struct SqlColumn {
  char const* name;
  SqlColumnType type;
};

class SqlBulkInsert {
 public:
  // Without finish(), the rows given may or may not be part of the transaction: roll it back.
  virtual ~SqlBulkInsert() = default;
  // Adds one row: one value per column, in the order of the columns; integers, texts and blobs of the columns'
  // types, or null.
  virtual void row(SqlValue const* values) = 0;
  // Sends what is left; the rows are then part of the transaction.
  virtual void finish() = 0;
};

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;

  virtual SqlDialect dialect() const = 0;
  // The database for messages: the file name, or the URI without its password.
  virtual std::string const& location() const = 0;

  // Runs a statement that returns no rows.
  virtual void execute(std::string const& sql, SqlParams const& params = {}) = 0;
  // Runs a statement that returns one integer (INSERT ... RETURNING id) and returns it.
  virtual std::int64_t executeReturningInteger(std::string const& sql, SqlParams const& params) = 0;
  // Runs a query; the cursor must be destroyed before the database.
  virtual std::unique_ptr<SqlCursor> query(std::string const& sql, SqlParams const& params = {}) = 0;

  // Begins a write transaction. SQLite takes the database's write lock here (waiting up to its busy timeout for
  // other writers); PostgreSQL takes row locks as it writes. Throws when a transaction or a cursor is open.
  virtual void beginWrite() = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
  virtual bool inTransaction() const = 0;

  // Inside a write transaction: waits until no other transaction holds the lock named by (space, key), then holds
  // it until this transaction ends. PostgreSQL uses an advisory lock; SQLite does nothing, since its write
  // transactions already exclude each other.
  virtual void lockKey(std::int32_t space, std::string_view key) = 0;

  // Starts a bulk insert into table inside the current write transaction. No other statement may run on this
  // database until it is finished or destroyed.
  virtual std::unique_ptr<SqlBulkInsert> bulkInsert(std::string const& table,
                                                    std::vector<SqlColumn> const& columns) = 0;

  // The names of the tables of the database (of the current schema in PostgreSQL), the engine's own left out.
  virtual std::vector<std::string> tableNames() = 0;
};

// The integer in the first column of the first row of a query, or nothing when it returns no row or NULL.
std::optional<std::int64_t> queryInteger(SqlDatabase& db, std::string const& sql, SqlParams const& params = {});

}  // namespace zox::store

#endif
