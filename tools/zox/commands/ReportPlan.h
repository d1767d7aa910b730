// ReportPlan: zox report's parsed arguments, and the plan they give once checked: the resolved directories, the
// sources, the loaded message catalogue and baseline, the filters, the chosen output form and the gate. planReport()
// makes every check that needs no loaded results; the checks that need them (RunChecks.h) are made by the run,
// after loading and before anything is written.
#ifndef VELK_TOOLS_ZOX_COMMANDS_REPORTPLAN_H
#define VELK_TOOLS_ZOX_COMMANDS_REPORTPLAN_H

#include <memory>
#include <string>
#include <vector>

#include "api/ZOX.h"
#include "input/Baseline.h"
#include "input/MessageCatalog.h"
#include "input/UnifiedDiff.h"
#include "model/Filters.h"
#include "commands/StoredRunInput.h"
#include "model/Report.h"
#include "output/FormWriter.h"

namespace zox {

// Threads of a report by default: one. A second thread (--jobs 2) pays for itself only where formatting is most of
// the work (JSON, SARIF) and the second processor is as fast as the first: handing records over loses the cache
// locality of formatting each file right after querying it.
constexpr int kDefaultJobs = 1;

// The options of zox report as parsed, unchecked.
struct ReportArguments {
  std::string outputDir;
  int language = 0;
  std::vector<std::string> inputs;  // --input "N:DIR"
  std::string helpUriTemplate;
  std::string format = "text";
  std::string output;  // empty: standard output
  std::string sourceEncoding;
  std::string msgFile;
  bool showSuppressed = false;
  int failOnLevel = -1;
  bool failOnLevelGiven = false;
  std::string sourceRoot;
  std::string sourcesFrom;
  std::string compileCommands;
  std::string baseline;
  bool newOnly = false;
  bool sarifAbsentResults = false;
  std::string changedLines;  // a diff: report only its added and changed lines, and follow its renames
  std::string renames;       // a diff: follow its renames only
  std::vector<std::string> includes;
  bool allowUnmatched = false;
  std::vector<std::string> excludes;
  std::vector<std::string> rules;
  int minLevel = -1;
  bool minLevelGiven = false;
  bool stats = false;
  int jobs = kDefaultJobs;
  std::vector<std::string> sources;
  std::string db;      // a run store: review statuses, a stored baseline (run:...), or where zox store stores
  bool store = false;  // zox store: store the run instead of writing a report
  std::string series;  // zox store --run
  std::string tag;     // zox store --tag
};

// Makes the writer of one output form.
using MakeFormWriter = std::unique_ptr<FormWriter> (*)(OutputSink&, MessageCatalog&, WriterSettings const&);

// A checked report run. The results interface is created first: the product's default output directory and the
// message catalogue are read through it.
struct ReportPlan {
  std::unique_ptr<VELK::ZOXAPI::ZOX> zox;
  ReportArguments args;  // as given, with the sources read from lists and the output directory resolved
  MessageCatalog catalog;
  Filters filters;
  std::unique_ptr<Baseline> baseline;  // null when none is compared
  std::vector<ReportInput> inputs;     // where the error files are: --input, else --output-dir and --language
  std::unique_ptr<UnifiedDiff> diff;   // --changed-lines or --renames; null when neither is given
  WriterSettings settings;             // without selection, which the run sets
  MakeFormWriter makeWriter = nullptr;
  bool progress = false;  // show a progress line while loading
  // With --db: the run store (opened while planning), what to store the run as (zox store), and the review statuses
  // to show (zox report).
  StoreTarget storeTarget;
  Reviews reviews;
};

// A plan, or why there is none: the exit status and what to say.
struct PlannedReport {
  std::unique_ptr<ReportPlan> plan;  // null on error
  int status = 0;
  std::string error;
};

// Checks args and makes the plan. Configuration warnings (an unavailable message file) are in the plan's
// settings.warnings; they are to be said before loading.
PlannedReport planReport(ReportArguments args);

}  // namespace zox

#endif
