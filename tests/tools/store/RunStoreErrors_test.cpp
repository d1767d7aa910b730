// What cannot be a run store is refused with a clear message and left untouched: files that are not SQLite
// databases, a SQLite database of another program, paths that name no file; PostgreSQL servers that cannot be
// reached, refused credentials, a missing database, and a connection lost in the middle of a run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "StoreTestSupport.h"
#include "store/RunStore.h"

namespace storetest {
namespace {

using zox::store::StoreError;

struct Refusal {
  StoreError::Kind kind;
  std::string message;
};

Refusal openRefusal(std::string const& db, zox::store::OpenOptions const& options = {}) {
  try {
    zox::store::openRunStore(db, options);
  } catch (StoreError const& e) {
    return {e.kind(), e.what()};
  }
  return {StoreError::Kind::kFailed, "(opened)"};
}

TEST(RunStoreErrors, RefusesFilesThatAreNoRunStoreAndLeavesThemUntouched) {
  velktest::TempDir dir;
  std::string const garbage(4096, '\xA5');
  std::string const text = "name,value\nit's,\"quoted\"\n" + std::string(200, 'x');
  std::string const header = std::string("SQLite format 3") + std::string(1, '\0') + std::string(84, '\xFF');
  struct Case {
    std::string name;
    std::string bytes;
    StoreError::Kind kind;
    std::string text;
  };
  Case const cases[] = {
      {"garbage.db", garbage, StoreError::Kind::kIncompatible, "is not a SQLite database"},
      {"notes.csv", text, StoreError::Kind::kIncompatible, "is not a SQLite database"},
      {"damaged.db", header + garbage, StoreError::Kind::kIncompatible, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write(c.name, c.bytes);
    Refusal refusal = openRefusal(path);
    EXPECT_EQ(refusal.kind, c.kind) << refusal.message;
    EXPECT_NE(refusal.message.find("'" + path + "'"), std::string::npos) << refusal.message;
    EXPECT_NE(refusal.message.find(c.text), std::string::npos) << refusal.message;
    EXPECT_EQ(velktest::readFile(path), c.bytes);
  }

  // A SQLite database of another program.
  std::string other = dir.file("other.db");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE customers (name TEXT); INSERT INTO customers VALUES ('x')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  std::string before = velktest::readFile(other);
  Refusal refusal = openRefusal(other);
  EXPECT_EQ(refusal.kind, StoreError::Kind::kIncompatible);
  EXPECT_NE(
      refusal.message.find("is a SQLite database of another program: it has tables ('customers') but no run store"),
      std::string::npos)
      << refusal.message;
  EXPECT_EQ(velktest::readFile(other), before);

  struct Missing {
    std::string path;
    bool create;
    std::string text;
  };
  Missing const missing[] = {
      {dir.file("absent.db"), false, "there is no run store '" + dir.file("absent.db") + "' (no such file)"},
      {dir.file("no/such/dir/runs.db"), true, "cannot open the run store"},
      {dir.path(), true, "it is not a regular file"},
  };
  for (auto const& m : missing) {
    SCOPED_TRACE(m.path);
    zox::store::OpenOptions options;
    options.create = m.create;
    Refusal r = openRefusal(m.path, options);
    EXPECT_EQ(r.kind, StoreError::Kind::kUnavailable) << r.message;
    EXPECT_NE(r.message.find(m.text), std::string::npos) << r.message;
  }
  EXPECT_EQ(openRefusal("").kind, StoreError::Kind::kInvalidArgument);
}

TEST(RunStoreErrors, RefusesServersThatCannotBeUsedWithoutShowingThePassword) {
  std::string server = postgresServerUri();
  if (server.empty()) GTEST_SKIP() << "no PostgreSQL server is installed";
  std::string socket = postgresSocketDir();
  velktest::TempDir empty;
  struct Case {
    std::string uri;
    std::string text;
  };
  Case const cases[] = {
      {"postgresql://zox:wrong-secret@/postgres?host=" + socket, "password authentication failed for user \"zox\""},
      {"postgresql://nobody-here:wrong-secret@/postgres?host=" + socket, "password authentication failed"},
      {"postgresql://zox:zox-test-password@/no_such_database?host=" + socket, "\"no_such_database\" does not exist"},
      {"postgresql://zox:wrong-secret@/postgres?host=" + empty.path(), "No such file or directory"},
      {"postgres://zox:wrong-secret@127.0.0.1:1/postgres?connect_timeout=5", "127.0.0.1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.uri);
    Refusal refusal = openRefusal(c.uri);
    EXPECT_EQ(refusal.kind, StoreError::Kind::kUnavailable) << refusal.message;
    EXPECT_NE(refusal.message.find("cannot connect to the run store"), std::string::npos) << refusal.message;
    EXPECT_NE(refusal.message.find(c.text), std::string::npos) << refusal.message;
    EXPECT_EQ(refusal.message.find("wrong-secret"), std::string::npos) << refusal.message;
    EXPECT_EQ(refusal.message.find("zox-test-password"), std::string::npos) << refusal.message;
    EXPECT_EQ(refusal.message.find('\n'), std::string::npos) << refusal.message;
  }
}

TEST(RunStoreErrors, AConnectionLostInTheMiddleOfARunStoresNothing) {
  TestDatabase database(Engine::kPostgres);
  if (!database.available()) GTEST_SKIP() << "no PostgreSQL server is installed";
  auto store = database.open();
  storeRun(*store, "main", {makeDiagnostic("a")});
  zox::store::RunInfo info;
  info.series = "main";
  auto writer = store->beginRun(info);
  for (int i = 0; i < 3000; ++i) writer->add(makeDiagnostic("x" + std::to_string(i)));
  // The server ends the connection (as a restart or an administrator would).
  postgresExecute(postgresServerUri(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                           database.name() + "' AND application_name = 'zox'");
  try {
    for (int i = 0; i < 3000; ++i) writer->add(makeDiagnostic("y" + std::to_string(i)));
    writer->commit({});
    ADD_FAILURE() << "the run was committed on a terminated connection";
  } catch (StoreError const& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::kFailed);
    EXPECT_NE(std::string(e.what()).find("connection"), std::string::npos) << e.what();
  }
  writer.reset();
  auto again = database.open();
  auto runs = again->listRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].counts.diagnostics, 1);
}

}  // namespace
}  // namespace storetest
