// SqlDatabase on PostgreSQL through libpq (see PostgresDatabase.h).
#include "store/PostgresDatabase.h"

#include <libpq-fe.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "store/RunReference.h"
#include "store/StoreError.h"

namespace zox::store {

namespace {

// Type ids of the PostgreSQL catalog (pg_type) for the parameters and columns used here.
Oid const kByteaOid = 17;
// bigint, the type every integer parameter is sent as.
Oid const kInt8Oid = 20;
Oid const kTextOid = 25;

// Rows fetched from a server-side cursor at a time.
int const kFetchRows = 1000;
// A binary COPY is sent to the server in pieces of about this size.
std::size_t const kCopyChunk = 1 << 20;

// libpq's messages end in a line feed and may span lines; a message of the store is one line.
std::string oneLine(char const* text) {
  // A null message is treated like an empty one. For example, "ERROR:  x\nDETAIL: y\n" becomes
  // "ERROR:  x; DETAIL: y".
  std::string out = text ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  std::string line;
  for (char c : out) {
    if (c == '\n') {
      line += "; ";
    } else {
      line += c;
    }
  }
  // fail() compares against this exact text to know that a result gave no message.
  return line.empty() ? "unknown error" : line;
}

// Writes the low bytes of value, most significant first, as the binary COPY format requires. For
// example, value 0x0102 with 2 bytes appends 01 02.
void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Returns -1 for any character that is not a hex digit, and the bytea decoder rejects the data on
// that.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parameters of one statement in libpq's arrays, every value in binary form.
class BoundParams {
 public:
  // m_integers is sized once here and never grows, so the pointers into it that m_values keeps
  // stay valid. The values also point into params, which must outlive the statement.
  explicit BoundParams(SqlParams const& params) : m_integers(params.size()) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      SqlValue const& value = params[i];
      switch (value.type) {
        case SqlValue::Type::kNull:
          // Type 0 leaves the type of a NULL to the server, and a null pointer is how libpq is
          // told that the value is NULL.
          m_types.push_back(0);
          m_values.push_back(nullptr);
          m_lengths.push_back(0);
          break;
        case SqlValue::Type::kInteger: {
          auto bits = static_cast<std::uint64_t>(value.number);
          // The 64-bit two's-complement value in network byte order. For example, 1 gives 00 00 00
          // 00 00 00 00 01 and -1 gives eight FF bytes.
          for (int b = 0; b < 8; ++b) m_integers[i][b] = static_cast<char>((bits >> (8 * (7 - b))) & 0xFF);
          m_types.push_back(kInt8Oid);
          m_values.push_back(m_integers[i].data());
          m_lengths.push_back(8);
          break;
        }
        case SqlValue::Type::kText:
        case SqlValue::Type::kBlob:
          m_types.push_back(value.type == SqlValue::Type::kText ? kTextOid : kByteaOid);
          // An empty text or blob still gets a non-null pointer, so libpq sends a zero-length
          // value rather than a NULL.
          m_values.push_back(value.bytes.empty() ? "" : value.bytes.data());
          m_lengths.push_back(static_cast<int>(value.bytes.size()));
          break;
      }
      // 1 marks each parameter as binary.
      m_formats.push_back(1);
    }
  }

  int size() const { return static_cast<int>(m_types.size()); }
  Oid const* types() const { return m_types.data(); }
  char const* const* values() const { return m_values.data(); }
  int const* lengths() const { return m_lengths.data(); }
  int const* formats() const { return m_formats.data(); }

 private:
  std::vector<std::array<char, 8>> m_integers;
  std::vector<Oid> m_types;
  std::vector<char const*> m_values;
  std::vector<int> m_lengths;
  std::vector<int> m_formats;
};

// A view of one row of a result that it does not own. The cursor or caller that holds the PGresult
// frees it, and set() moves the view to another row.
class PostgresRow : public SqlRow {
 public:
  explicit PostgresRow(PostgresDatabase& db) : m_db(db) {}
  void set(PGresult* result, int row) {
    m_result = result;
    m_row = row;
  }

  bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }

  // Results are asked for in text form (run passes 0 as result format), so integers arrive as
  // decimal digits. A NULL, an empty value, trailing characters or an out-of-range value all
  // throw.
  std::int64_t integer(int column) const override {
    char const* text = PQgetvalue(m_result, m_row, column);
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (isNull(column) || end == text || *end != '\0' || errno != 0) {
      throw StoreError(StoreError::Kind::kFailed, "the run store " + m_db.location() + " holds a value in column " +
                                                      std::to_string(column) + " that is not an integer");
    }
    return value;
  }

  std::string bytes(int column) const override {
    char const* text = PQgetvalue(m_result, m_row, column);
    auto length = static_cast<std::size_t>(PQgetlength(m_result, m_row, column));
    // Columns of any type other than bytea are returned as their text bytes unchanged.
    if (PQftype(m_result, column) != kByteaOid) return std::string(text, length);
    // bytea in its text form (bytea_output = hex, set when connecting): "\x" and two hex digits a byte.
    if (length < 2 || text[0] != '\\' || text[1] != 'x' || length % 2 != 0) {
      throw StoreError(StoreError::Kind::kFailed,
                       "the run store " + m_db.location() + " sent binary data in a form not asked for");
    }
    std::string out;
    out.reserve((length - 2) / 2);
    for (std::size_t i = 2; i < length; i += 2) {
      int high = hexValue(text[i]);
      int low = hexValue(text[i + 1]);
      if (high < 0 || low < 0) {
        throw StoreError(StoreError::Kind::kFailed, "the run store " + m_db.location() + " sent malformed binary data");
      }
      out += static_cast<char>(high * 16 + low);
    }
    return out;
  }

 private:
  PostgresDatabase& m_db;
  PGresult* m_result = nullptr;
  int m_row = 0;
};

class PostgresCursor : public SqlCursor {
 public:
  // Server-side cursors live only inside a transaction, so cursorOpened must have begun one (or
  // joined a write transaction) before DECLARE. If DECLARE fails, the count is given back so the
  // shared read transaction can still end.
  PostgresCursor(PostgresDatabase& db, std::string const& sql, SqlParams const& params)
      : m_db(db), m_name("zox_cursor_" + std::to_string(db.nextCursorNumber())), m_row(db) {
    m_db.cursorOpened();
    try {
      PQclear(m_db.run("DECLARE " + m_name + " NO SCROLL CURSOR FOR " + sql, params, "reading"));
    } catch (...) {
      m_db.cursorClosed();
      throw;
    }
  }

  // CLOSE is sent only inside a healthy, open transaction. After an error or a lost connection it
  // would only fail, and the cursor is gone with the transaction anyway. cursorClosed comes last,
  // because it may roll back the read transaction this cursor lives in.
  ~PostgresCursor() override {
    PQclear(m_result);
    PGconn* conn = m_db.connection();
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_INTRANS) {
      PQclear(PQexec(conn, ("CLOSE " + m_name).c_str()));
    }
    m_db.cursorClosed();
  }

  // Rows are served from the current batch until it is used up, and then the next batch is
  // fetched.
  SqlRow const* next() override {
    if (m_result && m_index < PQntuples(m_result)) {
      m_row.set(m_result, m_index++);
      return &m_row;
    }
    if (m_done) return nullptr;
    PQclear(m_result);
    // Cleared before run so that, if FETCH throws, the destructor does not free the old result a
    // second time.
    m_result = nullptr;
    m_result = m_db.run("FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + m_name, {}, "reading");
    m_index = 0;
    int rows = PQntuples(m_result);
    // A short batch means the cursor is exhausted and no further FETCH is sent. For example, 2500
    // rows take batches of 1000, 1000 and 500. Exactly 1000 rows take one more FETCH that returns
    // 0 rows.
    if (rows < kFetchRows) m_done = true;
    if (rows == 0) return nullptr;
    m_row.set(m_result, m_index++);
    return &m_row;
  }

 private:
  PostgresDatabase& m_db;
  std::string m_name;
  PostgresRow m_row;
  PGresult* m_result = nullptr;
  int m_index = 0;
  bool m_done = false;
};

