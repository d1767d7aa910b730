// Report: the diagnostics of a set of analysed source files, loaded through the results interface (ZOX) and handed
// to the output writers file by file as client records.
//
// load() adds every source file's error file from the output directory (one that cannot be used is recorded as a
// failure and the others are still loaded) and aggregates. Two source files whose error files have the same name
// (the naming rule keeps only the base name) share one error file: it is loaded once, for the first of them, and
// the pair is recorded as a name clash; the same source named twice is loaded once without a clash. forEachFile()
// then takes the diagnostics of every file that has any (headers included) in path order, one file at a time:
// within a file the records are ordered by line, column and message number, and they are deleted when the visitor
// returns, so only one file's records are held at once. A preparer, when set, sees each file's records first and may
// leave some out (filters; Selection.h also makes what the writers read of the file); the summary counts what it
// kept, and a file it left without records is not visited. A file whose records cannot be retrieved (the results
// interface raises an internal failure) is left out and its failure kept in queryFailures(). The summary is
// complete after forEachFile().
//
// Threads: with setJobs(2) or more, load() has a thread ask the kernel to read the next error files ahead (system
// calls only), and forEachFile() splits the work in two. The calling thread stays the only one that
// calls the results interface (it asks for file i+1's records and counts, sorts them and has the fingerprinter fill
// in their fingerprints), while one worker thread prepares, counts and visits file i: pure client code on records
// the caller owns, which any thread may read. Visited files go back to the calling thread, which deletes their
// records, so that memory is freed by the thread that allocated it. The
// preparer and the visitor run on the worker, one file at a time and in path order, so what they see and the order
// they see it in is the same as with one thread; whatever they touch must not be used by the calling thread until
// forEachFile() returns (the worker is joined before it returns). At most a few files' records wait between the two
// (kMaxQueuedFiles, kMaxQueuedRecords), so the memory held stays close to that of one thread. An exception thrown by
// the preparer or the visitor stops both threads and is thrown again from forEachFile(), as with one thread; one
// of the fingerprinter is thrown once the worker has visited the files before it.
#ifndef VELK_TOOLS_ZOX_MODEL_REPORT_H
#define VELK_TOOLS_ZOX_MODEL_REPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "api/ZOX.h"
#include "model/ReportedFile.h"

namespace zox {

// One file's records as the results interface gave them, handed from loading to the preparer and the visitor.
struct FileReport {
  std::string path;  // the file name as the results interface gives it (absolute as the analyser wrote it)
  std::vector<VELK::ZOXAPI::ZOXDiagnostic*> diagnostics;  // owned by the Report, valid during the visit only
  int syntaxErrors = 0;  // hard errors kept for the translation unit whose main file this is
  // The fingerprints of diagnostics, in their order, as the fingerprinter filled them in; empty when there is none.
  // A preparer that leaves records out of diagnostics leaves their fingerprints out too.
  std::vector<Fingerprint> fingerprints;
};

// A source file whose error file could not be used.
struct LoadFailure {
  std::string source;
  std::string errorFile;
  std::string reason;  // describeLoadFailure's reason
  std::string detail;  // describeLoadFailure's detail
  int language = 0;    // of the input the source was loaded with
};

// Where error files are: an output directory, and the source language they are loaded with.
struct ReportInput {
  std::string outputDir;
  VELK::ZOXAPI::ZOXSourceLanguage language = VELK::ZOXAPI::ZOX_LANGUAGE_0;
};

// A source file whose error file is the one of an earlier source file (loaded once, for that one).
struct NameClash {
  std::string errorFile;
  std::string loadedFor;  // the source the error file was loaded for
  std::string source;     // the source that maps to the same error file
};

// Counts over the top-level diagnostics. Every diagnostic is counted in exactly one of active, suppressedByComment,
// suppressedByBaseline, hidden and suppressedByReview (checked in that order; only an active one can be suppressed
// by review).
struct Summary {
  int sources = 0;  // source files given
  int loaded = 0;   // of which the error file was loaded
  int files = 0;    // files with diagnostics (headers included)
  int diagnostics = 0;
  int active = 0;
  int suppressedByComment = 0;
  int suppressedByBaseline = 0;
  int hidden = 0;  // pragma-hidden or hidden in a macro expansion, not suppressed
  int suppressedByReview = 0;  // active in their error files, but suppressed by review (kSuppressedByReview)
  int syntaxErrors = 0;
};

class Report {
 public:
  explicit Report(VELK::ZOXAPI::ZOX& zox) : m_zox(zox) {}
  Report(Report const&) = delete;
  Report& operator=(Report const&) = delete;

