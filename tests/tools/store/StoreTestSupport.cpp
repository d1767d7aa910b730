#include "StoreTestSupport.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace storetest {

namespace {

std::string const kScript = std::string(VELK_STORE_TEST_DIR) + "/postgres_server.sh";

std::string firstLine(std::string const& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool fileExists(std::string const& path) { return access(path.c_str(), F_OK) == 0; }

// A server started by this process; stopped when the process ends.
struct OwnServer {
  std::string dir;
  ~OwnServer() {
    if (!dir.empty()) velktest::runCommand("'" + kScript + "' stop '" + dir + "'");
  }
};

std::string startOwnServer() {
  static OwnServer server;
  char const* bin = std::getenv("VELK_POSTGRES_BIN");
  std::string initdb = std::string(bin && *bin ? bin : "/usr/lib/postgresql/15/bin") + "/initdb";
  if (!fileExists(initdb)) return "";
  char pattern[] = "/tmp/velk-pg.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a directory for the PostgreSQL server");
  server.dir = pattern;
  velktest::CommandRun run = velktest::runCommand("'" + kScript + "' start '" + server.dir + "'");
  if (run.status != 0) throw std::runtime_error("the PostgreSQL server did not start: " + run.err);
  std::string uri = run.out.substr(0, run.out.find('\n'));
  return uri;
}

}  // namespace

char const* engineName(Engine engine) { return engine == Engine::kSqlite ? "SQLite" : "PostgreSQL"; }

std::string postgresServerUri() {
  static std::string const uri = [] {
    // The server of ctest's fixture, while it runs (its socket is there).
    std::string state = VELK_STORE_POSTGRES_STATE;
    if (fileExists(state + "/error")) {
      throw std::runtime_error("the PostgreSQL server of the tests did not start: " +
                               velktest::readFile(state + "/error"));
    }
    if (fileExists(state + "/uri")) {
      std::string fixture = firstLine(state + "/uri");
      std::size_t host = fixture.find("host=");
      if (host != std::string::npos && fileExists(fixture.substr(host + 5) + "/.s.PGSQL.5432")) return fixture;
    }
    return startOwnServer();
  }();
  return uri;
}

std::string postgresSocketDir() {
  std::string uri = postgresServerUri();
  std::size_t at = uri.find("host=");
  return at == std::string::npos ? "" : uri.substr(at + 5);
}

void postgresExecute(std::string const& uri, std::string const& sql) {
  PGconn* conn = PQconnectdb(uri.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot connect to the test server: " + message);
  }
  PQsetNoticeProcessor(
      conn, [](void*, char const*) {}, nullptr);
  PGresult* result = PQexec(conn, sql.c_str());
  bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
  std::string message = PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(sql + ": " + message);
}

TestDatabase::TestDatabase(Engine engine) : m_engine(engine) {
  if (engine == Engine::kSqlite) {
    m_db = m_dir.file("runs.db");
    return;
  }
  std::string server = postgresServerUri();
  if (server.empty()) return;
  static std::atomic<int> counter{0};
  m_name = "zox_t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  postgresExecute(server, "CREATE DATABASE " + m_name);
  std::size_t at = server.find("/postgres?");
  m_db = server.substr(0, at) + "/" + m_name + server.substr(at + 9);
}

TestDatabase::~TestDatabase() {
  if (m_engine == Engine::kPostgres && !m_name.empty()) {
    try {
      postgresExecute(postgresServerUri(), "DROP DATABASE " + m_name + " WITH (FORCE)");
    } catch (std::exception const&) {
    }
  }
}

zox::store::Diagnostic makeDiagnostic(std::string const& fp, std::string const& path, int line, int level,
                                      zox::store::DiagnosticState state) {
  zox::store::Diagnostic d;
  d.fingerprint = fp;
  d.path = path;
  d.line = line;
  d.column = 3;
  d.ruleId = "M0005";
  d.language = 1;
  d.messageNumber = 5;
  d.level = level;
  d.message = "message of " + fp;
  d.state = state;
  d.parameters = {fp};
  d.subDiagnostics = "[]";
  return d;
}

zox::store::StoredRun storeRun(zox::store::RunStore& store, std::string const& series,
                               std::vector<zox::store::Diagnostic> const& diagnostics, std::string const& tag) {
  zox::store::RunInfo info;
  info.series = series;
  info.tag = tag;
  info.toolVersion = "0.1.0";
  info.sourceRoot = "/project";
  info.language = 1;
  auto writer = store.beginRun(info);
  for (auto const& d : diagnostics) writer->add(d);
  zox::store::RunInputCounts counts;
  counts.sources = 3;
  counts.loaded = 3;
  counts.files = 1;
  return writer->commit(counts);
}

std::vector<std::string> fingerprintsOf(zox::store::RunStore& store, std::int64_t runId) {
  std::vector<std::string> out;
  store.forEachDiagnostic(runId, [&](zox::store::Diagnostic const& d) {
    out.push_back(d.fingerprint);
    return true;
  });
  return out;
}

std::string driverPath() { return VELK_STORE_DRIVER; }

}  // namespace storetest