// Rows are encoded into m_buffer in PostgreSQL's binary COPY format and sent whenever about 1 MiB
// has gathered. Nothing is stored until finish() ends the COPY successfully.
class PostgresBulkInsert : public SqlBulkInsert {
 public:
  PostgresBulkInsert(PostgresDatabase& db, std::string const& table, std::vector<SqlColumn> const& columns)
      : m_db(db), m_columns(columns) {
    std::string names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) names += ", ";
      names += columns[i].name;
    }
    // run accepts PGRES_COPY_IN, the status that starts the copy. m_copying is set only after that
    // succeeds, so the destructor aborts only a COPY that has begun.
    PQclear(m_db.run("COPY " + table + " (" + names + ") FROM STDIN (FORMAT binary)", {}, "storing"));
    m_copying = true;
    // The header of the binary COPY format: signature, flags, length of the header extension.
    m_buffer.append("PGCOPY\n\377\r\n\0", 11);
    putBigEndian(m_buffer, 0, 4);
    putBigEndian(m_buffer, 0, 4);
  }

  // Ending the copy with an error message makes the server abort the COPY, so no row of it is
  // stored. The remaining results are drained so the connection can take commands again.
  ~PostgresBulkInsert() override {
    if (!m_copying) return;
    PGconn* conn = m_db.connection();
    PQputCopyEnd(conn, "the rows were abandoned");
    while (PGresult* result = PQgetResult(conn)) PQclear(result);
  }

  void row(SqlValue const* values) override {
    // Each row starts with its 16-bit field count.
    putBigEndian(m_buffer, m_columns.size(), 2);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      SqlValue const& value = values[i];
      if (value.type == SqlValue::Type::kNull) {
        // A length of -1 marks a NULL field, whatever the column type.
        putBigEndian(m_buffer, 0xFFFFFFFFu, 4);
        continue;
      }
      switch (m_columns[i].type) {
        case SqlColumnType::kInt32:
          // Values outside the 32-bit range are refused rather than cut short. In range, -1 is
          // sent as FF FF FF FF.
          if (value.type != SqlValue::Type::kInteger || value.number < INT32_MIN || value.number > INT32_MAX) {
            mismatch(i);
          }
          putBigEndian(m_buffer, 4, 4);
          putBigEndian(m_buffer, static_cast<std::uint32_t>(static_cast<std::int32_t>(value.number)), 4);
          break;
        case SqlColumnType::kInt64:
          if (value.type != SqlValue::Type::kInteger) mismatch(i);
          putBigEndian(m_buffer, 8, 4);
          putBigEndian(m_buffer, static_cast<std::uint64_t>(value.number), 8);
          break;
        case SqlColumnType::kText:
        case SqlColumnType::kBlob:
          // The length field is a signed 32-bit number, so longer values are refused.
          if (value.type == SqlValue::Type::kInteger || value.bytes.size() > INT32_MAX) mismatch(i);
          putBigEndian(m_buffer, value.bytes.size(), 4);
          m_buffer.append(value.bytes.data(), value.bytes.size());
          break;
      }
    }
    // A single large row can make a piece larger than kCopyChunk, because the check runs only
    // after the whole row is added.
    if (m_buffer.size() >= kCopyChunk) send();
  }

  void finish() override {
    // 0xFFFF in the 16-bit field count is -1.
    putBigEndian(m_buffer, 0xFFFF, 2);  // the trailer: a field count of -1
    send();
    PGconn* conn = m_db.connection();
    // Cleared before ending the copy so the destructor never ends it a second time, whether or not
    // this throws.
    m_copying = false;
    if (PQputCopyEnd(conn, nullptr) != 1) {
      throw StoreError(StoreError::Kind::kFailed,
                       "storing failed in the run store " + m_db.location() + ": " + oneLine(PQerrorMessage(conn)));
    }
    PGresult* result = PQgetResult(conn);
    bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
      while (PGresult* more = PQgetResult(conn)) PQclear(more);
      m_db.fail(result, "storing");
    }
    PQclear(result);
    while (PGresult* more = PQgetResult(conn)) PQclear(more);
  }

 private:
  [[noreturn]] void mismatch(std::size_t column) {
    throw StoreError(StoreError::Kind::kFailed,
                     std::string("a value of the wrong type was given for the column ") + m_columns[column].name);
  }

  void send() {
    if (m_buffer.empty()) return;
    PGconn* conn = m_db.connection();
    if (PQputCopyData(conn, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1) {
      throw StoreError(StoreError::Kind::kFailed,
                       "storing failed in the run store " + m_db.location() + ": " + oneLine(PQerrorMessage(conn)));
    }
    m_buffer.clear();
  }

  PostgresDatabase& m_db;
  std::vector<SqlColumn> m_columns;
  std::string m_buffer;
  bool m_copying = false;
};

}  // namespace

