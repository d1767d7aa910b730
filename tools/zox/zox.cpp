// zox: the command-line results client of the analysers. It reads the error files that an analyser left in an
// output directory through the results interface (ZOX) and reports their diagnostics as text, JSON or SARIF, or dumps
// one error file record by record.
//
//   zox report [--output-dir DIR] [--language N] [--format text|json|sarif] [--msg-file FILE] [--show-suppressed]
//              [--fail-on-level N] [--sources-from FILE] [SOURCE...]
//   zox dump ERRORFILE...
//
// Exit status: 0 done; 1 an active diagnostic reached the --fail-on-level level; 2 a usage error (unknown option,
// bad value, missing output directory, unreadable message or source-list file, no sources); 3 some error files could
// not be loaded (the others are still reported).
#include "api/ZOX.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Dump.h"
#include "MessageCatalog.h"
#include "Report.h"
#include "ReportWriter.h"
#include "SarifWriter.h"
#include "options/C_ProductConfigs.h"

namespace {

int const kExitGate = 1;
int const kExitUsage = 2;
int const kExitLoad = 3;

// Loading at least this many error files on an interactive terminal shows a progress line.
std::size_t const kProgressThreshold = 10;

void complain(std::string const& text) { std::cerr << "zox: " << text << "\n"; }

// Reads one source path per line; blank lines and lines starting with '#' are skipped, "-" reads standard input.
bool readSourceList(std::string const& file, std::vector<std::string>& sources) {
  std::ifstream in;
  std::istream* stream = &std::cin;
  if (file != "-") {
    in.open(file);
    if (!in) return false;
    stream = &in;
  }
  std::string line;
  while (std::getline(*stream, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    sources.push_back(line.substr(start));
  }
  return !stream->bad();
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

struct ReportArguments {
  std::string outputDir;
  int language = 0;
  std::string format = "text";
  std::string msgFile;
  bool showSuppressed = false;
  int failOnLevel = -1;
  bool failOnLevelGiven = false;
  std::string sourcesFrom;
  std::vector<std::string> sources;
};

int runReport(ReportArguments args) {
  if (!args.sourcesFrom.empty() && !readSourceList(args.sourcesFrom, args.sources)) {
    complain("cannot read the source list '" + args.sourcesFrom + "'");
    return kExitUsage;
  }
  if (args.sources.empty()) {
    complain("no source files given (name them or use --sources-from FILE)");
    return kExitUsage;
  }
  for (std::string const& source : args.sources) {
    if (!hasFileName(source)) {
      complain("'" + source + "' is not a source file name: it names no file, so it has no error file");
      return kExitUsage;
    }
  }

  VELK::ZOXAPI::ZOX zox;
  if (args.outputDir.empty()) {
    try {
      args.outputDir = C_ProductConfigs::getOutputPath().getUTF8();
    } catch (std::exception const&) {
      args.outputDir = ".";
    }
  }
  if (!isDirectory(args.outputDir)) {
    complain("output directory '" + args.outputDir + "' does not exist or is not a directory");
    return kExitUsage;
  }

  zox::MessageCatalog catalog;
  std::string error;
  std::string warning;
  if (!catalog.load(args.msgFile, error, warning)) {
    complain(error);
    return kExitUsage;
  }
  if (!warning.empty()) complain("warning: " + warning);

  bool const progress = args.sources.size() >= kProgressThreshold && ::isatty(STDERR_FILENO);
  zox::Report report;
  report.load(zox, args.sources, args.outputDir, static_cast<VELK::ZOXAPI::ZOXSourceLanguage>(args.language),
              progress ? &std::cerr : nullptr);
  for (zox::LoadFailure const& failure : report.failures()) {
    complain("cannot load error file '" + failure.errorFile + "' of '" + failure.source + "': " + failure.reason);
  }

  zox::WriterSettings settings;
  settings.baseDirectory = currentDirectory();
  settings.outputDirectory = args.outputDir;
  settings.language = args.language;
  settings.showSuppressed = args.showSuppressed;
  if (args.format == "json") {
    std::cout << zox::reportToJson(report, catalog, settings).dump(2) << "\n";
  } else if (args.format == "sarif") {
    std::cout << zox::reportToSarif(report, catalog, settings).dump(2) << "\n";
  } else {
    zox::writeText(std::cout, report, catalog, settings);
  }
  std::cout.flush();
  if (!std::cout) {
    complain("cannot write the report");
    return kExitUsage;
  }

  if (!report.failures().empty()) return kExitLoad;
  if (args.failOnLevelGiven) {
    for (zox::FileReport const& file : report.files()) {
      for (VELK::ZOXAPI::ZOXDiagnostic const* d : file.diagnostics) {
        if (d && d->flags == 0 && catalog.lookup(d->messageNumber).level >= args.failOnLevel) return kExitGate;
      }
    }
  }
  return 0;
}

int runDump(std::vector<std::string> const& files) {
  VELK::ZOXAPI::ZOX zox;  // installs the option set the representations read
  int status = 0;
  bool first = true;
  for (std::string const& file : files) {
    if (!first) std::cout << "\n";
    first = false;
    std::string reason;
    if (!zox::dumpErrorFile(std::cout, file, reason)) {
      std::cout.flush();
      complain("cannot read error file '" + file + "': " + reason);
      status = kExitLoad;
    }
    if (!std::cout) break;
  }
  // A closed or full standard output loses the dump: that is a failure, as for the report.
  std::cout.flush();
  if (!std::cout) {
    complain("cannot write the dump");
    return kExitUsage;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zox: reports the diagnostics that the analysers left in their error files."};
  app.name("zox");
  app.require_subcommand(1);

  ReportArguments report;
  CLI::App* reportCommand =
      app.add_subcommand("report", "Loads the error files of the given source files and prints their diagnostics.");
  reportCommand
      ->add_option("--output-dir", report.outputDir,
                   "Directory holding the error files (default: the product's output path, else .)")
      ->type_name("DIR");
  reportCommand->add_option("--language", report.language, "Source language 0-4 of the error files (default 0)")
      ->check(CLI::Range(0, 4))
      ->type_name("N");
  reportCommand->add_option("--format", report.format, "Output format: text (default), json or sarif")
      ->check(CLI::IsMember({"text", "json", "sarif"}))
      ->type_name("FORMAT");
  reportCommand
      ->add_option("--msg-file", report.msgFile,
                   "Message file with the texts and levels (default: the product's message file)")
      ->type_name("FILE");
  reportCommand->add_flag("--show-suppressed", report.showSuppressed,
                          "Text output: also show suppressed and hidden diagnostics, marked");
  CLI::Option* failOption = reportCommand
                                ->add_option("--fail-on-level", report.failOnLevel,
                                             "Exit with status 1 when an active diagnostic's level is N or more")
                                ->type_name("N");
  reportCommand
      ->add_option("--sources-from", report.sourcesFrom,
                   "File listing source files, one per line ('-' for standard input)")
      ->type_name("FILE");
  reportCommand->add_option("sources", report.sources, "Analysed source files")->type_name("SOURCE");

  std::vector<std::string> dumpFiles;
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
  } catch (CLI::ParseError const& e) {
    complain(e.what());
    std::cerr << "Run 'zox --help' or 'zox <command> --help' for the usage.\n";
    return kExitUsage;
  }

  try {
    if (reportCommand->parsed()) {
      report.failOnLevelGiven = failOption->count() > 0;
      return runReport(report);
    }
    return runDump(dumpFiles);
  } catch (std::exception const& e) {
    complain(std::string("internal failure: ") + e.what());
    return kExitLoad;
  }
}
