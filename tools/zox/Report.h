// Report: the diagnostics of a set of analysed source files, loaded through the results interface (ZOX) and kept as
// client records for the output writers.
//
// load() adds every source file's error file from the output directory (one that cannot be used is recorded as a
// failure and the others are still loaded), aggregates, and takes the diagnostics of every file that has any
// (headers included) in path order; within a file the records are ordered by line, column and message number. The
// report owns the records and deletes them with itself.
#ifndef VELK_TOOLS_ZOX_REPORT_H
#define VELK_TOOLS_ZOX_REPORT_H

#include <iosfwd>
#include <string>
#include <vector>

#include "api/ZOX.h"

namespace zox {

struct FileReport {
  std::string path;  // the file name as the results interface gives it (absolute as the analyser wrote it)
  std::vector<VELK::ZOXAPI::ZOXDiagnostic*> diagnostics;  // owned by the Report
  int syntaxErrors = 0;  // hard errors kept for the translation unit whose main file this is
};

// A source file whose error file could not be used.
struct LoadFailure {
  std::string source;
  std::string errorFile;
  std::string reason;
};

// Counts over the top-level diagnostics. Every diagnostic is counted in exactly one of active, suppressedByComment,
// suppressedByBaseline and hidden (checked in that order).
struct Summary {
  int sources = 0;  // source files given
  int loaded = 0;   // of which the error file was loaded
  int files = 0;    // files with diagnostics (headers included)
  int diagnostics = 0;
  int active = 0;
  int suppressedByComment = 0;
  int suppressedByBaseline = 0;
  int hidden = 0;  // pragma-hidden or hidden in a macro expansion, not suppressed
  int syntaxErrors = 0;
};

class Report {
 public:
  Report() = default;
  ~Report();
  Report(Report const&) = delete;
  Report& operator=(Report const&) = delete;

  // Loads the error files of sources from outputDir with the given source language through zox. When progress is
  // not null, a progress line is kept up to date on it (carriage return, no line feed; cleared at the end).
  void load(VELK::ZOXAPI::ZOX& zox, std::vector<std::string> const& sources, std::string const& outputDir,
            VELK::ZOXAPI::ZOXSourceLanguage language, std::ostream* progress);

  std::vector<FileReport> const& files() const { return m_files; }
  std::vector<LoadFailure> const& failures() const { return m_failures; }
  Summary const& summary() const { return m_summary; }

 private:
  std::vector<FileReport> m_files;
  std::vector<LoadFailure> m_failures;
  Summary m_summary;
};

// Why an error file cannot be used, judged from the file system: "missing", "not readable", or "damaged or of an
// unknown version" when it exists and is readable.
std::string describeUnusableErrorFile(std::string const& errorFile);

// The error file that belongs to a source file in an output directory (the library's naming rule).
std::string errorFileFor(std::string const& outputDir, std::string const& source);

}  // namespace zox

#endif
