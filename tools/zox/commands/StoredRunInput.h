// StoredRunInput: what zox report and zox store take from a run store: a stored run as the records of a baseline
// (so that a report compares with it exactly as with a baseline file), the review statuses, and the run that a
// report is stored as.
#ifndef VELK_TOOLS_ZOX_COMMANDS_STOREDRUNINPUT_H
#define VELK_TOOLS_ZOX_COMMANDS_STOREDRUNINPUT_H

#include <cstdint>
#include <memory>
#include <string>

#include "input/Baseline.h"
#include "input/MessageCatalog.h"
#include "model/ReportedFile.h"
#include "output/FormWriter.h"
#include "store/RunStore.h"

namespace zox {

// The diagnostics of the stored run runId as baseline records, in their stored order: fingerprint, path, rule id,
// line, column, language and message number, message, the severity of the stored level, and the group key computed
// from the path, rule id and parameters as Fingerprints.h does. The store stays open while the source lives.
Baseline::RecordSource storedRunRecords(std::shared_ptr<store::RunStore> store, std::int64_t runId);

// The review statuses in force in the store (other than "unreviewed"), by fingerprint value; fingerprints that are
// not 16 hex digits (none that zox computes) are left out.
Reviews storedReviews(store::RunStore& store);

// What to store a run as.
struct StoreTarget {
  std::shared_ptr<store::RunStore> store;
  std::string series;
  std::string tag;
  store::StoredRun stored;  // filled in by the writer's end()
};

// The writer that stores a report instead of writing it: begin() starts the run (its failures, source root, tool
// version and language), file() adds each reported top-level diagnostic (its fingerprint, the path as shown, rule,
// level, formatted message, state, flags, parameters and its sub-diagnostics as the JSON form writes them), end()
// commits with the report's counts and keeps the stored run in target. Throws StoreError as RunStore does; the run
// is then not stored.
std::unique_ptr<FormWriter> makeStoreWriter(StoreTarget& target, MessageCatalog& catalog,
                                            WriterSettings const& settings);

}  // namespace zox

#endif
