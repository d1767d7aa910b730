// The results interface of the analysers: ZOX and its client records, in namespace VELK::ZOXAPI.
//
// A results client adds the analysed source files one by one (each has an error file in an output directory),
// calls aggregate(), and then asks per source or header file for diagnostics, counts and syntax errors. ZOX holds
// no state: every ZOX object forwards to one process-wide manager, and constructing or destroying a ZOX clears
// what was loaded. The library is for one thread at a time (see the class comment of ZOX).
//
// This header is all a client needs; it uses nothing but the standard library.
#ifndef VELK_API_ZOX_H
#define VELK_API_ZOX_H

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace VELK {
namespace ZOXAPI {

// The source language of an error file; selects the message-number band its diagnostics are loaded into.
enum ZOXSourceLanguage {
  ZOX_LANGUAGE_0 = 0,  // loaded at 10000 + n
  ZOX_LANGUAGE_1 = 1,  // loaded at 20000 + n
  ZOX_LANGUAGE_2 = 2,  // loaded at 30000 + n
  ZOX_LANGUAGE_3 = 3,  // loaded at 40000 + n
  ZOX_LANGUAGE_4 = 4   // loaded unchanged (as any value of 4 or more)
};

// Flag bits of ZOXDiagnostic::flags.
enum ZOXDiagnosticFlags : unsigned int {
  ZOX_SUPPRESSED_BY_COMMENT = 1,
  ZOX_PRAGMA_HIDDEN = 2,
  ZOX_SUPPRESSED_BY_BASELINE = 4,
  ZOX_MACRO_HIDDEN = 8
};

// One diagnostic as a plain record. Records are allocated with new; whoever receives a top-level record owns it and
// every record reachable through subDiagnostics (the record does not delete its sub-records: use
// ZOXDeleteDiagnostic or ZOXDeleteDiagnostics).
struct ZOXDiagnostic {
  ZOXSourceLanguage language = ZOX_LANGUAGE_0;  // from the band of the loaded message number
  std::string fileName;  // absolute path of the diagnostic's file; empty when it has no location
  int line = 0;    // of the diagnostic's location; 0 when it has none
  int column = 0;  // of the diagnostic's location; 0 when it has none
  int messageNumber = 0;  // within its language
  std::vector<std::string> parameters;  // one text per parameter, in order; "<subdiags>" for a sub-diagnostic list
  unsigned int flags = 0;  // ZOXDiagnosticFlags; 0 means active
  // The diagnostics of message-list parameters, then the location's history (called from, instantiated from,
  // included from, expanded from), each with its own history nested. A history tree holds at most 256 records; a
  // larger one (only shared history in a damaged file makes one) ends where it was cut with a record numbered 0
  // without location whose one parameter is ZOX_LOCATION_HISTORY_CUT_PARAMETER (see ZOXIsLocationHistoryCut).
  std::vector<ZOXDiagnostic*> subDiagnostics;
};

// The one parameter of the record that marks where a location history was cut: "<location history cut>".
inline constexpr char ZOX_LOCATION_HISTORY_CUT_PARAMETER[] = "<location history cut>";

// The most records a location history tree holds before it is cut (see ZOXDiagnostic::subDiagnostics).
inline constexpr int ZOX_MAX_LOCATION_HISTORY_RECORDS = 256;

// True when record is the marker where a location history was cut: message number 0, no file name, exactly the one
// parameter ZOX_LOCATION_HISTORY_CUT_PARAMETER and no sub-records. A client shows it as a note of its own rather
// than looking its number up among the messages.
inline bool ZOXIsLocationHistoryCut(ZOXDiagnostic const& record) {
  return record.messageNumber == 0 && record.fileName.empty() && record.parameters.size() == 1 &&
         record.parameters[0] == ZOX_LOCATION_HISTORY_CUT_PARAMETER && record.subDiagnostics.empty();
}

// Deletes a record and, depth first, all its sub-records. Null is allowed.
void ZOXDeleteDiagnostic(ZOXDiagnostic* record);
// Deletes every record of the vector (with its sub-records) and empties the vector.
void ZOXDeleteDiagnostics(std::vector<ZOXDiagnostic*>& records);

class ZOXDiagnosticVisitor;

// A read-only view of one diagnostic stored in the loaded collection, handed to a ZOXDiagnosticVisitor by
// ZOX::visitDiagnostics. It reads the stored diagnostic in place: every value equals the corresponding field of the
// record getDiagnostics() returns for it, and nothing is copied until asked for.
//
// Lifetimes: a view is valid only during the visit() call that received it. The texts it returns (fileName(),
// parameter()) of a top-level diagnostic stay valid until the next change of the collection (add, remove,
// aggregate, resetAllContainers, or the end of the session); those of a sub-diagnostic, which may be built for the
// visit, only until the visitSubDiagnostics() call that produced it returns.
class ZOXDiagnosticView {
 public:
  ZOXSourceLanguage language() const;  // as ZOXDiagnostic::language
  int messageNumber() const;           // as ZOXDiagnostic::messageNumber
  std::string_view fileName() const;   // as ZOXDiagnostic::fileName: empty when it has no location
  int line() const;    // as ZOXDiagnostic::line: 0 when it has no location
  int column() const;  // as ZOXDiagnostic::column: 0 when it has no location
  // ZOXDiagnosticFlags, as ZOXDiagnostic::flags; consults the suppression model on every call.
  unsigned int flags() const;
  std::size_t parameterCount() const;  // as ZOXDiagnostic::parameters.size()
  // The text of parameter index, as ZOXDiagnostic::parameters[index]. REQUIRES: index < parameterCount().
  std::string_view parameter(std::size_t index) const;
  // Calls visitor.visit once per sub-diagnostic, in the order of ZOXDiagnostic::subDiagnostics (message-list
  // diagnostics, then the location's history, cut as there), until a call returns false. False when a call
  // returned false.
  bool visitSubDiagnostics(ZOXDiagnosticVisitor& visitor) const;
  // A new record equal to the one getDiagnostics() returns for this diagnostic; the caller owns it
  // (ZOXDeleteDiagnostic).
  ZOXDiagnostic* toRecord() const;

 private:
  friend struct ZOXDiagnosticViewAccess;  // the library's side, which makes views
  ZOXDiagnosticView(void const* diagnostic, void const* suppression)
      : m_Diagnostic(diagnostic), m_Suppression(suppression) {}

  void const* m_Diagnostic;   // the stored diagnostic
  void const* m_Suppression;  // the suppression model that decides its flags
};

// The receiver of ZOX::visitDiagnostics and ZOXDiagnosticView::visitSubDiagnostics.
class ZOXDiagnosticVisitor {
 public:
  virtual ~ZOXDiagnosticVisitor() = default;
  // One diagnostic; true to go on with the next one, false to stop the visit.
  virtual bool visit(ZOXDiagnosticView const& diagnostic) = 0;
};

// A ZOXDiagnosticVisitor calling a function object (bool or void result; void means "go on").
template <class Function>
class ZOXDiagnosticVisitorFunction : public ZOXDiagnosticVisitor {
 public:
  // Visits by calling function(view).
  explicit ZOXDiagnosticVisitorFunction(Function function) : m_Function(std::move(function)) {}
  bool visit(ZOXDiagnosticView const& diagnostic) override {
    if constexpr (std::is_same<decltype(m_Function(diagnostic)), void>::value) {
      m_Function(diagnostic);
      return true;
    } else {
      return static_cast<bool>(m_Function(diagnostic));
    }
  }

 private:
  Function m_Function;
};

// Result codes of the int-returning operations.
enum ZOXResult {
  ZOX_OK = 0,
  ZOX_ERROR_FILE_UNUSABLE = 1,  // add: error file missing, unreadable, of unknown version or damaged;
                                // queries: the output pointer is null
  ZOX_TU_ERROR_FILE_UNUSABLE = 2  // getErrorDiagnostics, getCLIDiagnostics: as code 1 of add
};

// Why an error file could not be loaded (ZOX::lastLoadFailure).
enum ZOXLoadFailureKind {
  ZOX_LOAD_OK = 0,            // it was loaded (or nothing was loaded yet in this session)
  ZOX_LOAD_MISSING,           // there is no such file (or a folder on its path is missing)
  ZOX_LOAD_NOT_READABLE,      // it exists but cannot be read: a directory, no permission, a path that cannot be
                              // followed (a symbolic link loop, a name too long), an input/output error
  ZOX_LOAD_NOT_REGULAR_FILE,  // a FIFO, a device or a socket: refused without being opened
  ZOX_LOAD_TOO_LARGE,         // larger than the reader takes
  ZOX_LOAD_UNKNOWN_VERSION,   // its version id is none the reader knows
  ZOX_LOAD_DAMAGED,           // it does not read to its end: cut short, an unknown record type, an impossible
                              // length, count or nesting
  ZOX_LOAD_INTERNAL_FAILURE   // the operation failed inside and threw its std::runtime_error
};

// The cause of a failed load.
struct ZOXLoadFailure {
  ZOXLoadFailureKind kind = ZOX_LOAD_OK;  // what went wrong; ZOX_LOAD_OK when nothing did
  std::string errorFile;  // the error file that was looked for (UTF-8); empty for ZOX_LOAD_OK
  std::string message;    // what went wrong, for people: the innermost cause's text; empty for ZOX_LOAD_OK
  int systemError = 0;    // the errno of the system call that failed; 0 when the failure was not a system call's
  // The exception that reported the failure, its causes nested in it (std::rethrow_if_nested); null for ZOX_LOAD_OK.
  // For ZOX_LOAD_INTERNAL_FAILURE, the std::runtime_error the operation threw.
  std::exception_ptr exception;
};

// The results facade. All ZOX objects of a process share one state: constructing or destroying any of them ends
// the current session (everything loaded, the suppression records of the loaded error files, the main-source-file
// registrations), so the next session starts from nothing.
//
// Threads: the library is single-threaded.
// - Allowed: separate processes, each with its own state; within one process, one thread at a time using the
//   library, through any ZOX objects, with the hand-over between threads synchronised (a mutex held for the whole
//   session, or joining the thread that used it before).
// - Not allowed: two threads in the library at the same time, even with separate ZOX objects and unrelated files.
//   Interned strings and file names, the identifier table, the suppression history and model, the collections,
//   the option set, the message texts and the memory pools are process-wide, no lock guards them, and shared
//   objects count references with plain integers: concurrent use corrupts them (crashes, use-after-free).
//   Locking each call is not enough either: a second thread's ZOX constructor clears the first thread's session.
// - The records a query returned are plain data owned by the caller: any thread may read and delete them. The views
//   visitDiagnostics hands out are not: they read the library's state and are used, like any call, by the thread
//   that uses the library, during the visit.
// - One exception: R_readWholeFile and R_readFileToMemory (reader/R_MemoryBuffer.h), which read a whole file into a
//   memory buffer, may run on any thread, also while another thread is in the library; they share nothing with the
//   rest of the library, and the buffer they fill may be destroyed on any thread.
class ZOX {
 public:
  // Both clear the shared state (everything loaded so far).
  ZOX();
  ~ZOX();
  ZOX(ZOX const&) = delete;
  ZOX& operator=(ZOX const&) = delete;

  // Paths may use backslashes; they are turned into forward slashes first. Paths are not resolved: the same file
  // written two ways (./a.c and a.c) counts as two files.

  // Loads the error file of sourceFile from outputDir. 0, or 1 when the error file is unusable (lastLoadFailure()
  // says why).
  int add(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language);
  // Why the last add(), getErrorDiagnostics() or getCLIDiagnostics() of the session could not load its error file
  // (the result 1 or 2, or the std::runtime_error it threw); kind ZOX_LOAD_OK when it loaded it, or when none was
  // called since the session began.
  ZOXLoadFailure lastLoadFailure() const;
  // Removes what sourceFile contributed; per-file queries find nothing until the next aggregate(). 0.
  int remove(std::string const& sourceFile);
  // Rebuilds the indices that the queries read; call after the last add() or remove().
  void aggregate();

  // The syntax errors that one translation unit's error file holds, loaded on their own. Appends records to
  // *out. 0, 1 for a null out, 2 when the error file is unusable.
  int getErrorDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                          std::vector<ZOXDiagnostic*>* out);
  // All diagnostics of one translation unit's error file, sorted, adjacent duplicates removed, loaded on their own.
  int getCLIDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                        std::vector<ZOXDiagnostic*>* out);
  // The diagnostics located in a file (source or header) as of the last aggregate(). 0, or 1 for a null out.
  int getDiagnostics(std::string const& file, std::vector<ZOXDiagnostic*>* out);
  // Visits the diagnostics located in a file as of the last aggregate(), in the order of getDiagnostics(), without
  // building records: visitor.visit once per diagnostic until a call returns false. 0. The views and the texts
  // they return are valid as ZOXDiagnosticView says; the visitor must not change the collection (add, remove,
  // aggregate, resetAllContainers, a ZOX constructed or destroyed) while it runs.
  int visitDiagnostics(std::string const& file, ZOXDiagnosticVisitor& visitor);
  // The same with a function object taking ZOXDiagnosticView const& (returning bool, or void to visit them all).
  template <class Function,
            class = typename std::enable_if<!std::is_base_of<ZOXDiagnosticVisitor, Function>::value>::type>
  int visitDiagnostics(std::string const& file, Function function) {
    ZOXDiagnosticVisitorFunction<Function> visitor(std::move(function));
    return visitDiagnostics(file, static_cast<ZOXDiagnosticVisitor&>(visitor));
  }
  // Every file that has diagnostics located in it (headers included). 0, or 1 for a null out.
  int getAllFiles(std::vector<std::string>* out);

  // Number of diagnostics of all files as of the last aggregate().
  int getDiagnosticTotal();
  // True when the file has syntax errors (getErrorDiagnosticCount is not 0).
  bool hasErrorDiagnostics(std::string const& file);
  // Number of the file's syntax errors as of the last aggregate().
  int getErrorDiagnosticCount(std::string const& file);
  // Number of diagnostics located in the file as of the last aggregate(), suppressed and hidden ones included.
  int getDiagnosticCount(std::string const& file);
  // Number of the file's diagnostics whose flags are 0.
  int getActiveCount(std::string const& file);
  // Drops the loaded collection and the suppression history, keeping main-source-file registrations.
  void resetAllContainers();
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
