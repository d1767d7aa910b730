// zox diff: the diagnostics of two stored runs compared by fingerprint (RunStore::diff): those of RUN_B that RUN_A
// lacks are new, those of both unchanged, those of RUN_A that RUN_B lacks fixed. Both runs are run references
// (RunReference.h), RUN_A the earlier one as a rule; error files play no part.
//
// Every diagnostic is shown with its change, and its stored state when it is not active; with --new-only only the
// new ones, with --fixed-only only the fixed ones. The counts are always complete: per change, and of each the
// diagnostics suppressed by review (active ones whose fingerprint is triaged false-positive or intentional).
#include <string>

#include "JsonOutput.h"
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
};

// Counts per change (indexed by store::Change), all and those suppressed by review.
struct ChangeCounts {
  long long all[3] = {0, 0, 0};
  long long byReview[3] = {0, 0, 0};
};

bool shown(DiffArguments const& args, store::Change change) {
  if (args.newOnly) return change == store::Change::kNew;
  if (args.fixedOnly) return change == store::Change::kFixed;
  return true;
}

std::string countsText(ChangeCounts const& c) {
  auto const i = [](store::Change change) { return static_cast<int>(change); };
  std::string text = std::to_string(c.all[i(store::Change::kNew)]) + " new, " +
                     std::to_string(c.all[i(store::Change::kUnchanged)]) + " unchanged, " +
                     std::to_string(c.all[i(store::Change::kFixed)]) + " fixed";
  long long const reviewed = c.byReview[0] + c.byReview[1] + c.byReview[2];
  if (reviewed > 0) {
    text += "; suppressed by review: " + std::to_string(c.byReview[i(store::Change::kNew)]) + " new, " +
            std::to_string(c.byReview[i(store::Change::kUnchanged)]) + " unchanged, " +
            std::to_string(c.byReview[i(store::Change::kFixed)]) + " fixed";
  }
  return text;
}

int runDiff(DiffArguments const& args) {
  CommandOutput output;
  try {
    std::unique_ptr<store::RunStore> store = openStoreForCommand(args.db, false);
    store::StoredRun const from = store->resolve(args.from);
    store::StoredRun const to = store->resolve(args.to);
    ReviewMap const reviews = reviewStatuses(*store);
    std::string error;
    output.open("", error);
    OutputSink& out = output.sink();
    ChangeCounts counts;
    if (args.format == "json") {
      JsonWriter w(out);
      w.StartObject();
      w.Key("from");
      writeRunJson(w, from);
      w.Key("to");
      writeRunJson(w, to);
      w.Key("newOnly");
      w.Bool(args.newOnly);
      w.Key("fixedOnly");
      w.Bool(args.fixedOnly);
      w.Key("diagnostics");
      w.StartArray();
      store->diff(from.id, to.id, true, true, [&](store::Change change, store::Diagnostic const& d) {
        bool const byReview = suppressedByReview(reviews, d);
        ++counts.all[static_cast<int>(change)];
        if (byReview) ++counts.byReview[static_cast<int>(change)];
        if (!shown(args, change)) return true;
        w.StartObject();
        jsonMember(w, "change", store::changeName(change));
        writeDiagnosticJsonMembers(w, d, reviewOf(reviews, d.fingerprint), byReview);
        w.EndObject();
        return out.ok();
      });
      w.EndArray();
      w.Key("counts");
      w.StartObject();
      for (store::Change change : {store::Change::kNew, store::Change::kUnchanged, store::Change::kFixed}) {
        w.Key(store::changeName(change));
        w.Int64(counts.all[static_cast<int>(change)]);
      }
      w.Key("suppressedByReview");
      w.StartObject();
      for (store::Change change : {store::Change::kNew, store::Change::kUnchanged, store::Change::kFixed}) {
        w.Key(store::changeName(change));
        w.Int64(counts.byReview[static_cast<int>(change)]);
      }
      w.EndObject();
      w.EndObject();
      w.EndObject();
      out << '\n';
    } else {
      store->diff(from.id, to.id, true, true, [&](store::Change change, store::Diagnostic const& d) {
        bool const byReview = suppressedByReview(reviews, d);
        ++counts.all[static_cast<int>(change)];
        if (byReview) ++counts.byReview[static_cast<int>(change)];
        if (!shown(args, change)) return true;
        out << diagnosticLine(d) << " [" << store::changeName(change) << "]";
        if (d.state != store::DiagnosticState::kActive || byReview) out << " [" << stateText(d, byReview) << "]";
        if (store::TriageEntry const* review = reviewOf(reviews, d.fingerprint)) {
          out << " [" << reviewText(*review) << "]";
        }
        out << '\n';
        return out.ok();
      });
      out << "Compared " << runText(from) << " with " << runText(to) << ": " << countsText(counts) << '\n';
    }
    if (!output.finish(error)) {
      storeComplain("cannot write the comparison: " + error);
      return kStoreExitFailed;
    }
  } catch (store::StoreError const& e) {
    storeComplain(e.what());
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
  command->add_option("--format", args->format, "Output format: text (default) or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
  CLI::Option* newOnly = command->add_flag("--new-only", args->newOnly, "Show only the new diagnostics");
  CLI::Option* fixedOnly = command->add_flag("--fixed-only", args->fixedOnly, "Show only the fixed diagnostics");
  newOnly->excludes(fixedOnly);
  return {command, [args] { return runDiff(*args); }};
}

}  // namespace zox
