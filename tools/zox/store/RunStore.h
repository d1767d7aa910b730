// RunStore: results that remember. A database of runs (each the diagnostics of one report, stored with their
// fingerprints), comparisons between runs, review statuses per fingerprint (triage) with their history, and the
// history of a series of runs. One interface; openRunStore() picks the engine from the database string:
//   - a PostgreSQL connection URI ("postgresql://..." or "postgres://...", any libpq URI) names a database on a
//     server, for a team; the store keeps its tables (zox_*) in the connection's current schema;
//   - anything else is the path of a SQLite 3 database file, for one machine, created with the schema when new.
// Both hold the same schema (StoreSchema.h), brought up to date when opened.
//
// Storing. beginRun() starts a run; the caller adds its diagnostics one at a time (so a run of a million is never
// held in memory) and commits. The run is one transaction: until commit() returns, no other reader sees any of it,
// and a run abandoned (the writer destroyed without commit, an exception, the process killed at any moment) leaves
// the database exactly as it was. Runs of one series are stored one after another (a second writer of the same
// series waits for the first), so that each run's previous run and its new and fixed counts are those of the run
// committed just before it; runs of different series are stored side by side on PostgreSQL, and one after another
// on SQLite (which has one writer at a time and waits up to the busy timeout for it).
//
// Comparing. Two runs are compared by fingerprint. Should a run hold one fingerprint more than once, its copies are
// matched in the order they were stored (the k-th of one run with the k-th of the other).
//
// Reading. Run lists and histories are returned whole (a few rows per run); diagnostics are handed to a visitor
// one at a time, in the order they were stored, and the visitor may ask the store more (triage, another run) while
// it runs, but not write. Visitors return false to stop early.
//
// Errors. Every failure throws StoreError (StoreError.h) with a kind and a one-line message. Nothing is written
// partly: a failed store, triage or migration leaves the database as it was.
//
// Lifetimes and threads. A RunStore is one connection: it, its writer and its visitors belong to one thread at a
// time, and a writer must be destroyed before its store. Processes and connections may share a database freely.
#ifndef VELK_TOOLS_ZOX_STORE_RUNSTORE_H
#define VELK_TOOLS_ZOX_STORE_RUNSTORE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/RunRecords.h"
#include "store/StoreError.h"

namespace zox::store {

enum class Engine { kSqlite, kPostgres };

// True when db names a PostgreSQL database ("postgresql://" or "postgres://").
bool isPostgresUri(std::string const& db);

struct OpenOptions {
  // SQLite: create the file when it does not exist. Without it, a missing file is an error (kUnavailable), for
  // commands that only read.
  bool create = true;
  // How long a writer waits for another process's write transaction (SQLite) or for the writer of the same series
  // (PostgreSQL) before it fails.
  int busyTimeoutMs = 5 * 60 * 1000;
  // PostgreSQL: how long connecting may take, unless the URI gives connect_timeout.
  int connectTimeoutSeconds = 10;
};

// One run being stored (see above).
class RunWriter {
 public:
  // Without commit(), nothing of the run is kept.
  virtual ~RunWriter() = default;
  // Adds the next top-level diagnostic. Throws StoreError (kInvalidArgument) for a fingerprint or rule id that
  // breaks the rules of RunRecords.h; the run can then only be abandoned.
  virtual void add(Diagnostic const& diagnostic) = 0;
  // Completes the run with the caller's counts and commits it; returns the stored run with its id, counts, previous
  // run and new and fixed counts against it. The writer is done afterwards.
  virtual StoredRun commit(RunInputCounts const& counts) = 0;
};

class RunStore {
 public:
  virtual ~RunStore() = default;

  virtual Engine engine() const = 0;
  // The database for messages: the file name, or the URI with its password replaced by "***".
  virtual std::string const& location() const = 0;

  // Starts storing a run of info.series. Checks the series name and tag (RunReference.h) before anything is
  // written. Waits while another writer of the same series is storing. One writer at a time per RunStore.
  virtual std::unique_ptr<RunWriter> beginRun(RunInfo const& info) = 0;

  // The run a reference names (RunReference.h: "ID", "NAME", "NAME@TAG", each with or without "run:"). Throws
  // StoreError kInvalidArgument for a malformed reference, kNotFound for one that names no run.
  virtual StoredRun resolve(std::string const& reference) = 0;
  // The runs, newest first (by id), all or those of one series.
  virtual std::vector<StoredRun> listRuns(std::optional<std::string> const& series = std::nullopt) = 0;
  // The error files of a run that did not load, in the order given.
  virtual std::vector<RunFailure> failures(std::int64_t runId) = 0;
  // The diagnostics of a run per level and state, ordered by level and state.
  virtual std::vector<LevelStateCount> levelStateCounts(std::int64_t runId) = 0;
  // Visits the diagnostics of a run in the order they were stored.
  virtual void forEachDiagnostic(std::int64_t runId, std::function<bool(Diagnostic const&)> const& visit) = 0;

  // How many diagnostics of run `to` are new and unchanged against run `from`, and how many of `from` are fixed.
  virtual DiffCounts diffCounts(std::int64_t from, std::int64_t to) = 0;
  // Visits the diagnostics of `to` in their stored order as kNew or kUnchanged against `from` (when current is set),
  // then those of `from` that `to` lacks, as kFixed, in their stored order (when fixed is set).
  virtual void diff(std::int64_t from, std::int64_t to, bool current, bool fixed,
                    std::function<bool(Change, Diagnostic const&)> const& visit) = 0;

  // Sets the review status of each fingerprint, all in one transaction, and keeps each change in the history.
  // timeMs 0 takes the current time. Throws StoreError kInvalidArgument for a fingerprint that breaks the rules
  // (nothing is then set).
  virtual void setTriage(std::vector<std::string> const& fingerprints, TriageStatus status, std::string const& reason,
                         std::string const& author, std::int64_t timeMs = 0) = 0;
  // The review status in force for a fingerprint; none when it was never set.
  virtual std::optional<TriageEntry> triage(std::string const& fingerprint) = 0;
  // Every status set for a fingerprint, oldest first.
  virtual std::vector<TriageEntry> triageHistory(std::string const& fingerprint) = 0;
  // Visits the status in force of every fingerprint ever triaged, ordered by fingerprint.
  virtual void forEachTriage(std::function<bool(TriageEntry const&)> const& visit) = 0;

  // The runs of a series, oldest first, each with its counts per level and state. Throws StoreError kNotFound when
  // the series has no run.
  virtual std::vector<HistoryRun> history(std::string const& series) = 0;
  // Visits every diagnostic ever seen in the series (by fingerprint) with the runs it was first and last seen in,
  // ordered by the path, line, column, rule id and fingerprint it had when last seen.
  virtual void forEachFingerprintSpan(std::string const& series,
                                      std::function<bool(FingerprintSpan const&)> const& visit) = 0;
};

// Opens the run store that db names (see above), creating or migrating its schema. Throws StoreError: kUnavailable
// when the file or server cannot be reached (no such file without options.create, a directory, an unreachable
// server, refused credentials, no such database), kIncompatible when it is not a run store this program can use (not
// a SQLite database, a database of another program, a newer schema).
std::unique_ptr<RunStore> openRunStore(std::string const& db, OpenOptions const& options = {});

}  // namespace zox::store

#endif
