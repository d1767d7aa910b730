// zox: the command-line results client of the analysers. It reads the error files that an analyser left in an
// output directory through the results interface (ZOX) and reports their diagnostics as text, JSON, SARIF, HTML,
// Code Climate JSON or JUnit XML, or dumps one error file record by record.
//
//   zox report [--output-dir DIR] [--language N] [--input N:DIR]...
//              [--format text|json|sarif|html|codeclimate|junit] [--output FILE] [--source-encoding NAME] [--msg-file
//              FILE] [--show-suppressed] [--fail-on-level N]
//              [--source-root DIR] [--sources-from FILE] [--compile-commands FILE]
//              [--baseline FILE [--new-only] [--sarif-absent-results]] [--changed-lines DIFF | --renames DIFF]
//              [--include GLOB]... [--allow-unmatched]
//              [--exclude GLOB]... [--rule LIST]... [--min-level N] [--stats] [--jobs N] [SOURCE...]
//   zox dump ERRORFILE...
//   zox --version
//
// Exit status (kExitHelp below): 0 done; 1 an active diagnostic reached the --fail-on-level level (evaluated on the
// error files that loaded, on the diagnostics the filters select, and with --new-only on the new ones); 2 a usage
// or configuration error (a damaged or foreign baseline, a malformed compilation database, an --include pattern that
// matches no path of the run, an --output that is an input included), found before anything is written; 3 some
// error files were missing or unusable and the gate was not reached; 4 the output could not be written, or an
// internal failure.
#include "api/ZOX.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "Baseline.h"
#include "CompileCommands.h"
#include "Dump.h"
#include "Filters.h"
#include "HtmlWriter.h"
#include "MessageCatalog.h"
#include "OutputSink.h"
#include "Report.h"
#include "ReportWriter.h"
#include "RunChecks.h"
#include "SarifWriter.h"
#include "Selection.h"
#include "TextSafety.h"
#include "ZoxVersion.h"
#include "input/UnifiedDiff.h"
#include "options/C_ProductConfigs.h"
#include "output/CodeClimateWriter.h"
#include "output/JunitWriter.h"
#include "output/SarifHelp.h"
#include "reader/R_ReplacingFile.h"
#include "text/U_FileInput.h"

