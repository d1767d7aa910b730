// Helpers of the run store's tests: a fresh, empty database per test on either engine (a SQLite file in a temporary
// directory, or a database created on the throwaway PostgreSQL server), synthetic diagnostics, and the test driver.
//
// The PostgreSQL server: ctest starts one for all tests (the fixture store_postgres, postgres_server.sh), which
// leaves its URI in the build folder. Run by hand while no such server runs, the test program starts a server of its
// own on first use and stops it when the program ends. When the server binaries are not installed, the PostgreSQL
// tests skip; when they are but the server cannot start, they fail.
#ifndef VELK_TESTS_TOOLS_STORE_STORETESTSUPPORT_H
#define VELK_TESTS_TOOLS_STORE_STORETESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "store/RunStore.h"
#include "support/TestSupport.h"

namespace storetest {

enum class Engine { kSqlite, kPostgres };

char const* engineName(Engine engine);

// The URI of the server's maintenance database; empty when the server binaries are not installed. Throws when
// they are but the server cannot be started (with the reason).
std::string postgresServerUri();

// The server's Unix socket directory, taken from its URI ("host=").
std::string postgresSocketDir();

// A fresh database for one test, removed when it goes out of scope.
class TestDatabase {
 public:
  explicit TestDatabase(Engine engine);
  ~TestDatabase();
  TestDatabase(TestDatabase const&) = delete;
  TestDatabase& operator=(TestDatabase const&) = delete;

  // False when the engine is not available here (the test then skips).
  bool available() const { return !m_db.empty(); }
  // The string that names it (--db).
  std::string const& db() const { return m_db; }
  std::unique_ptr<zox::store::RunStore> open() const { return zox::store::openRunStore(m_db); }
  // For PostgreSQL: its name on the server.
  std::string const& name() const { return m_name; }

 private:
  Engine m_engine;
  velktest::TempDir m_dir;
  std::string m_db;
  std::string m_name;
};

// Runs one SQL statement (no parameters) on a PostgreSQL database through libpq; throws with the server's message.
void postgresExecute(std::string const& uri, std::string const& sql);

// A diagnostic with the fingerprint fp, at path:line, and readable defaults for the rest.
zox::store::Diagnostic makeDiagnostic(std::string const& fp, std::string const& path = "src/a.c", int line = 1,
                                      int level = 5,
                                      zox::store::DiagnosticState state = zox::store::DiagnosticState::kActive);

// Stores a run of series with these diagnostics in one go and returns it.
zox::store::StoredRun storeRun(zox::store::RunStore& store, std::string const& series,
                               std::vector<zox::store::Diagnostic> const& diagnostics, std::string const& tag = "");

// The fingerprints of a run's diagnostics in stored order.
std::vector<std::string> fingerprintsOf(zox::store::RunStore& store, std::int64_t runId);

// The test driver executable (store_driver.cpp).
std::string driverPath();

}  // namespace storetest

#endif
