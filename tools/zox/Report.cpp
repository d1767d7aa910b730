// Loading a report through the results interface (see Report.h).
#include "Report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <ostream>

#include "message/M_IOFormat.h"
#include "text/QL_String.h"

using VELK::ZOXAPI::ZOXDiagnostic;

namespace zox {

// Both names are converted from the system's encoding before M_formErrFilename forms the error
// file name, which is returned as UTF-8.
std::string errorFileFor(std::string const& outputDir, std::string const& source) {
  return M_formErrFilename(QL_String::createSystem(U_String(outputDir)), QL_String::createSystem(U_String(source)))
      .getUTF8();
}

// Classifies by what stat and access show: a missing path component is "missing", other stat
// errors are "unreachable" with their reason, a directory counts as not readable before the
// regular-file test, and a readable regular file is taken as damaged.
std::string describeUnusableErrorFile(std::string const& errorFile) {
  struct stat st;
  if (::stat(errorFile.c_str(), &st) != 0) {
    int const error = errno;
    if (error == ENOENT || error == ENOTDIR) return "missing";
    if (error == ELOOP) return "unreachable: a symbolic link loop (too many levels of symbolic links)";
    if (error == ENAMETOOLONG) return "unreachable: the name is too long";
    return std::string("unreachable: ") + std::strerror(error);
  }
  if (S_ISDIR(st.st_mode) || ::access(errorFile.c_str(), R_OK) != 0) return "not readable";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return "damaged or of an unknown version";
}

char const* baselineStateName(BaselineState state) {
  switch (state) {
    case BaselineState::kNew:
      return "new";
    case BaselineState::kUnchanged:
      return "unchanged";
    case BaselineState::kAbsent:
      return "absent";
    case BaselineState::kNone:
      break;
  }
  // kNone, and any value outside the enumerators, gives the empty string.
  return "";
}

void Report::load(std::vector<std::string> const& sources, std::string const& outputDir,
                  VELK::ZOXAPI::ZOXSourceLanguage language, std::ostream* progress) {
  m_summary = Summary();
  m_summary.sources = static_cast<int>(sources.size());
  std::map<std::string, std::string> sourceOfErrorFile;
  std::size_t done = 0;
  // The progress line is rewritten about 200 times over the whole load, and for the last file.
  std::size_t const step = sources.size() / 200 + 1;
  for (std::string const& source : sources) {
    ++done;
    // With step = size / 200 + 1, 1000 sources give step 6, so the line is rewritten at files 6,
    // 12, ..., 996 and at 1000; fewer than 200 sources give step 1.
    if (progress && (done % step == 0 || done == sources.size()))
      *progress << "\rzox: loading error files " << done << "/" << sources.size() << std::flush;
    std::string const errorFile = errorFileFor(outputDir, source);
    // Keyed by error file: a source given twice, or two sources whose error files coincide, reach
    // here again, and only differing sources are recorded as a clash (error file, first source,
    // later source).
    auto const earlier = sourceOfErrorFile.emplace(errorFile, source);
    if (!earlier.second) {
      // Loading the file again would report its diagnostics twice.
      if (earlier.first->second != source) m_clashes.push_back({errorFile, earlier.first->second, source});
      // The repeated source counts as loaded unless the first attempt at this error file is among
      // the failures.
      bool const loaded = std::none_of(m_failures.begin(), m_failures.end(),
                                       [&](LoadFailure const& f) { return f.errorFile == errorFile; });
      if (loaded) ++m_summary.loaded;
      continue;
    }
    // Starting as unusable makes an exception from add() end in a failure with the exception text
    // as reason; otherwise the reason comes from the file system.
    int result = VELK::ZOXAPI::ZOX_ERROR_FILE_UNUSABLE;
    std::string failure;
    try {
      // The results interface takes UTF-8; the names given are in the system's encoding.
      result = m_zox.add(QL_String::createSystem(U_String(source)).getUTF8(),
                         QL_String::createSystem(U_String(outputDir)).getUTF8(), language);
    } catch (std::exception const& e) {
      failure = e.what();
    }
    if (result == VELK::ZOXAPI::ZOX_OK) {
      ++m_summary.loaded;
      continue;
    }
    m_failures.push_back({source, errorFile, failure.empty() ? describeUnusableErrorFile(errorFile) : failure});
  }
  // Carriage return and the ANSI erase-to-end-of-line sequence clear the progress line.
  if (progress) *progress << "\r\033[K" << std::flush;
  // Aggregation follows the last add() and precedes getAllFiles(); sort and unique then leave each
  // path once, in path order.
  m_zox.aggregate();

  m_paths.clear();
  m_zox.getAllFiles(&m_paths);
  std::sort(m_paths.begin(), m_paths.end());
  m_paths.erase(std::unique(m_paths.begin(), m_paths.end()), m_paths.end());
}

void Report::forEachFile(std::function<bool(FileReport const&)> const& visit) {
  for (std::string const& path : m_paths) {
    FileReport file;
    file.path = path;
    // The records are deleted however the visit ends, also those the preparer leaves out.
    struct Owner {
      std::vector<ZOXDiagnostic*> records;
      ~Owner() { VELK::ZOXAPI::ZOXDeleteDiagnostics(records); }
    } owner;
    try {
      m_zox.getDiagnostics(path, &owner.records);
      file.syntaxErrors = m_zox.getErrorDiagnosticCount(path);
    } catch (std::exception const& e) {
      // The output goes on with the other files, so that it stays complete and well formed.
      m_queryFailures.push_back(e.what());
      continue;
    }
    // Null records are dropped before sorting; stable_sort keeps the interface's order among
    // records with equal line, column and message number.
    owner.records.erase(std::remove(owner.records.begin(), owner.records.end(), nullptr), owner.records.end());
    std::stable_sort(owner.records.begin(), owner.records.end(), [](ZOXDiagnostic const* a, ZOXDiagnostic const* b) {
      if (a->line != b->line) return a->line < b->line;
      if (a->column != b->column) return a->column < b->column;
      return a->messageNumber < b->messageNumber;
    });
    // A copy of the pointers: the preparer may remove entries from file.diagnostics, while owner
    // still holds every record for deletion.
    file.diagnostics = owner.records;
    // Diagnostics without a location are listed under an empty path, which the per-file queries cannot reach.
    if (path.empty() && file.diagnostics.empty()) continue;
    if (m_prepare) {
      m_prepare(file);
      // A file whose records the preparer removed entirely is neither counted nor visited.
      if (file.diagnostics.empty() && !owner.records.empty()) continue;
    }
    m_summary.syntaxErrors += file.syntaxErrors;
    ++m_summary.files;
    for (ZOXDiagnostic const* d : file.diagnostics) {
      ++m_summary.diagnostics;
      // The order of tests settles shared bits: flags with both the comment and the baseline bit
      // count as suppressedByComment, and flags with neither but another bit count as hidden.
      if (d->flags == 0) {
        ++m_summary.active;
      } else if (d->flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) {
        ++m_summary.suppressedByComment;
      } else if (d->flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) {
        ++m_summary.suppressedByBaseline;
      } else {
        ++m_summary.hidden;
      }
    }
    // A false from visit stops the walk; the remaining files are neither counted nor visited, and
    // owner still deletes this file's records.
    if (!visit(file)) return;
  }
}

}  // namespace zox
