// SqlDatabase on SQLite 3 (see SqliteDatabase.h).
#include "store/SqliteDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "store/RunReference.h"
#include "store/StoreError.h"

namespace zox::store {

namespace {

// SQLite's numbered parameters are ?N; the shared statements write $N.
std::string sqliteText(std::string const& sql) {
  // Each '$' directly followed by a digit becomes '?', so "VALUES ($1, $2)" becomes "VALUES (?1,
  // ?2)"; a '$' at the very end or before a non-digit is kept.
  std::string out = sql;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

// Views the row that the statement is currently on and reads its columns straight from the
// statement, so what it returns is only meaningful until the cursor steps again; the database is
// referenced only to name its location in errors.
class SqliteRow : public SqlRow {
 public:
  SqliteRow(SqliteDatabase& db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

  bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

  // The stored type is checked instead of letting sqlite3_column_int64 convert, so a TEXT or REAL
  // value throws kFailed rather than turning silently into a number.
  std::int64_t integer(int column) const override {
    if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER) {
      throw StoreError(StoreError::Kind::kFailed, "the run store " + quotedText(m_db.location()) +
                                                      " holds a value in column " + std::to_string(column) +
                                                      " that is not an integer");
    }
    return sqlite3_column_int64(m_statement, column);
  }

  std::string bytes(int column) const override {
    // The data is fetched before its size, the order SQLite asks for; a NULL column gives a null
    // pointer and so an empty string, and a TEXT column comes back as its bytes.
    auto const* data = static_cast<char const*>(sqlite3_column_blob(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }

 private:
  SqliteDatabase& m_db;
  sqlite3_stmt* m_statement;
};

// Owns one statement handed out by query and returns it to the pool once it is exhausted or the
// cursor is destroyed; the open-cursor count it keeps makes beginWrite refuse to start while any
// cursor lives.
class SqliteCursor : public SqlCursor {
 public:
  SqliteCursor(SqliteDatabase& db, std::string sql, sqlite3_stmt* statement)
      : m_db(db), m_sql(std::move(sql)), m_statement(statement), m_row(db, statement) {
    ++m_db.openCursors();
  }
  ~SqliteCursor() override {
    // The statement is null once next has reached the end, so it is never released twice.
    if (m_statement) m_db.release(m_sql, m_statement);
    --m_db.openCursors();
  }

  // Every row is returned through the same m_row. At the end or on an error the statement goes
  // back to the pool before fail throws, and any later call returns nullptr without stepping.
  SqlRow const* next() override {
    if (!m_statement) return nullptr;
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return &m_row;
    sqlite3_stmt* statement = m_statement;
    m_statement = nullptr;
    m_db.release(m_sql, statement);
    if (rc != SQLITE_DONE) m_db.fail(rc, "reading");
    return nullptr;
  }

 private:
  SqliteDatabase& m_db;
  std::string m_sql;
  sqlite3_stmt* m_statement;
  SqliteRow m_row;
};

// Keeps one prepared INSERT for its whole life and writes each row as soon as row is called, which
// is why finish has nothing left to do.
class SqliteBulkInsert : public SqlBulkInsert {
 public:
  SqliteBulkInsert(SqliteDatabase& db, std::string sql, std::size_t columns)
      : m_db(db), m_sql(std::move(sql)), m_statement(db.acquire(m_sql)), m_params(columns) {}
  ~SqliteBulkInsert() override { m_db.release(m_sql, m_statement); }

  void row(SqlValue const* values) override {
    // Exactly the column count of values is copied, so values must point to at least that many;
    // the bytes live in m_params until the next row, which lets bind use them without copying.
    m_params.assign(values, values + m_params.size());
    m_db.bind(m_statement, m_params, false);
    int rc = sqlite3_step(m_statement);
    // The reset comes before the check so that the statement can be used again even after a failed
    // step.
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE) m_db.fail(rc, "inserting");
  }

  void finish() override {}

 private:
  SqliteDatabase& m_db;
  std::string m_sql;
  sqlite3_stmt* m_statement;
  SqlParams m_params;
};

}  // namespace

// The file is checked with stat before SQLite sees it, so a missing file without create, another
// stat failure and a non-regular path such as a directory each get their own message; a missing
// file with create goes on to sqlite3_open_v2 with SQLITE_OPEN_CREATE.
std::unique_ptr<SqliteDatabase> SqliteDatabase::open(std::string const& path, bool create, int busyTimeoutMs) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT && !create) {
      throw StoreError(StoreError::Kind::kUnavailable, "there is no run store " + quotedText(path) + " (no such file)");
    }
    if (errno != ENOENT) {
      throw StoreError(StoreError::Kind::kUnavailable,
                       "cannot open the run store " + quotedText(path) + ": " + std::strerror(errno));
    }
  } else if (!S_ISREG(status.st_mode)) {
    throw StoreError(StoreError::Kind::kUnavailable,
                     "cannot open the run store " + quotedText(path) + ": it is not a regular file");
  }
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a connection even when it fails; it carries the better message
    // and must still be closed, while sqlite3_close on null does nothing.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    throw StoreError(StoreError::Kind::kUnavailable, "cannot open the run store " + quotedText(path) + ": " + message);
  }
  // With extended codes on, results are masked with 0xFF for their primary code:
  // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
  sqlite3_extended_result_codes(handle, 1);
  // If setUp throws, the unique_ptr destroys the object and its destructor closes the connection.
  std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(path, handle, busyTimeoutMs));
  db->setUp();
  return db;
}