namespace {

int const kExitGate = 1;
int const kExitUsage = 2;
int const kExitLoad = 3;
int const kExitOutput = 4;

char const* const kExitHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  an active diagnostic reached the --fail-on-level level (evaluated on the error files that loaded and the\n"
    "     diagnostics the filters select; with --new-only on the new ones)\n"
    "  2  usage or configuration error (a damaged or foreign baseline, a malformed compilation database, an\n"
    "     --include pattern that matches no source or reported file, an --output that is one of the inputs\n"
    "     included); nothing is written\n"
    "  3  some error files were missing or unusable (and the --fail-on-level gate was not reached)\n"
    "  4  the output could not be written, or an internal failure\n"
    "\n"
    "Message texts and levels come from --msg-file FILE, else from the analyser's message file in the directory\n"
    "named by ZOCPPBIN (C++), else ZOCBIN (C). Without them diagnostics are reported with unknown texts and\n"
    "levels, and --fail-on-level is refused.";

// Loading at least this many error files on an interactive terminal shows a progress line.
std::size_t const kProgressThreshold = 10;

void complain(std::string const& text) { std::cerr << "zox: " << zox::singleLine(text) << "\n"; }

// Bounds of a source list: its size (a million sources of 256-byte paths), the length of one line (far beyond any
// path the system accepts) and the number of sources (so that endless short lines cannot fill the memory).
std::size_t const kMaxSourceListBytes = std::size_t(256) << 20;
std::size_t const kMaxSourceLineBytes = std::size_t(64) << 10;
std::size_t const kMaxSources = std::size_t(1) << 22;

// Reads one source path per line; blank lines and lines starting with '#' are skipped, "-" reads standard input.
// A named list must be a regular file (a FIFO or a device is refused before it is opened); any list, standard input
// included, is read within the bounds above. On failure, reason says why.
bool readSourceList(std::string const& file, std::vector<std::string>& sources, std::string& reason) {
  std::filebuf named;
  std::istream in(&named);
  std::istream* stream = &std::cin;
  if (file != "-") {
    U_FileInputStatus const status = U_openRegularFile(U_String(file), kMaxSourceListBytes, named);
    if (status != U_FileInputStatus::kOpened) {
      reason = U_describeFileInputStatus(status);
      if (status == U_FileInputStatus::kTooLarge)
        reason += " (more than " + std::to_string(kMaxSourceListBytes >> 20) + " MiB)";
      return false;
    }
    stream = &in;
  }
  // Read in blocks rather than by line, so that endless input without line ends stops at the limit too.
  std::size_t total = 0;
  std::string line;
  auto const takeLine = [&sources](std::string& text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t const start = text.find_first_not_of(" \t");
    if (start != std::string::npos && text[start] != '#') sources.push_back(text.substr(start));
    text.clear();
  };
  char block[65536];
  while (*stream) {
    stream->read(block, sizeof block);
    std::size_t const got = static_cast<std::size_t>(stream->gcount());
    total += got;
    if (total > kMaxSourceListBytes) {
      reason = "more than " + std::to_string(kMaxSourceListBytes >> 20) + " MiB";
      return false;
    }
    char const* at = block;
    char const* const end = block + got;
    while (at < end) {
      char const* newline = static_cast<char const*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      line.append(at, newline ? newline : end);
      if (line.size() > kMaxSourceLineBytes) {
        reason = "a line is longer than " + std::to_string(kMaxSourceLineBytes >> 10) + " KiB";
        return false;
      }
      if (!newline) break;
      takeLine(line);
      if (sources.size() > kMaxSources) {
        reason = "more than " + std::to_string(kMaxSources) + " sources";
        return false;
      }
      at = newline + 1;
    }
  }
  if (!line.empty()) takeLine(line);
  if (stream->bad()) {
    reason = "read error";
    return false;
  }
  return true;
}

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

// Threads of a report by default: one. A second thread (--jobs 2) pays for itself only where formatting is most of
// the work (JSON, SARIF) and the second processor is as fast as the first: handing records over loses the cache
// locality of formatting each file right after querying it.
constexpr int kDefaultJobs = 1;

struct ReportArguments {
  std::string outputDir;
  int language = 0;
  std::vector<std::string> inputs;  // "N:DIR"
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
};

// The file named by --output. A regular file (or a new one) is written through R_ReplacingFile, which puts it in its
// place only once the whole report is written, so a run that fails leaves the previous report exactly as it was and
// never a partial one. Anything else (a FIFO, a terminal, /dev/stdout) is written directly.
class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(ReportFile const&) = delete;
  ReportFile& operator=(ReportFile const&) = delete;
  ~ReportFile() {
    if (m_fd >= 0) ::close(m_fd);
  }

  // Opens path; false with errno set when it cannot be created.
  bool open(std::string const& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      return m_fd >= 0;
    }
    m_replacing = R_ReplacingFile::open(path);
    return m_replacing != nullptr;
  }

  // The sink that writes to the file.
  std::unique_ptr<zox::OutputSink> sink() const {
    return m_replacing ? std::make_unique<zox::OutputSink>(m_replacing.get()) : std::make_unique<zox::OutputSink>(m_fd);
  }

  // Puts a complete report in the target's place; true when there is nothing to replace.
  bool commit() { return !m_replacing || m_replacing->commit(); }

 private:
  int m_fd = -1;
  std::unique_ptr<R_ReplacingFile> m_replacing;
};

