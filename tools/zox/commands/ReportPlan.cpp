// Checking zox report's arguments and making its plan (see ReportPlan.h).
#include "commands/ReportPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <utility>

#include "api/ZOXPaths.h"
#include "commands/Command.h"
#include "commands/StoreCommandSupport.h"
#include "input/CompileCommands.h"
#include "input/SourceLines.h"
#include "input/SourceList.h"
#include "output/CodeClimateWriter.h"
#include "output/HtmlWriter.h"
#include "output/JsonWriter.h"
#include "output/JunitWriter.h"
#include "output/SarifHelp.h"
#include "output/SarifWriter.h"
#include "output/TextWriter.h"
#include "store/RunReference.h"

namespace zox {

namespace {

// Loading at least this many error files on an interactive terminal shows a progress line.
std::size_t const kProgressThreshold = 10;

// Whether the last component of path (one trailing slash dropped) names a file: it is not empty (as for "" and "/"),
// "." or "..". Only such a name has an error file in the output directory.
bool hasFileName(std::string const& path) {
  std::string name = path;
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  std::string::size_type slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return !name.empty() && name != "." && name != "..";
}

bool isDirectory(std::string const& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string currentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The absolute, symlink-free form of an existing directory; empty when it is not one.
std::string resolveDirectory(std::string const& path) {
  if (!isDirectory(path)) return "";
  char* const resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The sources named, listed (--sources-from) and in the compilation database, each with a file name; else the
// usage error.
std::string gatherSources(ReportArguments& args) {
  std::string reason;
  if (!args.sourcesFrom.empty() && !readSourceList(args.sourcesFrom, args.sources, reason)) {
    return "cannot read the source list '" + args.sourcesFrom + "': " + reason;
  }
  if (!args.compileCommands.empty() && !readCompileCommands(args.compileCommands, args.sources, reason)) {
    return reason;
  }
  if (args.sources.empty()) {
    return "no source files given (name them or use --sources-from FILE or --compile-commands FILE)";
  }
  for (std::string const& source : args.sources) {
    if (!hasFileName(source))
      return "'" + source + "' is not a source file name: it names no file, so it has no error file";
  }
  return "";
}

// The filters of the arguments; else the usage error.
std::string makeFilters(ReportArguments const& args, Filters& filters) {
  if (args.newOnly && args.baseline.empty()) return "--new-only needs --baseline FILE (new is relative to a baseline)";
  filters.includes = args.includes;
  filters.excludes = args.excludes;
  for (std::string const& list : args.rules) {
    std::string error;
    if (!filters.rules.parse(list, error)) return "--rule: " + error;
  }
  if (args.minLevelGiven) filters.minLevel = args.minLevel;
  return "";
}

// The inputs of --input N:DIR options: each a language 0 to 4 and an output directory, each language once; else
// the usage error.
std::string parseInputs(std::vector<std::string> const& given, std::vector<ReportInput>& inputs) {
  for (std::string const& item : given) {
    std::size_t const colon = item.find(':');
    if (colon == std::string::npos || colon + 1 == item.size())
      return "--input '" + item + "': give it as N:DIR (a language 0 to 4 and the directory of its error files)";
    std::string const number = item.substr(0, colon);
    if (number.size() != 1 || number[0] < '0' || number[0] > '4')
      return "--input '" + item + "': the language is a number from 0 to 4";
    int const language = number[0] - '0';
    for (ReportInput const& input : inputs) {
      if (static_cast<int>(input.language) == language) {
        return "language " + number + " is given to two --input options ('" + input.outputDir + "' and '" +
               item.substr(colon + 1) + "'); one directory per language";
      }
    }
    inputs.push_back({item.substr(colon + 1), static_cast<VELK::ZOXAPI::ZOXSourceLanguage>(language)});
  }
  return "";
}

// The inputs (--input, else the output directory, by default the product's output path, else the current directory,
// with --language), the source root and the source encoding; else the usage error. With --input, args' output
// directory and language become those of the first input. REQUIRES: a ZOX object exists (the product configuration
// is read).
std::string resolvePlaces(ReportArguments& args, std::vector<ReportInput>& inputs, WriterSettings& settings) {
  if (!args.inputs.empty()) {
    std::string const error = parseInputs(args.inputs, inputs);
    if (!error.empty()) return error;
    args.outputDir = inputs.front().outputDir;
    args.language = static_cast<int>(inputs.front().language);
  } else {
    if (args.outputDir.empty()) {
      try {
        args.outputDir = VELK::ZOXAPI::ZOXProductOutputDirectory();
      } catch (std::exception const&) {
        args.outputDir = ".";
      }
    }
    inputs.push_back({args.outputDir, static_cast<VELK::ZOXAPI::ZOXSourceLanguage>(args.language)});
  }
  for (ReportInput const& input : inputs) {
    if (!isDirectory(input.outputDir))
      return "output directory '" + input.outputDir + "' does not exist or is not a directory";
  }
  std::string const namedRoot = args.sourceRoot.empty() ? currentDirectory() : args.sourceRoot;
  std::string const sourceRoot = resolveDirectory(namedRoot);
  if (sourceRoot.empty()) return "source root '" + args.sourceRoot + "' does not exist or is not a directory";
  if (!knownSourceEncoding(args.sourceEncoding)) return "unknown source encoding '" + args.sourceEncoding + "'";
  // The root as named too (made absolute), so that paths recorded under that spelling are shown relative to it.
  settings.sourceRoot =
      SourceRoot(sourceRoot, namedRoot.front() == '/' ? namedRoot : currentDirectory() + "/" + namedRoot,
                 sourceCodec(args.sourceEncoding));
  return "";
}

// Loads the message catalogue and the baseline into plan; else the usage error.
std::string loadInputs(ReportPlan& plan) {
  ReportArguments const& args = plan.args;
  std::string error;
  std::string warning;
  if (!plan.catalog.load(args.msgFile, error, warning)) return error;
  if (args.failOnLevelGiven && !plan.catalog.available())
    return "--fail-on-level needs the message levels, but " + warning;
  if (args.minLevelGiven && !plan.catalog.available()) return "--min-level needs the message levels, but " + warning;
  if (!args.baseline.empty() && !store::hasRunPrefix(args.baseline)) {
    plan.baseline.reset(new Baseline);
    if (!plan.baseline->read(args.baseline, args.language, error)) return error;
    plan.settings.baselineFile = args.baseline;
  }
  std::string const diffFile = args.changedLines.empty() ? args.renames : args.changedLines;
  if (!diffFile.empty()) {
    if (diffFile == "-" && args.sourcesFrom == "-")
      return "the diff and the source list cannot both be read from standard input ('-')";
    plan.diff.reset(new UnifiedDiff);
    if (!plan.diff->read(diffFile, error)) return error;
  }
  if (!args.helpUriTemplate.empty() && !checkHelpUriTemplate(args.helpUriTemplate, error))
    return "--help-uri-template: " + error;
  if (!warning.empty()) plan.settings.warnings.push_back(warning);
  return "";
}

// Opens the run store of --db into plan, checks the run's name and tag (zox store), reads the review statuses (zox
// report) and the stored run that --baseline run:... names; else the error, with its exit status in status. Done
// before loading, so that a store that cannot be used is found before any work is done.
std::string openStore(ReportPlan& plan, int& status) {
  ReportArguments const& args = plan.args;
  bool const storedBaseline = store::hasRunPrefix(args.baseline);
  if (storedBaseline && args.db.empty()) {
    return "--baseline " + args.baseline + " names a stored run: give the run store with --db";
  }
  if (args.db.empty()) return "";
  try {
    if (args.store) {
      store::checkSeriesName(args.series);
      store::checkTag(args.tag);
    }
    plan.storeTarget.store = openStoreForCommand(args.db, args.store);
    plan.storeTarget.series = args.series;
    plan.storeTarget.tag = args.tag;
    if (storedBaseline) {
      store::StoredRun const run = plan.storeTarget.store->resolve(args.baseline);
      std::string error;
      plan.baseline.reset(new Baseline);
      if (!plan.baseline->readRecords("the stored run " + std::to_string(run.id),
                                      storedRunRecords(plan.storeTarget.store, run.id), error)) {
        return error;
      }
      plan.settings.baselineFile = "run:" + std::to_string(run.id);
    }
    if (!args.store) plan.reviews = storedReviews(*plan.storeTarget.store);
  } catch (store::StoreError const& e) {
    status = storeErrorStatus(e);
    return e.what();
  }
  return "";
}

MakeFormWriter formWriter(std::string const& format) {
  if (format == "json") return makeJsonWriter;
  if (format == "sarif") return makeSarifWriter;
  if (format == "html") return makeHtmlWriter;
  if (format == "codeclimate") return makeCodeClimateWriter;
  if (format == "junit") return makeJunitWriter;
  return makeTextWriter;
}

}  // namespace

PlannedReport planReport(ReportArguments args) {
  PlannedReport planned;
  planned.status = kExitUsage;
  std::unique_ptr<ReportPlan> plan(new ReportPlan);
  planned.error = gatherSources(args);
  if (planned.error.empty()) planned.error = makeFilters(args, plan->filters);
  if (!planned.error.empty()) return planned;
  plan->zox.reset(new VELK::ZOXAPI::ZOX);
  planned.error = resolvePlaces(args, plan->inputs, plan->settings);
  if (!planned.error.empty()) return planned;
  plan->args = std::move(args);
  planned.error = loadInputs(*plan);
  if (!planned.error.empty()) return planned;
  planned.error = openStore(*plan, planned.status);
  if (!planned.error.empty()) return planned;

  ReportArguments const& a = plan->args;
  WriterSettings& settings = plan->settings;
  settings.outputDirectory = a.outputDir;
  settings.language = a.language;
  settings.showSuppressed = a.showSuppressed;
  settings.sarifAbsentResults = a.sarifAbsentResults;
  if (a.failOnLevelGiven) settings.failOnLevel = a.failOnLevel;
  for (ReportInput const& input : plan->inputs) settings.runLanguages.push_back(static_cast<int>(input.language));
  settings.helpUriTemplate = a.helpUriTemplate;
  plan->makeWriter = formWriter(a.format);
  plan->progress = a.sources.size() >= kProgressThreshold && ::isatty(STDERR_FILENO);
  planned.plan = std::move(plan);
  planned.status = kExitDone;
  return planned;
}

}  // namespace zox