void SqliteDatabase::setUp() {
  // Set before the first read, so tableNames already waits for a locked file.
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
  // A SQLite file belongs to one program: a database with tables but no run store is refused before anything is
  // written to it (switching to the write-ahead log would already change its header). This first read is also where
  // a file that is not a SQLite database shows.
  std::vector<std::string> tables = tableNames();
  // A new, empty file has no tables and passes; internal sqlite_ tables are never listed.
  if (!tables.empty() && std::find(tables.begin(), tables.end(), "zox_schema") == tables.end()) {
    throw StoreError(StoreError::Kind::kIncompatible,
                     quotedText(m_path) + " is a SQLite database of another program: it has tables (" +
                         quotedText(tables.front()) + (tables.size() > 1 ? ", ..." : "") + ") but no run store");
  }
  // Write-ahead log: readers go on while a run is stored, and a process killed at any point leaves the last
  // committed state. Changing the mode of a new file needs the write lock, which another process opening the same
  // new file may hold for a moment; the busy handler does not cover every such case, so it is retried here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
  for (;;) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // The statement is finalized here and not pooled, since it runs only once.
    sqlite3_finalize(statement);
    if (rc == SQLITE_OK) break;
    if ((rc & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    fail(rc, "opening");
  }
  // The log is cut back to this size after a checkpoint, so that storing a large run does not leave a log of that
  // size behind; a larger page cache makes storing large runs faster.
  execute("PRAGMA journal_size_limit = 67108864", {});
  execute("PRAGMA cache_size = -32768", {});
}

SqliteDatabase::~SqliteDatabase() {
  // An open transaction is rolled back before the pooled statements are finalized;
  // sqlite3_close_v2 defers the actual close while a statement outside the pool is still
  // unfinalized.
  rollback();
  for (auto& entry : m_statements) {
    for (sqlite3_stmt* statement : entry.second) sqlite3_finalize(statement);
  }
  sqlite3_close_v2(m_db);
}

// Always throws, turning the primary code into a Kind; the busy message gives whole seconds, so
// 2500 ms shows as "2 s".
void SqliteDatabase::fail(int code, char const* action) {
  int primary = code & 0xFF;
  std::string engine = sqlite3_errmsg(m_db);
  if (primary == SQLITE_NOTADB) {
    throw StoreError(StoreError::Kind::kIncompatible,
                     quotedText(m_path) + " is not a SQLite database (" + engine + ")");
  }
  if (primary == SQLITE_CANTOPEN) {
    throw StoreError(StoreError::Kind::kUnavailable, "cannot open the run store " + quotedText(m_path) + ": " + engine);
  }
  if (primary == SQLITE_BUSY) {
    throw StoreError(StoreError::Kind::kFailed,
                     "the run store " + quotedText(m_path) + " stayed locked by another writer for longer than " +
                         std::to_string(m_busyTimeoutMs / 1000) + " s while " + action + " (" + engine + ")");
  }
  if (primary == SQLITE_CORRUPT) {
    throw StoreError(StoreError::Kind::kIncompatible,
                     "the run store " + quotedText(m_path) + " is damaged (" + engine + ")");
  }
  throw StoreError(StoreError::Kind::kFailed,
                   std::string(action) + " failed in the run store " + quotedText(m_path) + ": " + engine);
}

// The pool is keyed by the text with $N; two cursors of the same query are each given their own
// statement, because one taken from the pool is removed until it is released.
sqlite3_stmt* SqliteDatabase::acquire(std::string const& sql) {
  auto found = m_statements.find(sql);
  if (found != m_statements.end() && !found->second.empty()) {
    sqlite3_stmt* statement = found->second.back();
    found->second.pop_back();
    return statement;
  }
  sqlite3_stmt* statement = nullptr;
  std::string text = sqliteText(sql);
  int rc = sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                              nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    fail(rc, "preparing a statement");
  }
  return statement;
}

void SqliteDatabase::release(std::string const& sql, sqlite3_stmt* statement) noexcept {
  // Resetting ends any unfinished read, so it holds no lock while idle, and clearing the bindings
  // keeps the next user from inheriting values.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  try {
    // If the pool cannot grow, the statement is finalized instead; nothing may throw here, since
    // cursors and bulk inserts call this from their destructors.
    m_statements[sql].push_back(statement);
  } catch (...) {
    sqlite3_finalize(statement);
  }
}

