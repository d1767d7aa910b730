// StoreSchema: the tables of the run store, written once for both engines, and the migrations that bring a database
// to the current schema.
//
// The schema is a list of numbered migrations; the table zox_schema holds the number of the last one applied (one
// row). Opening a database applies the missing ones, all in one transaction: a database is at one version or the
// next, never in between. A database of a higher version than the list knows is refused (kIncompatible), since an
// older program cannot know what the newer tables mean. Statements are written in the SQL both engines share, with
// placeholders for what they spell differently: {id} (an id column assigned in increasing order and never reused),
// {blob} (bytes), {text} (text compared and sorted byte by byte) and {without_rowid} (after a table that is stored
// in the order of its primary key).
//
// The tables (every name starts with "zox_", so that the store can share a PostgreSQL schema with other tables):
//   zox_runs             one row per stored run: series, tag, time, tool version, source root, language, the run
//                        before it in its series, its counts, and how many diagnostics are new and fixed against
//                        that run
//   zox_run_failures     the error files of a run that did not load, with their reasons, in the order given
//   zox_diagnostics      the top-level diagnostics of a run, in the order given (ordinal), with their fingerprint;
//                        occurrence numbers the diagnostics of a run that share a fingerprint (0 for the first, the
//                        others in storing order), so that (fingerprint, occurrence) is the key by which runs are
//                        compared
//   zox_fingerprints     per run, that key of each diagnostic with its ordinal, in key order
//   zox_run_counts       per run, the diagnostics of each (level, state)
//   zox_triage           per fingerprint, the review status now in force
//   zox_triage_changes   every review status ever set, in order (the history behind zox_triage)
#ifndef VELK_TOOLS_ZOX_STORE_STORESCHEMA_H
#define VELK_TOOLS_ZOX_STORE_STORESCHEMA_H

#include <string>
#include <vector>

#include "store/SqlDatabase.h"

namespace zox::store {

struct Migration {
  int version;                          // 1, 2, ... in order
  std::vector<std::string> statements;  // in the shared SQL, with the placeholders above
};

// The migrations of the run store; the last one's version is the current schema version.
std::vector<Migration> const& storeMigrations();

// The columns of zox_diagnostics as stored and loaded, in this order, with their types for a bulk insert.
std::vector<SqlColumn> const& diagnosticColumns();

// sql with the placeholders replaced by the dialect's spelling.
std::string dialectSql(std::string const& sql, SqlDialect dialect);

// Brings db to the last version of migrations (see above). Cheap when it is there already: the version is read
// without a write lock. Throws StoreError: kIncompatible for a database of a newer version or a damaged version
// table; kFailed, with the cause, when a migration fails (the database is then left as it was). (A SQLite file of
// another program is refused when it is opened, SqliteDatabase.h.)
void migrateSchema(SqlDatabase& db, std::vector<Migration> const& migrations);

// Names of the locks (SqlDatabase::lockKey) of the store: the schema while it is migrated, and a series while a run
// of it is stored.
std::int32_t const kSchemaLock = 0x7A6F7801;
std::int32_t const kSeriesLock = 0x7A6F7802;

}  // namespace zox::store

#endif
