// zox runs: the stored runs, newest first, with their counts (text: one line a run; JSON: {"runs": [...]}, each run
// as writeRunJson() writes it). With --run NAME only the runs of that series; a series without runs is an error.
#include <string>
#include <vector>

#include "commands/StoreCommandSupport.h"
#include "commands/StoreCommands.h"
#include "output/JsonOutput.h"
#include "store/RunReference.h"

namespace zox {
namespace {

// Filled in by the options of addRunsCommand; an empty series means all series, and format is only
// ever "text" or "json" once CLI11 has checked it.
struct RunsArguments {
  std::string db;
  std::string series;
  std::string format = "text";
};

// Builds one line of counts, for example "12 diagnostics (9 active, 2 suppressed by comment, 1
// suppressed by baseline, 0 hidden), 3 new and 1 fixed against run 7". A previousId of 0 marks the
// first run of its series, which has no new or fixed counts. The part about unloaded error files
// is added only when failures is above zero.
std::string countsText(store::StoredRun const& run) {
  store::RunCounts const& c = run.counts;
  std::string text = std::to_string(c.diagnostics) + " diagnostics (" + std::to_string(c.active) + " active, " +
                     std::to_string(c.suppressedByComment) + " suppressed by comment, " +
                     std::to_string(c.suppressedByBaseline) + " suppressed by baseline, " + std::to_string(c.hidden) +
                     " hidden)";
  if (run.previousId == 0) {
    text += ", first of its series";
  } else {
    text += ", " + std::to_string(run.fresh) + " new and " + std::to_string(run.fixed) + " fixed against run " +
            std::to_string(run.previousId);
  }
  if (c.failures > 0) text += ", " + std::to_string(c.failures) + " error files not loaded";
  return text;
}

// The store is opened without create, so a mistyped SQLite path is an error. Each StoreError is
// mapped to 2 or 4 by storeErrorStatus. A named series with no runs is a usage error, but an empty
// store with no --run lists nothing and returns 0.
int runRuns(RunsArguments const& args) {
  std::vector<store::StoredRun> runs;
  try {
    std::unique_ptr<store::RunStore> store = openStoreForCommand(args.db, false);
    std::optional<std::string> series;
    if (!args.series.empty()) {
      // The name is checked before the query, so a name the store refuses throws StoreError and
      // gets its exit status.
      store::checkSeriesName(args.series);
      series = args.series;
    }
    runs = store->listRuns(series);
    if (series && runs.empty()) {
      complain(store->location() + " holds no run of the series " + store::quotedText(args.series));
      return kExitUsage;
    }
  } catch (store::StoreError const& e) {
    complain(e.what());
    return storeErrorStatus(e);
  }
  CommandOutput output;
  std::string error;
  // An empty file name selects standard output, and CommandOutput::open always returns true for
  // it, so the error is not examined.
  output.open("", error);
  OutputSink& out = output.sink();
  if (args.format == "json") {
    JsonWriter w(out);
    w.StartObject();
    w.Key("runs");
    w.StartArray();
    for (store::StoredRun const& run : runs) writeRunJson(w, run);
    w.EndArray();
    w.EndObject();
    out << '\n';
  } else {
    for (store::StoredRun const& run : runs) out << runText(run) << ": " << countsText(run) << '\n';
  }
  // Write errors are only reported here, when finish flushes the sink, and they give kExitOutput.
  if (!output.finish(error)) {
    complain("cannot write the list of runs: " + error);
    return kExitOutput;
  }
  return 0;
}

}  // namespace

Command addRunsCommand(CLI::App& app) {
  // Shared so that the run callback, which is called after this function returns, still owns the
  // fields CLI11 writes into.
  auto args = std::make_shared<RunsArguments>();
  CLI::App* command = app.add_subcommand("runs", "Lists the runs of a run store, newest first, with their counts.");
  command->add_option("--db", args->db, "The run store: a SQLite file, or a postgresql:// URI")
      ->required()
      ->type_name("DB");
  command->add_option("--run", args->series, "Only the runs of this series")->type_name("NAME");
  command->add_option("--format", args->format, "Output format: text (default) or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
  return {command, [args] { return runRuns(*args); }};
}

}  // namespace zox
