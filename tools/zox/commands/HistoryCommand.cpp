// zox history: a series over time. Per run (oldest first) its counts per state and per level and state, and new
// and fixed against the run before; then per diagnostic ever seen in the series (by fingerprint), as it was when
// last seen, the runs it was first and last seen in and the run it was gone in. Text, JSON or an HTML page
// (HistoryPage.h), to standard output or to --output FILE (replaced only when complete).
#include <map>
#include <string>
#include <vector>

#include "commands/HistoryPage.h"
#include "commands/StoreCommandSupport.h"
#include "commands/StoreCommands.h"
#include "output/JsonOutput.h"
#include "output/TextSafety.h"
#include "store/RunReference.h"

namespace zox {
namespace {

// Filled by CLI from the history command's options; --format is limited to text, json and html.
struct HistoryArguments {
  std::string db;
  std::string series;
  std::string format = "text";
  std::string output;
};

// Groups the counts by level, starting a new group whenever the level changes, so each level
// appears once only if the counts come sorted by level. For example, (7, 3), (7, 1), (4, 2) give
// the group for level 7 with two counts, then a group for level 4.
std::string levelsText(std::vector<store::LevelStateCount> const& counts) {
  std::string text;
  int level = store::kUnknownLevel - 1;
  for (store::LevelStateCount const& c : counts) {
    if (c.level != level) {
      text += text.empty() ? "" : "; ";
      text += levelText(c.level) + ": ";
      level = c.level;
    } else {
      text += ", ";
    }
    text += std::to_string(c.count) + " " + stateText(c.state);
  }
  return text;
}

void writeText(OutputSink& out, store::RunStore& store, std::string const& series,
               std::vector<store::HistoryRun> const& runs, ReviewMap const& reviews) {
  // Writes "1 run", but "0 runs" or "2 runs".
  out << "History of the series " << store::quotedText(series) << ": " << static_cast<long>(runs.size())
      << (runs.size() == 1 ? " run" : " runs") << '\n';
  for (store::HistoryRun const& h : runs) {
    store::StoredRun const& r = h.run;
    out << runText(r) << ": " << static_cast<long>(r.counts.diagnostics) << " diagnostics";
    // The per-level part is shown only when the run has counts per level and state.
    if (!h.counts.empty()) out << " (" << levelsText(h.counts) << ")";
    // A previous id of 0 marks the first run of the series. Any other run is compared with the run
    // before it.
    if (r.previousId == 0) {
      out << ", first of its series";
    } else {
      out << ", " << static_cast<long>(r.fresh) << " new and " << static_cast<long>(r.fixed) << " fixed against run "
          << static_cast<long>(r.previousId);
    }
    out << '\n';
  }
  out << "Diagnostics of the series:\n";
  // The spans are streamed. Returning out.ok() stops the walk at the first failed write.
  store.forEachFingerprintSpan(series, [&](store::FingerprintSpan const& span) {
    bool const byReview = suppressedByReview(reviews, span.last);
    out << diagnosticLine(span.last) << " first seen in run " << static_cast<long>(span.firstSeen);
    // A non-zero gone names the run the diagnostic vanished in; zero means it is still present.
    if (span.gone) {
      out << ", last seen in run " << static_cast<long>(span.lastSeen) << ", gone in run "
          << static_cast<long>(span.gone);
    } else {
      out << ", present";
    }
    // Uses the same rule as the text form of diff: the state is shown when it is not active or
    // when a review suppresses the diagnostic.
    if (span.last.state != store::DiagnosticState::kActive || byReview) {
      out << " [" << stateText(span.last, byReview) << "]";
    }
    if (store::TriageEntry const* review = reviewOf(reviews, span.fingerprint)) {
      out << " [" << reviewText(*review) << "]";
    }
    out << '\n';
    return out.ok();
  });
}

void writeJson(OutputSink& out, store::RunStore& store, std::string const& series,
               std::vector<store::HistoryRun> const& runs, ReviewMap const& reviews) {
  JsonWriter w(out);
  w.StartObject();
  jsonMember(w, "series", series);
  w.Key("runs");
  w.StartArray();
  for (store::HistoryRun const& h : runs) {
    writeRunJson(w, h.run);
  }
  w.EndArray();
  // Per level and state, one array per run in the order of "runs".
  w.Key("levels");
  w.StartArray();
  for (store::HistoryRun const& h : runs) {
    w.StartArray();
    for (store::LevelStateCount const& c : h.counts) {
      w.StartObject();
      w.Key("level");
      // The unknown level is written as JSON null, not as its number.
      if (c.level == store::kUnknownLevel) {
        w.Null();
      } else {
        w.Int(c.level);
      }
      jsonMember(w, "state", store::diagnosticStateName(c.state));
      w.Key("count");
      w.Int64(c.count);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndArray();
  w.Key("diagnostics");
  w.StartArray();
  store.forEachFingerprintSpan(series, [&](store::FingerprintSpan const& span) {
    w.StartObject();
    writeDiagnosticJsonMembers(w, span.last, reviewOf(reviews, span.fingerprint),
                               suppressedByReview(reviews, span.last));
    w.Key("occurrence");
    w.Int(span.occurrence);
    w.Key("firstSeen");
    w.Int64(span.firstSeen);
    w.Key("lastSeen");
    w.Int64(span.lastSeen);
    w.Key("gone");
    // A gone of 0, meaning still present, becomes null.
    if (span.gone) {
      w.Int64(span.gone);
    } else {
      w.Null();
    }
    w.Key("presentIn");
    w.Int64(span.presentIn);
    w.EndObject();
    return out.ok();
  });
  w.EndArray();
  w.EndObject();
  out << '\n';
}

void writeHtml(OutputSink& out, store::RunStore& store, std::string const& series,
               std::vector<store::HistoryRun> const& runs, ReviewMap const& reviews) {
  // HistoryPage writes the page head and per-run part in begin, one entry per span, and the close
  // in end.
  HistoryPage page(out);
  page.begin(series, runs);
  store.forEachFingerprintSpan(series, [&](store::FingerprintSpan const& span) {
    page.diagnostic(span, reviewOf(reviews, span.fingerprint), suppressedByReview(reviews, span.last));
    return out.ok();
  });
  page.end();
}

int runHistory(HistoryArguments const& args) {
  CommandOutput output;
  try {
    // The series name is checked before the store is opened, and the history and reviews are read
    // before the output is opened. A store error is therefore raised before any output is opened.
    store::checkSeriesName(args.series);
    std::unique_ptr<store::RunStore> store = openStoreForCommand(args.db, false);
    std::vector<store::HistoryRun> const runs = store->history(args.series);
    ReviewMap const reviews = reviewStatuses(*store);
    std::string error;
    if (!output.open(args.output, error)) {
      complain("cannot write the history: " + error);
      return kExitOutput;
    }
    // Any format other than json or html is written as text.
    if (args.format == "json") {
      writeJson(output.sink(), *store, args.series, runs, reviews);
    } else if (args.format == "html") {
      writeHtml(output.sink(), *store, args.series, runs, reviews);
    } else {
      writeText(output.sink(), *store, args.series, runs, reviews);
    }
    if (!output.finish(error)) {
      complain("cannot write the history: " + error);
      return kExitOutput;
    }
  } catch (store::StoreError const& e) {
    complain(e.what());
    // Each store error maps to an exit status through storeErrorStatus.
    return storeErrorStatus(e);
  }
  return 0;
}

}  // namespace

Command addHistoryCommand(CLI::App& app) {
  // The arguments are shared with the run function, so they outlive this function; CLI fills them
  // when it parses.
  auto args = std::make_shared<HistoryArguments>();
  CLI::App* command = app.add_subcommand(
      "history",
      "Shows a series of runs over time: counts per run, new and fixed, and when each diagnostic came "
      "and went.");
  command->add_option("--db", args->db, "The run store: a SQLite file, or a postgresql:// URI")
      ->required()
      ->type_name("DB");
  command->add_option("--run", args->series, "The series (run name)")->required()->type_name("NAME");
  command->add_option("--format", args->format, "Output format: text (default), json or html")
      ->check(CLI::IsMember({"text", "json", "html"}))
      ->type_name("FORMAT");
  command->add_option("--output", args->output, "Write to FILE instead of standard output")->type_name("FILE");
  return {command, [args] { return runHistory(*args); }};
}

}  // namespace zox
