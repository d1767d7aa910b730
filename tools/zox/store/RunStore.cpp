// Opening a run store: the engine is chosen from the database string (see RunStore.h).
#include "store/RunStore.h"

#include "store/PostgresDatabase.h"
#include "store/SqlRunStore.h"
#include "store/SqliteDatabase.h"

namespace zox::store {

bool isPostgresUri(std::string const& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<RunStore> openRunStore(std::string const& db, OpenOptions const& options) {
  if (db.empty()) throw StoreError(StoreError::Kind::kInvalidArgument, "no run store was named (an empty --db)");
  if (isPostgresUri(db)) {
    return std::make_unique<SqlRunStore>(
        PostgresDatabase::connect(db, options.connectTimeoutSeconds, options.busyTimeoutMs));
  }
  return std::make_unique<SqlRunStore>(SqliteDatabase::open(db, options.create, options.busyTimeoutMs));
}

}  // namespace zox::store