void SqliteDatabase::bind(sqlite3_stmt* statement, SqlParams const& params, bool copy) {
  // Without copy the bytes are SQLITE_STATIC and must outlive every step; query copies because its
  // cursor steps after the caller's params may be gone.
  auto lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Parameter i of params binds to ?(i+1), matching the $(i+1) of the shared text.
    int index = static_cast<int>(i + 1);
    SqlValue const& value = params[i];
    int rc = SQLITE_OK;
    switch (value.type) {
      case SqlValue::Type::kNull:
        rc = sqlite3_bind_null(statement, index);
        break;
      case SqlValue::Type::kInteger:
        rc = sqlite3_bind_int64(statement, index, value.number);
        break;
      case SqlValue::Type::kText:
        // A null pointer would bind NULL; an empty text stays an empty text.
        rc = sqlite3_bind_text64(statement, index, value.bytes.empty() ? "" : value.bytes.data(), value.bytes.size(),
                                 lifetime, SQLITE_UTF8);
        break;
      case SqlValue::Type::kBlob:
        // An empty blob has no data pointer to pass, so zeroblob(0) keeps it a zero-length blob
        // and not NULL.
        rc = value.bytes.empty()
                 ? sqlite3_bind_zeroblob(statement, index, 0)
                 : sqlite3_bind_blob64(statement, index, value.bytes.data(), value.bytes.size(), lifetime);
        break;
    }
    if (rc != SQLITE_OK) fail(rc, "binding a value");
  }
}

void SqliteDatabase::step(sqlite3_stmt* statement, char const* action) {
  int rc;
  // Rows that a statement returns are read and discarded until it is done.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(rc, action);
}

void SqliteDatabase::execute(std::string const& sql, SqlParams const& params) {
  sqlite3_stmt* statement = acquire(sql);
  try {
    bind(statement, params, false);
    step(statement, "writing");
  } catch (...) {
    release(sql, statement);
    throw;
  }
  release(sql, statement);
}

std::int64_t SqliteDatabase::executeReturningInteger(std::string const& sql, SqlParams const& params) {
  sqlite3_stmt* statement = acquire(sql);
  std::int64_t value = 0;
  try {
    bind(statement, params, false);
    int rc = sqlite3_step(statement);
    // A statement that yields no row is reported as SQLITE_ERROR; only the first column of the
    // first row is kept, and the rest are stepped through to completion.
    if (rc != SQLITE_ROW) fail(rc == SQLITE_DONE ? SQLITE_ERROR : rc, "writing");
    value = sqlite3_column_int64(statement, 0);
    step(statement, "writing");
  } catch (...) {
    release(sql, statement);
    throw;
  }
  release(sql, statement);
  return value;
}

std::unique_ptr<SqlCursor> SqliteDatabase::query(std::string const& sql, SqlParams const& params) {
  sqlite3_stmt* statement = acquire(sql);
  try {
    // Values are copied because the cursor steps later, after params may be gone.
    bind(statement, params, true);
  } catch (...) {
    release(sql, statement);
    throw;
  }
  return std::make_unique<SqliteCursor>(*this, sql, statement);
}

void SqliteDatabase::beginWrite() {
  // Nesting is refused, and so is writing while a cursor's statement is still stepping. BEGIN
  // IMMEDIATE takes the write lock at once, so waiting on another writer happens here, under the
  // busy timeout.
  if (m_inTransaction || m_openCursors > 0) {
    throw StoreError(StoreError::Kind::kFailed, "a write cannot begin while another transaction or a query is open");
  }
  execute("BEGIN IMMEDIATE", {});
  m_inTransaction = true;
}

void SqliteDatabase::commit() {
  // If COMMIT throws, m_inTransaction stays true and the transaction is left for rollback.
  execute("COMMIT", {});
  m_inTransaction = false;
}

void SqliteDatabase::rollback() noexcept {
  // SQLite is asked whether a transaction is actually open, which covers one that it has already
  // rolled back itself; a failed ROLLBACK is ignored.
  if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  m_inTransaction = false;
}

std::unique_ptr<SqlBulkInsert> SqliteDatabase::bulkInsert(std::string const& table,
                                                          std::vector<SqlColumn> const& columns) {
  std::string names;
  std::string values;
  // Columns a and b give "INSERT INTO t (a, b) VALUES ($1, $2)"; the table and column names go in
  // exactly as given.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      names += ", ";
      values += ", ";
    }
    names += columns[i].name;
    values += "$" + std::to_string(i + 1);
  }
  return std::make_unique<SqliteBulkInsert>(*this, "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")",
                                            columns.size());
}

std::vector<std::string> SqliteDatabase::tableNames() {
  std::vector<std::string> names;
  // The escaped underscore is matched literally, so only names starting with "sqlite_" are left
  // out; the sorted order decides which name setUp quotes first.
  auto cursor = query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
      " ORDER BY name",
      {});
  while (SqlRow const* row = cursor->next()) names.push_back(row->bytes(0));
  return names;
}

}  // namespace zox::store