  // Loads the error files of sources from outputDir with the given source language. When progress is not null, a
  // progress line is kept up to date on it (carriage return, no line feed; cleared at the end).
  void load(std::vector<std::string> const& sources, std::string const& outputDir,
            VELK::ZOXAPI::ZOXSourceLanguage language, std::ostream* progress);
  // The same with several inputs (the C and the C++ analyser's output directories, say): each source is loaded
  // from the first input whose directory holds its error file, with that input's language; a source whose error
  // file none holds is reported missing from the first.
  void load(std::vector<std::string> const& sources, std::vector<ReportInput> const& inputs, std::ostream* progress);

  // Sets the step that prepares each file's records before they are counted and visited (see above).
  void setPreparer(std::function<void(FileReport&)> preparer) { m_prepare = std::move(preparer); }
  // Sets the step that fills in FileReport::fingerprints of each file with records, before the preparer sees it.
  // With two threads it runs on the calling thread, beside the preparer and the visitor of earlier files, so it
  // may read only the file and what stays unchanged during forEachFile().
  void setFingerprinter(std::function<void(FileReport&)> fingerprinter) { m_fingerprint = std::move(fingerprinter); }

  // The number of threads load() and forEachFile() use: 1 (the default) does everything on the calling thread, 2 or
  // more adds the read-ahead to load() and moves the preparer and the visitor to one worker thread (see above).
  void setJobs(int jobs) { m_jobs = jobs; }

  // Calls visit for every file with diagnostics, in path order (see above); stops early when visit returns false.
  void forEachFile(std::function<bool(FileReport const&)> const& visit);

  // Bounds of what waits between the thread that queries and the worker: this many files, and beyond the first file
  // this many top-level records.
  static constexpr std::size_t kMaxQueuedFiles = 8;
  static constexpr std::size_t kMaxQueuedRecords = 2048;

  std::vector<LoadFailure> const& failures() const { return m_failures; }
  std::vector<NameClash> const& clashes() const { return m_clashes; }
  std::vector<std::string> const& queryFailures() const { return m_queryFailures; }
  // The files the results hold records for after load(), as the results interface names them, sorted.
  std::vector<std::string> const& files() const { return m_paths; }
  Summary const& summary() const { return m_summary; }

 private:
  struct QueriedFile;

  // Asks the results interface for path's records and syntax errors (calling thread only), sorts the records and
  // has the fingerprinter fill in their fingerprints.
  void query(std::string const& path, QueriedFile& into);
  // Prepares, counts and visits a queried file (no call of the results interface); false to stop.
  bool deliver(QueriedFile& file, std::function<bool(FileReport const&)> const& visit);
  void forEachFileOnOneThread(std::function<bool(FileReport const&)> const& visit);
  void forEachFileOnTwoThreads(std::function<bool(FileReport const&)> const& visit);

  VELK::ZOXAPI::ZOX& m_zox;
  int m_jobs = 1;
  std::function<void(FileReport&)> m_prepare;
  std::function<void(FileReport&)> m_fingerprint;
  std::vector<std::string> m_paths;
  std::vector<LoadFailure> m_failures;
  std::vector<NameClash> m_clashes;
  std::vector<std::string> m_queryFailures;
  Summary m_summary;
};

// Why an error file cannot be used, from the cause the library reports: "missing", "not readable", "not a regular
// file", "too large", "damaged or of an unknown version", or "unreachable: " and why when its path cannot be
// followed (a symbolic link loop, a name too long); for an internal failure, the text of the exception the results
// interface threw. detail, when not null, receives what the library says beyond that: the damage or the version
// found, or the internal failure's cause; empty for the other kinds.
std::string describeLoadFailure(VELK::ZOXAPI::ZOXLoadFailure const& failure, std::string* detail = nullptr);

// The error file that ZOX::add() reads for a source file in an output directory (both named in the system's
// encoding), in UTF-8.
std::string errorFileFor(std::string const& outputDir, std::string const& source);

}  // namespace zox

#endif