// The inputs of --input N:DIR options: each a language 0 to 4 and an output directory, each language once. False
// with the reason in error.
bool parseInputs(std::vector<std::string> const& given, std::vector<zox::ReportInput>& inputs, std::string& error) {
  for (std::string const& item : given) {
    std::size_t const colon = item.find(':');
    if (colon == std::string::npos || colon + 1 == item.size()) {
      error = "--input '" + item + "': give it as N:DIR (a language 0 to 4 and the directory of its error files)";
      return false;
    }
    std::string const number = item.substr(0, colon);
    if (number.size() != 1 || number[0] < '0' || number[0] > '4') {
      error = "--input '" + item + "': the language is a number from 0 to 4";
      return false;
    }
    int const language = number[0] - '0';
    for (zox::ReportInput const& input : inputs) {
      if (static_cast<int>(input.language) == language) {
        error = "language " + number + " is given to two --input options ('" + input.outputDir + "' and '" +
                item.substr(colon + 1) + "'); one directory per language";
        return false;
      }
    }
    inputs.push_back({item.substr(colon + 1), static_cast<VELK::ZOXAPI::ZOXSourceLanguage>(language)});
  }
  return true;
}

// The checks that need the loaded results (RunChecks.h): 0 when the run may write its report, else the exit status
// after saying why. With --allow-unmatched an --include pattern that matches nothing is a warning instead.
int checkLoadedRun(ReportArguments const& args, zox::MessageCatalog const& catalog, zox::Report const& report,
                   zox::WriterSettings& settings) {
  if (!args.output.empty()) {
    zox::RunInputs inputs;
    inputs.sourcesFrom = args.sourcesFrom;
    inputs.compileCommands = args.compileCommands;
    inputs.messageFile = catalog.fileName();
    inputs.baseline = args.baseline;
    inputs.diff = args.changedLines.empty() ? args.renames : args.changedLines;
    inputs.outputDir = args.outputDir;
    inputs.sources = &args.sources;
    inputs.reportedFiles = &report.files();
    std::string const input = zox::inputSameAsOutput(args.output, inputs);
    if (!input.empty()) {
      complain("--output '" + args.output + "' is " + input +
               ", an input of this run: the report would replace it, so nothing is written");
      return kExitUsage;
    }
  }
  int status = 0;
  for (std::string const& pattern :
       zox::unmatchedIncludes(args.includes, args.sources, report.files(), settings.sourceRoot)) {
    std::string const text = "--include '" + pattern + "' matches none of the source or reported file paths " +
                             "(as shown, relative to the source root '" + settings.sourceRoot.path() + "')";
    if (args.allowUnmatched) {
      complain("warning: " + text);
      settings.warnings.push_back(text);
    } else {
      complain(text + "; correct it, or give --allow-unmatched to report without it");
      status = kExitUsage;
    }
  }
  return status;
}

