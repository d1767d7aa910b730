// zox diff: the diagnostics of two stored runs compared by fingerprint (RunStore::diff): those of RUN_B that RUN_A
// lacks are new, those of both unchanged, those of RUN_A that RUN_B lacks fixed. Both runs are run references
// (RunReference.h), RUN_A the earlier one as a rule; error files play no part.
//
// Every diagnostic is shown with its change and state (DiffWriters.h gives the forms); with --new-only only the new
// ones, with --fixed-only only the fixed ones. The counts are always complete: per change, and of each the
// diagnostics suppressed by review (active ones whose fingerprint is triaged false-positive or intentional).
#include <string>

#include "commands/DiffWriters.h"
#include "commands/StoreCommandSupport.h"
#include "commands/StoreCommands.h"

namespace zox {
namespace {

struct DiffArguments {
  std::string db;
  std::string from;
  std::string to;
  std::string format = "text";
  bool newOnly = false;
  bool fixedOnly = false;
  std::string output;
};

bool shown(DiffArguments const& args, store::Change change) {
  if (args.newOnly) return change == store::Change::kNew;
  if (args.fixedOnly) return change == store::Change::kFixed;
  return true;
}

int runDiff(DiffArguments const& args) {
  CommandOutput output;
  try {
    std::unique_ptr<store::RunStore> store = openStoreForCommand(args.db, false);
    store::StoredRun const from = store->resolve(args.from);
    store::StoredRun const to = store->resolve(args.to);
    ReviewMap const reviews = reviewStatuses(*store);
    std::string error;
    if (!output.open(args.output, error)) {
      complain("cannot write the comparison: " + error);
      return kExitOutput;
    }
    OutputSink& out = output.sink();
    std::unique_ptr<DiffWriter> const writer = makeDiffWriter(args.format, out);
    DiffTally tally;
    writer->begin(from, to, args.newOnly, args.fixedOnly);
    // Every diagnostic is visited, so that the counts are complete whatever is shown.
    store->diff(from.id, to.id, true, true, [&](store::Change change, store::Diagnostic const& d) {
      bool const byReview = suppressedByReview(reviews, d);
      ++tally.all[static_cast<int>(change)];
      if (byReview) ++tally.byReview[static_cast<int>(change)];
      if (shown(args, change)) writer->diagnostic(change, d, reviewOf(reviews, d.fingerprint), byReview);
      return out.ok();
    });
    writer->end(tally);
    if (!output.finish(error)) {
      complain("cannot write the comparison: " + error);
      return kExitOutput;
    }
  } catch (store::StoreError const& e) {
    complain(e.what());
    return storeErrorStatus(e);
  }
  return 0;
}

}  // namespace

Command addDiffCommand(CLI::App& app) {
  auto args = std::make_shared<DiffArguments>();
  CLI::App* command = app.add_subcommand(
      "diff", "Compares two stored runs: the diagnostics new in RUN_B, unchanged, and fixed (only in RUN_A).");
  command->add_option("--db", args->db, "The run store: a SQLite file, or a postgresql:// URI")
      ->required()
      ->type_name("DB");
  command->add_option("run_a", args->from, "The earlier run: ID, NAME, NAME@TAG (each also as run:...)")
      ->required()
      ->type_name("RUN_A");
  command->add_option("run_b", args->to, "The later run")->required()->type_name("RUN_B");
  command->add_option("--format", args->format, "Output format: text (default), json, sarif or html")
      ->check(CLI::IsMember({"text", "json", "sarif", "html"}))
      ->type_name("FORMAT");
  command->add_option("--output", args->output, "Write to FILE instead of standard output")->type_name("FILE");
  CLI::Option* newOnly = command->add_flag("--new-only", args->newOnly, "Show only the new diagnostics");
  CLI::Option* fixedOnly = command->add_flag("--fixed-only", args->fixedOnly, "Show only the fixed diagnostics");
  newOnly->excludes(fixedOnly);
  return {command, [args] { return runDiff(*args); }};
}

}  // namespace zox
