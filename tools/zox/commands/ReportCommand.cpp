// zox report (see ReportCommand.h).
#include "commands/ReportCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "commands/StoreCommandSupport.h"
#include "input/RunChecks.h"
#include "model/Report.h"
#include "model/Selection.h"
#include "output/ReportFile.h"
#include "output/TextSafety.h"

namespace zox {

namespace {

// Adds the options that choose what is read and how it is shown.
void addInputOptions(CLI::App& command, ReportArguments& report) {
  // Kept as pointers so that --input can exclude them below; CLI11 then rejects a command line
  // that gives both.
  CLI::Option* const outputDirOption =
      command
          .add_option("--output-dir", report.outputDir,
                      "Directory holding the error files (default: the product's output path, else .)")
          ->type_name("DIR");
  // CLI::Range rejects a language outside 0 to 4 while parsing.
  CLI::Option* const languageOption =
      command.add_option("--language", report.language, "Source language 0-4 of the error files (default 0)")
          ->check(CLI::Range(0, 4))
          ->type_name("N");
  // allow_extra_args(false) makes each --input take a single value, so the words after it go to
  // the positional sources.
  command
      .add_option("--input", report.inputs,
                  "Error files of language N (0-4) in DIR; repeatable, one per language: the C and C++ analysers' "
                  "results make one report, one gate and one SARIF run per language. Not with --output-dir or "
                  "--language")
      ->allow_extra_args(false)
      ->excludes(languageOption)
      ->excludes(outputDirOption)
      ->type_name("N:DIR");
  command
      .add_option("--format", report.format,
                  "Output format: text (default), json, sarif, html, codeclimate (GitLab code quality) or junit")
      ->check(CLI::IsMember({"text", "json", "sarif", "html", "codeclimate", "junit"}))
      ->type_name("FORMAT");
  command
      .add_option("--output", report.output,
                  "Write the report to FILE instead of standard output; FILE must not be one of the inputs "
                  "(error files, message file, baseline, source list, compilation database, sources)")
      ->type_name("FILE");
  command
      .add_option("--source-encoding", report.sourceEncoding,
                  "HTML output: the encoding of the source files, e.g. ISO-8859-1 or windows-1252 (default: UTF-8)")
      ->type_name("NAME");
  command
      .add_option("--msg-file", report.msgFile,
                  "Message file with the texts and levels (default: the analyser's message file in $ZOCPPBIN, "
                  "else $ZOCBIN)")
      ->type_name("FILE");
  command.add_flag("--show-suppressed", report.showSuppressed,
                   "Text and HTML output: also show suppressed and hidden diagnostics, marked (dimmed in HTML)");
}

// Adds the options that name the sources and the baseline; returns --fail-on-level, which comes between them.
CLI::Option* addSourceOptions(CLI::App& command, ReportArguments& report) {
  // Returned so the command's callback can tell from count() whether the option was given, which
  // the stored value alone cannot show.
  CLI::Option* failOption = command
                                .add_option("--fail-on-level", report.failOnLevel,
                                            "Exit with status 1 when an active diagnostic's level is N or more")
                                ->type_name("N");
  command
      .add_option("--source-root", report.sourceRoot,
                  "Paths below DIR are shown relative to it, and fingerprints use them (default: the current "
                  "directory)")
      ->type_name("DIR");
  command
      .add_option("--sources-from", report.sourcesFrom,
                  "File listing source files, one per line ('-' for standard input)")
      ->type_name("FILE");
  command
      .add_option("--compile-commands", report.compileCommands,
                  "Take the source files from a compilation database (compile_commands.json)")
      ->type_name("FILE");
  command
      .add_option("--baseline", report.baseline,
                  "Compare with an earlier JSON or SARIF report of zox: each diagnostic is new or unchanged, and "
                  "those of FILE not found now are absent")
      ->type_name("FILE");
  command.add_flag("--new-only", report.newOnly,
                   "With --baseline: report only new diagnostics; --fail-on-level then counts only them");
  command.add_flag("--sarif-absent-results", report.sarifAbsentResults,
                   "With --baseline and SARIF output: also list the absent diagnostics as results (baselineState "
                   "absent); by default only their count is given");
  CLI::Option* const changedLinesOption =
      command
          .add_option("--changed-lines", report.changedLines,
                      "Report, count and gate only diagnostics on lines a unified diff (git diff -U0 BASE; '-' for "
                      "standard input) adds or changes; its renames map old paths to new in a --baseline comparison")
          ->type_name("DIFF");
  // A diff given to --changed-lines already supplies its renames, so the two options are
  // exclusive.
  command
      .add_option("--renames", report.renames,
                  "Apply only the renames of a unified diff to a --baseline comparison (every line is reported)")
      ->excludes(changedLinesOption)
      ->type_name("DIFF");
  command
      .add_option("--help-uri-template", report.helpUriTemplate,
                  "SARIF: each rule's helpUri, an absolute URI in which {id}, {number} and {language} are replaced "
                  "(default: a web address in the message's second text)")
      ->type_name("URI");
  return failOption;
}

// Adds the filters, statistics, threads and the sources; returns --min-level.
CLI::Option* addSelectionOptions(CLI::App& command, ReportArguments& report) {
  command
      .add_option("--include", report.includes,
                  "Report only files whose path (relative to the source root) matches GLOB; repeatable; * ? **. "
                  "A GLOB that matches no source or reported file is a usage error")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  command.add_flag("--allow-unmatched", report.allowUnmatched,
                   "An --include GLOB that matches no source or reported file is a warning, not an error");
  command
      .add_option("--exclude", report.excludes,
                  "Leave out files whose path (relative to the source root) matches GLOB; repeatable")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  command
      .add_option("--rule", report.rules,
                  "Report only these message numbers and ranges FIRST-LAST (FIRST <= LAST), e.g. 2012,3000-3999")
      ->allow_extra_args(false)
      ->type_name("LIST");
  // Returned for the same reason as --fail-on-level: minLevelGiven is set from its count after
  // parsing.
  CLI::Option* minLevelOption =
      command.add_option("--min-level", report.minLevel, "Report only diagnostics of level N or more")->type_name("N");
  command.add_flag("--stats", report.stats,
                   "Add statistics: per rule, per level, the 20 files with the most diagnostics, per state");
  // With more than one thread, writeReport's visit runs on a worker, which is why that function
  // keeps the main thread off the shared objects until forEachFile returns.
  command
      .add_option("--jobs", report.jobs,
                  "Threads: 1 does all on one; 2 or more query the results on one thread while another writes them "
                  "(default 1; the output is the same)")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  command.add_option("sources", report.sources, "Analysed source files")->type_name("SOURCE");
  return minLevelOption;
}

// The checks that need the loaded results (RunChecks.h): 0 when the run may write its report, else the exit status
// after saying why. With --allow-unmatched an --include pattern that matches nothing is a warning instead.
int checkLoadedRun(ReportPlan& plan, Report const& report) {
  ReportArguments const& args = plan.args;
  // The collision check runs only when writing to a file. Every input field stays the same except
  // outputDir, which takes each input's directory in turn; the diff checked is --changed-lines
  // when given, else --renames.
  if (!args.output.empty()) {
    RunInputs inputs;
    inputs.sourcesFrom = args.sourcesFrom;
    inputs.compileCommands = args.compileCommands;
    inputs.messageFile = plan.catalog.fileName();
    inputs.baseline = args.baseline;
    inputs.diff = args.changedLines.empty() ? args.renames : args.changedLines;
    inputs.sources = &args.sources;
    inputs.reportedFiles = &report.files();
    for (ReportInput const& reportInput : plan.inputs) {
      inputs.outputDir = reportInput.outputDir;
      // A non-empty result names the input that --output would overwrite.
      std::string const input = inputSameAsOutput(args.output, inputs);
      if (!input.empty()) {
        complain("--output '" + args.output + "' is " + input +
                 ", an input of this run: the report would replace it, so nothing is written");
        // Returning here, before writeOutput opens --output, leaves the named input untouched.
        return kExitUsage;
      }
    }
  }
  int status = kExitDone;
  // The loop does not stop at the first unmatched pattern, so every one is named before the status
  // is returned.
  for (std::string const& pattern :
       unmatchedIncludes(args.includes, args.sources, report.files(), plan.settings.sourceRoot)) {
    std::string const text = "--include '" + pattern + "' matches none of the source or reported file paths " +
                             "(as shown, relative to the source root '" + plan.settings.sourceRoot.path() + "')";
    if (args.allowUnmatched) {
      complain("warning: " + text);
      // Kept in settings.warnings so the report carries the warning as well as standard error.
      plan.settings.warnings.push_back(text);
    } else {
      complain(text + "; correct it, or give --allow-unmatched to report without it");
      // The status stays a usage error while the remaining patterns are still reported.
      status = kExitUsage;
    }
  }
  return status;
}

// Says what loading found: sources that share an error file (a warning, kept in the report too) and error files
// that could not be loaded.
void sayLoadProblems(Report const& report, WriterSettings& settings) {
  for (NameClash const& clash : report.clashes()) {
    std::string const text = "sources '" + clash.loadedFor + "' and '" + clash.source + "' share the error file '" +
                             clash.errorFile + "' (it is loaded once, as the error file of '" + clash.loadedFor + "')";
    complain("warning: " + text);
    // Kept in the settings so the written report carries the warning too.
    settings.warnings.push_back(text);
  }
  for (LoadFailure const& failure : report.failures()) {
    // Load failures are only told here; runReport turns them into kExitLoad unless a query failure
    // or the gate takes precedence.
    complain("cannot load error file '" + failure.errorFile + "' of '" + failure.source + "': " + failure.reason +
             (failure.detail.empty() ? "" : " (" + failure.detail + ")"));
  }
}

// What zox store says of the run it stored: "Stored run ID (SERIES, tag TAG, TIME): N diagnostics (...), X new and
// Y fixed against run P".
std::string storedRunLine(store::StoredRun const& run) {
  store::RunCounts const& c = run.counts;
  std::string line = "Stored " + runText(run) + ": " + std::to_string(c.diagnostics) + " diagnostics (" +
                     std::to_string(c.active) + " active, " + std::to_string(c.suppressedByComment) +
                     " suppressed by comment, " + std::to_string(c.suppressedByBaseline) + " suppressed by baseline, " +
                     std::to_string(c.hidden) + " hidden), ";
  // A previousId of zero marks the first run of its series, for which new and fixed have no
  // meaning.
  if (run.previousId == 0) {
    line += "first of its series";
  } else {
    line += std::to_string(run.fresh) + " new and " + std::to_string(run.fixed) + " fixed against run " +
            std::to_string(run.previousId);
  }
  // The failure count is added only when some error file was not loaded.
  if (c.failures > 0) line += ", " + std::to_string(c.failures) + " error files not loaded";
  return line;
}

// Writes the report into out, file by file; returns whether an active diagnostic reached the --fail-on-level level.
bool writeReport(ReportPlan& plan, Report& report, Selection& selection, OutputSink& out) {
  // In store mode the writer writes to the run store through storeTarget; out is still flushed and
  // its ok() still decides the visit's callback result.
  std::unique_ptr<FormWriter> const writer = plan.args.store
                                                 ? makeStoreWriter(plan.storeTarget, plan.catalog, plan.settings)
                                                 : plan.makeWriter(out, plan.catalog, plan.settings);
  selection.setFingerprintsShown(writer->showsFingerprints());
  // With two threads the visit below runs on a worker: it touches the writer, the sink, the catalog, the selection
  // and gateReached, none of which this thread uses again until forEachFile() has returned.
  bool gateReached = false;
  writer->begin(report);
  report.forEachFile([&](FileReport const&) {
    ReportedFile const& file = selection.reported();
    writer->file(file);
    // Once the gate is reached the remaining files are not scanned. A record with zero flags
    // counts as active: with --fail-on-level 3 an active level 3 diagnostic reaches the gate,
    // while a suppressed level 5 one does not.
    if (plan.args.failOnLevelGiven && !gateReached) {
      for (ReportedDiagnostic const& d : file.diagnostics) {
        if (d.record->flags == 0 && plan.catalog.lookup(*d.record).level >= plan.args.failOnLevel) gateReached = true;
      }
    }
    return out.ok();
  });
  // Called after the last file and before the writer's end.
  selection.finish();
  writer->end(report);
  // Flushing here makes write errors visible to the ok() check in writeOutput.
  out.flush();
  return gateReached;
}

// Writes the report to standard output or the --output file, which replaces its target only when complete;
// returns 0 or the exit status after saying why. gateReached tells whether the gate was reached.
int writeOutput(ReportPlan& plan, Report& report, Selection& selection, bool& gateReached) {
  std::string const& output = plan.args.output;
  ReportFile reportFile;
  // The file is opened before anything is written, so an unwritable path fails at once with its
  // errno; the report reaches the target only at commit().
  if (!output.empty() && !reportFile.open(output)) {
    complain("cannot write the report: cannot create '" + output + "': " + std::strerror(errno));
    return kExitOutput;
  }
  std::unique_ptr<OutputSink> const sink =
      output.empty() ? std::make_unique<OutputSink>(STDOUT_FILENO) : reportFile.sink();
  try {
    gateReached = writeReport(plan, report, selection, *sink);
  } catch (store::StoreError const& e) {
    // From the run store: storing the run, or reading a stored baseline. Nothing of the run is stored.
    complain(e.what());
    return storeErrorStatus(e);
  }
  // In store mode --output is removed, so this line follows the store writer's output on standard
  // output.
  if (plan.args.store) {
    *sink << storedRunLine(plan.storeTarget.stored) << '\n';
    sink->flush();
  }
  // The write error and the incomplete absent diagnostics are both checked before commit(), so
  // either of them leaves an existing --output target unreplaced.
  if (!sink->ok()) {
    complain("cannot write the report: " + sink->error());
    return kExitOutput;
  }
  if (!selection.error().empty()) {
    complain("the absent diagnostics are incomplete: " + selection.error());
    return kExitOutput;
  }
  if (!reportFile.commit()) {
    complain("cannot write the report: cannot replace '" + output + "': " + std::strerror(errno));
    return kExitOutput;
  }
  return kExitDone;
}

}  // namespace

Command addReportCommand(CLI::App& app) {
  // Shared with the callback, which outlives this function; CLI11 fills the fields while parsing,
  // before the callback runs.
  auto const report = std::make_shared<ReportArguments>();
  CLI::App* command =
      app.add_subcommand("report", "Loads the error files of the given source files and prints their diagnostics.");
  addInputOptions(*command, *report);
  CLI::Option* const failOption = addSourceOptions(*command, *report);
  CLI::Option* const minLevelOption = addSelectionOptions(*command, *report);
  command
      ->add_option("--db", report->db,
                   "A run store (SQLite file or postgresql:// URI): show its review statuses, and compare with "
                   "--baseline run:NAME, run:NAME@TAG or run:ID")
      ->type_name("DB");
  command->footer(kExitHelp);
  return {command, [report, failOption, minLevelOption] {
            // Read after parsing, when count() tells whether each option was given.
            report->failOnLevelGiven = failOption->count() > 0;
            report->minLevelGiven = minLevelOption->count() > 0;
            PlannedReport planned = planReport(*report);
            if (!planned.plan) {
              complain(planned.error);
              return planned.status;
            }
            return runReport(*planned.plan);
          }};
}

Command addStoreCommand(CLI::App& app) {
  auto const storing = std::make_shared<ReportArguments>();
  // Set before planning, so planReport and runReport take the store path for this command.
  storing->store = true;
  CLI::App* command = app.add_subcommand(
      "store", "Loads the error files of the given source files as zox report does and stores their diagnostics as "
               "one run of a series in a run store.");
  // The options of report that say what to load; those of the output form and the comparison are left out.
  addInputOptions(*command, *storing);
  // The returned --fail-on-level is not used: it is one of the options removed below, so
  // failOnLevelGiven stays false for store.
  addSourceOptions(*command, *storing);
  CLI::Option* const minLevelOption = addSelectionOptions(*command, *storing);
  for (char const* name : {"--format", "--output", "--show-suppressed", "--fail-on-level", "--baseline",
                           "--new-only", "--sarif-absent-results", "--stats"}) {
    command->remove_option(command->get_option(name));
  }
  // Both the store and the series name are required, so store cannot run without them.
  command->add_option("--db", storing->db, "The run store: a SQLite file (created when new) or a postgresql:// URI")
      ->required()
      ->type_name("DB");
  command->add_option("--run", storing->series, "The series (run name) to store the run in, e.g. main or pr-1234")
      ->required()
      ->type_name("NAME");
  command->add_option("--tag", storing->tag, "A tag for the run, e.g. its commit id")->type_name("TAG");
  command->footer(kExitHelp);
  return {command, [storing, minLevelOption] {
            storing->minLevelGiven = minLevelOption->count() > 0;
            PlannedReport planned = planReport(*storing);
            if (!planned.plan) {
              complain(planned.error);
              return planned.status;
            }
            return runReport(*planned.plan);
          }};
}

int runReport(ReportPlan& plan) {
  ReportArguments const& args = plan.args;
  // Warnings found while planning are printed before loading begins.
  for (std::string const& warning : plan.settings.warnings) complain("warning: " + warning);
  // The selection lives in this frame; settings.selection points at it, so that pointer is valid
  // only until runReport returns.
  Selection selection(plan.catalog, plan.settings.sourceRoot, args.language, plan.filters, plan.baseline.get(),
                      args.newOnly, args.stats);
  plan.settings.selection = &selection;
  // Review statuses are shown (and counted apart) once the store holds any.
  if (!args.store && !plan.reviews.empty()) selection.setReviews(&plan.reviews);
  Report report(*plan.zox);
  report.setJobs(args.jobs);
  // Report calls both callbacks for each file, and both reach the selection by reference.
  report.setFingerprinter([&selection](FileReport& file) { selection.fingerprint(file); });
  report.setPreparer([&selection](FileReport& file) { selection.prepare(file); });
  // The second argument is true only for --changed-lines; with --renames only the path mapping is
  // applied and every line is reported.
  selection.setChanges(plan.diff.get(), !args.changedLines.empty());
  // Progress goes to standard error only when the plan asks for it, so it never mixes with a
  // report on standard output.
  report.load(args.sources, plan.inputs, plan.progress ? &std::cerr : nullptr);
  // These checks run before any output is opened, so a usage error leaves --output untouched.
  if (int const status = checkLoadedRun(plan, report)) return status;
  sayLoadProblems(report, plan.settings);

  bool gateReached = false;
  if (int const status = writeOutput(plan, report, selection, gateReached)) return status;
  // Exit statuses take precedence in this order: query failures, then the gate, then load
  // failures; a run that reaches the gate and also failed to load a file exits with kExitGate.
  for (std::string const& failure : report.queryFailures()) complain("internal failure: " + singleLine(failure));
  if (!report.queryFailures().empty()) return kExitOutput;
  if (gateReached) return kExitGate;
  if (!report.failures().empty()) return kExitLoad;
  return kExitDone;
}

}  // namespace zox