int runReport(ReportArguments args) {
  std::string reason;
  if (!args.sourcesFrom.empty() && !readSourceList(args.sourcesFrom, args.sources, reason)) {
    complain("cannot read the source list '" + args.sourcesFrom + "': " + reason);
    return kExitUsage;
  }
  if (!args.compileCommands.empty()) {
    std::string error;
    if (!zox::readCompileCommands(args.compileCommands, args.sources, error)) {
      complain(error);
      return kExitUsage;
    }
  }
  if (args.sources.empty()) {
    complain("no source files given (name them or use --sources-from FILE or --compile-commands FILE)");
    return kExitUsage;
  }
  for (std::string const& source : args.sources) {
    if (!hasFileName(source)) {
      complain("'" + source + "' is not a source file name: it names no file, so it has no error file");
      return kExitUsage;
    }
  }
  if (args.newOnly && args.baseline.empty()) {
    complain("--new-only needs --baseline FILE (new is relative to a baseline)");
    return kExitUsage;
  }
  zox::Filters filters;
  filters.includes = args.includes;
  filters.excludes = args.excludes;
  for (std::string const& list : args.rules) {
    std::string error;
    if (!filters.rules.parse(list, error)) {
      complain("--rule: " + error);
      return kExitUsage;
    }
  }
  if (args.minLevelGiven) filters.minLevel = args.minLevel;

  VELK::ZOXAPI::ZOX zox;
  if (args.outputDir.empty()) {
    try {
      args.outputDir = C_ProductConfigs::getOutputPath().getUTF8();
    } catch (std::exception const&) {
      args.outputDir = ".";
    }
  }
  std::vector<zox::ReportInput> inputs;
  if (args.inputs.empty()) {
    inputs.push_back({args.outputDir, static_cast<VELK::ZOXAPI::ZOXSourceLanguage>(args.language)});
  } else {
    std::string error;
    if (!parseInputs(args.inputs, inputs, error)) {
      complain(error);
      return kExitUsage;
    }
    args.language = static_cast<int>(inputs.front().language);
    args.outputDir = inputs.front().outputDir;
  }
  for (zox::ReportInput const& input : inputs) {
    if (!isDirectory(input.outputDir)) {
      complain("output directory '" + input.outputDir + "' does not exist or is not a directory");
      return kExitUsage;
    }
  }
  if (!args.helpUriTemplate.empty()) {
    std::string error;
    if (!zox::checkHelpUriTemplate(args.helpUriTemplate, error)) {
      complain("--help-uri-template: " + error);
      return kExitUsage;
    }
  }
  zox::WriterSettings settings;
  std::string const namedRoot = args.sourceRoot.empty() ? currentDirectory() : args.sourceRoot;
  std::string const sourceRoot = resolveDirectory(namedRoot);
  if (sourceRoot.empty()) {
    complain("source root '" + args.sourceRoot + "' does not exist or is not a directory");
    return kExitUsage;
  }

  if (!zox::knownSourceEncoding(args.sourceEncoding)) {
    complain("unknown source encoding '" + args.sourceEncoding + "'");
    return kExitUsage;
  }
  // The root as named too (made absolute), so that paths recorded under that spelling are shown relative to it.
  settings.sourceRoot =
      zox::SourceRoot(sourceRoot, namedRoot.front() == '/' ? namedRoot : currentDirectory() + "/" + namedRoot,
                      zox::sourceCodec(args.sourceEncoding));

  zox::MessageCatalog catalog;
  std::string error;
  std::string warning;
  if (!catalog.load(args.msgFile, error, warning)) {
    complain(error);
    return kExitUsage;
  }
  if (args.failOnLevelGiven && !catalog.available()) {
    complain("--fail-on-level needs the message levels, but " + warning);
    return kExitUsage;
  }
  if (args.minLevelGiven && !catalog.available()) {
    complain("--min-level needs the message levels, but " + warning);
    return kExitUsage;
  }
  zox::Baseline baseline;
  if (!args.baseline.empty()) {
    std::string error;
    if (!baseline.read(args.baseline, args.language, error)) {
      complain(error);
      return kExitUsage;
    }
    settings.baselineFile = args.baseline;
  }
  zox::UnifiedDiff diff;
  std::string const diffFile = args.changedLines.empty() ? args.renames : args.changedLines;
  if (!diffFile.empty()) {
    if (diffFile == "-" && args.sourcesFrom == "-") {
      complain("the diff and the source list cannot both be read from standard input ('-')");
      return kExitUsage;
    }
    std::string error;
    if (!diff.read(diffFile, error)) {
      complain(error);
      return kExitUsage;
    }
  }
  if (!warning.empty()) {
    complain("warning: " + warning);
    settings.warnings.push_back(warning);
  }

  bool const progress = args.sources.size() >= kProgressThreshold && ::isatty(STDERR_FILENO);
  zox::Selection selection(catalog, settings.sourceRoot, args.language, filters,
                           args.baseline.empty() ? nullptr : &baseline, args.newOnly, args.stats);
  selection.setChanges(diffFile.empty() ? nullptr : &diff, !args.changedLines.empty());
  settings.selection = &selection;
  zox::Report report(zox);
  report.setJobs(args.jobs);
  report.setFingerprinter([&selection](zox::FileReport& file) { selection.fingerprint(file); });
  report.setPreparer([&selection](zox::FileReport& file) { selection.prepare(file); });
  report.load(args.sources, inputs, progress ? &std::cerr : nullptr);
  for (zox::ReportInput const& input : inputs) {
    args.outputDir = input.outputDir;
    if (int const status = checkLoadedRun(args, catalog, report, settings)) return status;
  }
  args.outputDir = inputs.front().outputDir;
  for (zox::NameClash const& clash : report.clashes()) {
    std::string const text = "sources '" + clash.loadedFor + "' and '" + clash.source + "' share the error file '" +
                             clash.errorFile + "' (it is loaded once, as the error file of '" + clash.loadedFor + "')";
    complain("warning: " + text);
    settings.warnings.push_back(text);
  }
  for (zox::LoadFailure const& failure : report.failures()) {
    complain("cannot load error file '" + failure.errorFile + "' of '" + failure.source + "': " + failure.reason +
             (failure.detail.empty() ? "" : " (" + failure.detail + ")"));
  }

  settings.outputDirectory = args.outputDir;
  settings.language = args.language;
  settings.showSuppressed = args.showSuppressed;
  settings.sarifAbsentResults = args.sarifAbsentResults;
  if (args.failOnLevelGiven) settings.failOnLevel = args.failOnLevel;
  for (zox::ReportInput const& input : inputs) settings.runLanguages.push_back(static_cast<int>(input.language));
  settings.helpUriTemplate = args.helpUriTemplate;
  ReportFile reportFile;
  if (!args.output.empty() && !reportFile.open(args.output)) {
    complain("cannot write the report: cannot create '" + args.output + "': " + std::strerror(errno));
    return kExitOutput;
  }
  std::unique_ptr<zox::OutputSink> const sink =
      args.output.empty() ? std::make_unique<zox::OutputSink>(STDOUT_FILENO) : reportFile.sink();
  zox::OutputSink& out = *sink;
  std::unique_ptr<zox::FormWriter> writer;
  if (args.format == "json") {
    writer = zox::makeJsonWriter(out, catalog, settings);
  } else if (args.format == "sarif") {
    writer = zox::makeSarifWriter(out, catalog, settings);
  } else if (args.format == "html") {
    writer = zox::makeHtmlWriter(out, catalog, settings);
  } else if (args.format == "codeclimate") {
    writer = zox::makeCodeClimateWriter(out, catalog, settings);
  } else if (args.format == "junit") {
    writer = zox::makeJunitWriter(out, catalog, settings);
  } else {
    writer = zox::makeTextWriter(out, catalog, settings);
  }
  selection.setFingerprintsShown(writer->showsFingerprints());
  // With two threads the visit below runs on a worker: it touches the writer, the sink, the catalog, the selection
  // and gateReached, none of which this thread uses again until forEachFile() has returned.
  bool gateReached = false;
  writer->begin(report);
  report.forEachFile([&](zox::FileReport const& file) {
    writer->file(file);
    if (args.failOnLevelGiven && !gateReached) {
      for (VELK::ZOXAPI::ZOXDiagnostic const* d : file.diagnostics) {
        if (d->flags == 0 && catalog.lookup(*d).level >= args.failOnLevel) gateReached = true;
      }
    }
    return out.ok();
  });
  selection.finish();
  writer->end(report);
  out.flush();
  if (!out.ok()) {
    complain("cannot write the report: " + out.error());
    return kExitOutput;
  }
  if (!selection.error().empty()) {
    complain("the absent diagnostics are incomplete: " + selection.error());
    return kExitOutput;
  }
  if (!reportFile.commit()) {
    complain("cannot write the report: cannot replace '" + args.output + "': " + std::strerror(errno));
    return kExitOutput;
  }
  for (std::string const& failure : report.queryFailures()) complain("internal failure: " + zox::singleLine(failure));
  if (!report.queryFailures().empty()) return kExitOutput;

  if (gateReached) return kExitGate;
  if (!report.failures().empty()) return kExitLoad;
  return 0;
}