std::string redactConnectionUri(std::string const& uri) {
  std::string out = uri;
  std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    std::size_t start = scheme + 3;
    std::size_t end = out.find_first_of("/?", start);
    if (end == std::string::npos) end = out.size();
    std::size_t at = out.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = out.find(':', start);
      // Only a password after a ':' in the user information is replaced; a URI with a user name
      // alone is left as it is.
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  std::size_t query = out.find('?');
  while (query != std::string::npos) {
    std::size_t key = query + 1;
    std::size_t next = out.find('&', key);
    // Each key after '?' or '&' is checked, and the search for the next '&' is repeated because
    // the replacement changed the offsets.
    if (out.compare(key, 9, "password=") == 0) {
      std::size_t value = key + 9;
      std::size_t stop = next == std::string::npos ? out.size() : next;
      out.replace(value, stop - value, "***");
      next = out.find('&', value);
    }
    query = next;
  }
  return out;
}

std::unique_ptr<PostgresDatabase> PostgresDatabase::connect(std::string const& uri, int connectTimeoutSeconds,
                                                            int lockTimeoutMs) {
  std::string location = redactConnectionUri(uri);
  std::string timeout = std::to_string(connectTimeoutSeconds);
  // Keywords before dbname give defaults that the URI may override; those after it always apply.
  char const* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
  char const* values[] = {timeout.c_str(), "zox", uri.c_str(), "UTF8", nullptr};
  // The 1 makes libpq treat the dbname value as a full connection string, which is how the URI is
  // passed in.
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn)
    throw StoreError(StoreError::Kind::kUnavailable, "cannot connect to the run store " + location + ": out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string reason = oneLine(PQerrorMessage(conn));
    PQfinish(conn);
    throw StoreError(StoreError::Kind::kUnavailable, "cannot connect to the run store " + location + ": " + reason);
  }
  // Server notices are dropped rather than printed to standard error by libpq's default processor.
  PQsetNoticeProcessor(
      conn, [](void*, char const*) {}, nullptr);
  // The object owns the connection from here on, so the throw below still closes it through the
  // destructor.
  std::unique_ptr<PostgresDatabase> db(new PostgresDatabase(conn, location));
  int version = PQserverVersion(conn);
  // PQserverVersion gives 100000 for version 10.0 and 90600 for 9.6.
  if (version < 100000) {
    throw StoreError(StoreError::Kind::kIncompatible, "the run store " + location +
                                                          " is on a PostgreSQL server of version " +
                                                          std::to_string(version) + "; version 10 or later is needed");
  }
  // bytea comes back in the hex form that PostgresRow reads; a writer waits for another as long as SQLite's would.
  PQclear(db->run("SELECT set_config('bytea_output', 'hex', false), set_config('lock_timeout', $1, false)",
                  {SqlValue::text(std::to_string(lockTimeoutMs))}, "setting up the connection"));
  db->m_lockTimeoutMs = lockTimeoutMs;
  return db;
}

PostgresDatabase::~PostgresDatabase() {
  rollback();
  PQfinish(m_conn);
}

// This takes ownership of result, clears it and always throws. SQLSTATE 55P03 is
// lock_not_available, which is the error a lock_timeout produces.
void PostgresDatabase::fail(PGresult* result, char const* action) {
  std::string reason = oneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
  if (reason == "unknown error") reason = oneLine(PQerrorMessage(m_conn));
  char const* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  bool lockTimeout = state && std::strcmp(state, "55P03") == 0;
  PQclear(result);
  if (lockTimeout) {
    throw StoreError(StoreError::Kind::kFailed, "the run store " + m_location +
                                                    " stayed locked by another writer for longer than " +
                                                    std::to_string(m_lockTimeoutMs / 1000) + " s while " + action);
  }
  if (PQstatus(m_conn) != CONNECTION_OK) {
    throw StoreError(StoreError::Kind::kFailed, std::string(action) + " failed: the connection to the run store " +
                                                    m_location + " was lost: " + reason);
  }
  throw StoreError(StoreError::Kind::kFailed,
                   std::string(action) + " failed in the run store " + m_location + ": " + reason);
}

PGresult* PostgresDatabase::run(std::string const& sql, SqlParams const& params, char const* action) {
  // bound must live until PQexecParams returns, because libpq reads the parameter arrays from it.
  BoundParams bound(params);
  PGresult* result = PQexecParams(m_conn, sql.c_str(), bound.size(), bound.types(), bound.values(), bound.lengths(),
                                  bound.formats(), 0);
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  // A null result, from lack of memory or a lost connection, counts as a fatal error, and fail
  // then takes libpq's connection message.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) fail(result, action);
  return result;
}