// The dump's output stream on an OutputSink, which notes a failed write (a closed or full standard output).
class SinkBuffer : public std::streambuf {
 public:
  explicit SinkBuffer(zox::OutputSink& sink) : m_sink(sink) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) m_sink.Put(traits_type::to_char_type(c));
    return m_sink.ok() ? traits_type::not_eof(c) : traits_type::eof();
  }
  std::streamsize xsputn(char const* bytes, std::streamsize n) override {
    m_sink.write(bytes, static_cast<std::size_t>(n));
    return m_sink.ok() ? n : 0;
  }
  int sync() override {
    m_sink.flush();
    return m_sink.ok() ? 0 : -1;
  }

 private:
  zox::OutputSink& m_sink;
};

int runDump(std::vector<std::string> const& files) {
  VELK::ZOXAPI::ZOX zox;  // installs the option set the representations read
  zox::OutputSink sink(STDOUT_FILENO);
  SinkBuffer buffer(sink);
  std::ostream out(&buffer);
  int status = 0;
  bool first = true;
  for (std::string const& file : files) {
    if (!first) out << "\n";
    first = false;
    std::string reason;
    if (!zox::dumpErrorFile(out, file, reason)) {
      out.flush();
      complain("cannot read error file '" + file + "': " + reason);
      status = kExitLoad;
    }
    if (!sink.ok()) break;
  }
  // A lost dump is a failure, as for the report.
  out.flush();
  if (!sink.ok()) {
    complain("cannot write the dump: " + sink.error());
    return kExitOutput;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zox: reports the diagnostics that the analysers left in their error files."};
  app.name("zox");
  app.require_subcommand(0, 1);
  app.footer(kExitHelp);
  app.set_version_flag("--version", std::string("zox ") + ZOX_VERSION);

  ReportArguments report;
  CLI::App* reportCommand =
      app.add_subcommand("report", "Loads the error files of the given source files and prints their diagnostics.");
  CLI::Option* outputDirOption =
      reportCommand
          ->add_option("--output-dir", report.outputDir,
                       "Directory holding the error files (default: the product's output path, else .)")
          ->type_name("DIR");
  CLI::Option* languageOption =
      reportCommand->add_option("--language", report.language, "Source language 0-4 of the error files (default 0)")
          ->check(CLI::Range(0, 4))
          ->type_name("N");
  reportCommand
      ->add_option("--input", report.inputs,
                   "Error files of language N (0-4) in DIR; repeatable, one per language: the C and C++ analysers' "
                   "results make one report, one gate and one SARIF run per language. Not with --output-dir or "
                   "--language")
      ->allow_extra_args(false)
      ->excludes(languageOption)
      ->excludes(outputDirOption)
      ->type_name("N:DIR");
  reportCommand
      ->add_option("--format", report.format,
                   "Output format: text (default), json, sarif, html, codeclimate (GitLab code quality) or junit")
      ->check(CLI::IsMember({"text", "json", "sarif", "html", "codeclimate", "junit"}))
      ->type_name("FORMAT");
  reportCommand
      ->add_option("--output", report.output,
                   "Write the report to FILE instead of standard output; FILE must not be one of the inputs "
                   "(error files, message file, baseline, source list, compilation database, sources)")
      ->type_name("FILE");
  reportCommand
      ->add_option("--source-encoding", report.sourceEncoding,
                   "HTML output: the encoding of the source files, e.g. ISO-8859-1 or windows-1252 (default: UTF-8)")
      ->type_name("NAME");
  reportCommand
      ->add_option("--msg-file", report.msgFile,
                   "Message file with the texts and levels (default: the analyser's message file in $ZOCPPBIN, "
                   "else $ZOCBIN)")
      ->type_name("FILE");
  reportCommand->add_flag("--show-suppressed", report.showSuppressed,
                          "Text and HTML output: also show suppressed and hidden diagnostics, marked (dimmed in HTML)");
  CLI::Option* failOption = reportCommand
                                ->add_option("--fail-on-level", report.failOnLevel,
                                             "Exit with status 1 when an active diagnostic's level is N or more")
                                ->type_name("N");
  reportCommand
      ->add_option("--source-root", report.sourceRoot,
                   "Paths below DIR are shown relative to it, and fingerprints use them (default: the current "
                   "directory)")
      ->type_name("DIR");
  reportCommand
      ->add_option("--sources-from", report.sourcesFrom,
                   "File listing source files, one per line ('-' for standard input)")
      ->type_name("FILE");
  reportCommand
      ->add_option("--compile-commands", report.compileCommands,
                   "Take the source files from a compilation database (compile_commands.json)")
      ->type_name("FILE");
  reportCommand
      ->add_option("--baseline", report.baseline,
                   "Compare with an earlier JSON or SARIF report of zox: each diagnostic is new or unchanged, and "
                   "those of FILE not found now are absent")
      ->type_name("FILE");
  reportCommand
      ->add_option("--help-uri-template", report.helpUriTemplate,
                   "SARIF: each rule's helpUri, an absolute URI in which {id}, {number} and {language} are replaced "
                   "(default: a web address in the message's second text)")
      ->type_name("URI");
  reportCommand->add_flag("--new-only", report.newOnly,
                          "With --baseline: report only new diagnostics; --fail-on-level then counts only them");
  reportCommand->add_flag(
      "--sarif-absent-results", report.sarifAbsentResults,
      "With --baseline and SARIF output: also list the absent diagnostics as results (baselineState "
      "absent); by default only their count is given");
  CLI::Option* changedLinesOption =
      reportCommand
          ->add_option("--changed-lines", report.changedLines,
                       "Report, count and gate only diagnostics on lines a unified diff (git diff -U0 BASE; '-' for "
                       "standard input) adds or changes; its renames map old paths to new in a --baseline comparison")
          ->type_name("DIFF");
  reportCommand
      ->add_option("--renames", report.renames,
                   "Apply only the renames of a unified diff to a --baseline comparison (every line is reported)")
      ->excludes(changedLinesOption)
      ->type_name("DIFF");
  reportCommand
      ->add_option("--include", report.includes,
                   "Report only files whose path (relative to the source root) matches GLOB; repeatable; * ? **. "
                   "A GLOB that matches no source or reported file is a usage error")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  reportCommand->add_flag("--allow-unmatched", report.allowUnmatched,
                          "An --include GLOB that matches no source or reported file is a warning, not an error");
  reportCommand
      ->add_option("--exclude", report.excludes,
                   "Leave out files whose path (relative to the source root) matches GLOB; repeatable")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  reportCommand
      ->add_option("--rule", report.rules,
                   "Report only these message numbers and ranges FIRST-LAST (FIRST <= LAST), e.g. 2012,3000-3999")
      ->allow_extra_args(false)
      ->type_name("LIST");
  CLI::Option* minLevelOption =
      reportCommand->add_option("--min-level", report.minLevel, "Report only diagnostics of level N or more")
          ->type_name("N");
  reportCommand->add_flag("--stats", report.stats,
                          "Add statistics: per rule, per level, the 20 files with the most diagnostics, per state");
  reportCommand
      ->add_option("--jobs", report.jobs,
                   "Threads: 1 does all on one; 2 or more query the results on one thread while another writes them "
                   "(default 1; the output is the same)")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  reportCommand->add_option("sources", report.sources, "Analysed source files")->type_name("SOURCE");

  std::vector<std::string> dumpFiles;
  reportCommand->footer(kExitHelp);
  CLI::App* dumpCommand = app.add_subcommand("dump", "Prints every record of error files in readable form.");
  dumpCommand->add_option("errorfiles", dumpFiles, "Error files")->required()->type_name("ERRORFILE");

  if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "report" && std::string(argv[1]) != "dump") {
    complain(std::string("unknown subcommand '") + argv[1] + "' (the subcommands are report and dump)");
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (CLI::CallForHelp const& e) {
    return app.exit(e);
  } catch (CLI::CallForAllHelp const& e) {
    return app.exit(e);
  } catch (CLI::CallForVersion const& e) {
    return app.exit(e);
  } catch (CLI::ParseError const& e) {
    complain(e.what());
    std::cerr << "Run 'zox --help' or 'zox <command> --help' for the usage.\n";
    return kExitUsage;
  }

  if (!reportCommand->parsed() && !dumpCommand->parsed()) {
    complain("a subcommand is required (report or dump)");
    std::cerr << "Run 'zox --help' for the usage.\n";
    return kExitUsage;
  }
  try {
    if (reportCommand->parsed()) {
      report.failOnLevelGiven = failOption->count() > 0;
      report.minLevelGiven = minLevelOption->count() > 0;
      return runReport(report);
    }
    return runDump(dumpFiles);
  } catch (std::exception const& e) {
    complain(std::string("internal failure: ") + e.what());
    return kExitOutput;
  }
}