void PostgresDatabase::execute(std::string const& sql, SqlParams const& params) {
  PQclear(run(sql, params, "writing"));
}

std::int64_t PostgresDatabase::executeReturningInteger(std::string const& sql, SqlParams const& params) {
  PGresult* result = run(sql, params, "writing");
  // The row is bound to row 0 before the row count is checked, but it is read only after the check
  // passes. The catch frees the result on either failure.
  PostgresRow row(*this);
  row.set(result, 0);
  std::int64_t value = 0;
  try {
    if (PQntuples(result) != 1) {
      throw StoreError(StoreError::Kind::kFailed, "the run store " + m_location + " returned no id for a new row");
    }
    value = row.integer(0);
  } catch (...) {
    PQclear(result);
    throw;
  }
  PQclear(result);
  return value;
}

std::unique_ptr<SqlCursor> PostgresDatabase::query(std::string const& sql, SqlParams const& params) {
  return std::make_unique<PostgresCursor>(*this, sql, params);
}

void PostgresDatabase::cursorOpened() {
  // The first cursor outside a write transaction begins a read-only, repeatable-read transaction,
  // so all cursors open at once read the same snapshot. Inside a write transaction, cursors join
  // it instead.
  if (!m_inTransaction && m_openCursors == 0) {
    PQclear(run("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY", {}, "reading"));
    m_readTransaction = true;
  }
  ++m_openCursors;
}

void PostgresDatabase::cursorClosed() noexcept {
  if (--m_openCursors == 0 && m_readTransaction) {
    m_readTransaction = false;
    // Status checks guard the ROLLBACK, which keeps this noexcept path from issuing commands on a
    // broken connection.
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
      PQclear(PQexec(m_conn, "ROLLBACK"));  // nothing was written: ending the read is all that is left
    }
  }
}

void PostgresDatabase::beginWrite() {
  // Open cursors live in the read-only transaction, so a write has to wait until the last of them
  // is closed.
  if (m_inTransaction || m_openCursors > 0) {
    throw StoreError(StoreError::Kind::kFailed, "a write cannot begin while another transaction or a query is open");
  }
  PQclear(run("BEGIN", {}, "beginning a transaction"));
  m_inTransaction = true;
}

void PostgresDatabase::commit() {
  PGresult* result = run("COMMIT", {}, "committing");
  // A transaction that failed earlier ends with COMMIT as well, which the server then reports as ROLLBACK.
  bool committed = std::strcmp(PQcmdStatus(result), "COMMIT") == 0;
  PQclear(result);
  // The flag is cleared whether the server committed or rolled back, because either way the
  // transaction has ended.
  m_inTransaction = false;
  if (!committed) {
    throw StoreError(StoreError::Kind::kFailed, "the run store " + m_location + " rolled the transaction back");
  }
}

// The destructor calls this too. Both transaction flags are reset even when no ROLLBACK could be
// sent.
void PostgresDatabase::rollback() noexcept {
  if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
    PQclear(PQexec(m_conn, "ROLLBACK"));
  }
  m_inTransaction = false;
  m_readTransaction = false;
}

void PostgresDatabase::lockKey(std::int32_t space, std::string_view key) {
  // The two-integer form of the transaction-level advisory lock is released when the transaction
  // ends. The integer parameter arrives as bigint, hence the cast, and hashtext turns the key into
  // the second integer.
  PQclear(run("SELECT pg_advisory_xact_lock(CAST($1 AS INTEGER), hashtext($2))",
              {SqlValue::integer(space), SqlValue::text(key)}, "waiting for a lock"));
}

std::unique_ptr<SqlBulkInsert> PostgresDatabase::bulkInsert(std::string const& table,
                                                            std::vector<SqlColumn> const& columns) {
  return std::make_unique<PostgresBulkInsert>(*this, table, columns);
}

std::vector<std::string> PostgresDatabase::tableNames() {
  std::vector<std::string> names;
  // Goes through query, so it runs inside the shared read transaction when no write is open. The
  // name column is not bytea, so bytes() returns its text unchanged.
  auto cursor =
      query("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY tablename", {});
  while (SqlRow const* row = cursor->next()) names.push_back(row->bytes(0));
  return names;
}

}  // namespace zox::store
