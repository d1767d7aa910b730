// M_InputRavedi: reads one error file completely when it is opened, then offers its diagnostics and suppression
// records, in file order, for iteration. R_readDiagnostic and R_readDiagnostic2 decode the diagnostic body of the
// new record family.
//
// File layout: Int version id, Int header word (stored, not interpreted), then records up to the end of the file.
//   Old family (0x7700, 0x7800, 0x7900), each record led by an Int type: 0 message form 0, 1 file change (always
//     followed by another record, read in the same step), 2 message form 1, 3 message form 2. Texts and file
//     names carry a terminating NUL in their length, which the reader drops; columns are stored from 0 and held
//     from 1; an include line of -1 means "not in an included file".
//   New family (0x8100, 0x8200, 0x9100, 0x9200, 0x9300, 0x9500 with every String converted from EUC to UTF-8;
//     0x9600, the current version, unconverted), each record led by a Byte type: 1 session start (Int n, n bytes
//     skipped; the reader's caches are cleared first), 2 diagnostic, 4 suppression record, 8 diagnostic followed
//     by an ignored Int.
//
// The whole file is read into memory first and decoded from there. The factories never let an exception out: any
// failure (cannot open, not a regular file, larger than R_maxFileInMemory, unknown version, unknown record type, a
// form-2 message with list parameters, input ending inside a record, a value the reader refuses as impossible)
// gives a null handle, and, when asked, an M_ErrorFileFailure that says why. An empty file (0 bytes) gives an
// object with nothing in it, version 0 and format 5.
#ifndef VELK_MESSAGE_M_INPUTRAVEDI_H
#define VELK_MESSAGE_M_INPUTRAVEDI_H

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "message/M_Diagnostic.h"
#include "reader/R_Reader.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"

// Why an error file could not be read.
struct M_ErrorFileFailure {
  enum Kind {
    kNone,            // it was read
    kMissing,         // there is no such file (or a folder on its path is missing)
    kNotReadable,     // it exists but cannot be read: a directory, no permission, a path that cannot be followed
                      // (a symbolic link loop, a name too long), an input/output error
    kNotRegularFile,  // a FIFO, a device or a socket: refused without being opened
    kTooLarge,        // larger than the reader takes
    kUnknownVersion,  // a version id the reader does not know
    kDamaged,         // it does not read to its end: cut short, an unknown record type, an impossible value
    kOther            // another exception (running out of memory, say)
  };
  Kind kind = kNone;
  // The errno of the system call that failed; 0 when the failure was not a system call's.
  int systemError = 0;
  // The innermost cause's text, for people.
  std::string message;
  // What was thrown, with its causes nested in it (std::rethrow_if_nested); null for kNone.
  std::exception_ptr exception;
};

// The failure that `thrown` (an exception of M_InputRavedi::openFile, or one with such an exception nested in it)
// stands for: its innermost cause decides the kind and the message.
M_ErrorFileFailure M_describeErrorFileFailure(std::exception_ptr const& thrown);

class M_InputRavedi : public U_Ref {
 public:
  typedef std::vector<U_BPtr<M_Diagnostic>> DiagnosticVector;
  typedef std::vector<U_BPtr<M_SuppressionRecord>> SuppressionVector;
  // One session-start record: how many diagnostics and suppression records the file held before it, and the number
  // of session bytes it carried (skipped by the reader).
  struct Session {
    std::size_t firstDiagnostic;
    std::size_t firstSuppression;
    int skippedBytes;
  };

  // Reads errorFile as the error file written for source; null on any failure, and then, when failure is not null,
  // *failure says why (else it is reset to kNone).
  static U_BPtr<M_InputRavedi> openForSourceFileWithErrorFile(QL_String const& source, QL_String const& errorFile,
                                                              M_ErrorFileFailure* failure = nullptr);
  // Reads M_formErrFilename(outputDir, source) for source; null on any failure.
  static U_BPtr<M_InputRavedi> openForSourceFile(QL_String const& source, QL_String const& outputDir);
  // As above with the product configuration's output path.
  static U_BPtr<M_InputRavedi> openForSourceFile(QL_String const& source);
  // Reads file as its own source file; null on any failure, with *failure as above.
  static U_BPtr<M_InputRavedi> open(QL_String const& file, M_ErrorFileFailure* failure = nullptr);

  M_InputRavedi();
  ~M_InputRavedi() override;
  M_InputRavedi(M_InputRavedi const&) = delete;
  M_InputRavedi& operator=(M_InputRavedi const&) = delete;

  // Makes the normalised name the current file and the source file.
  void setCurrentFilename(QL_String const& name);
  // Names the source file without resolving it yet: only the old record family places diagnostics by the source
  // file's name, so the name is resolved (setCurrentFilename) when the header says the file is of that family.
  void setSourceFilenameDeferred(QL_String const& name);
  // Opens and reads the whole error file. Throws M_BadFileOpenException (with the cause nested in it: an
  // M_ErrorFileOpenFailure when the file cannot be opened, the R_ReadingException when it is too short for a
  // version id), M_BadErrorFileVersion (after writing "Unknown error file format: id=<hex>\n" to the standard
  // error stream), M_BadInfoTypeException, M_HasListParameterException, or an R_ReadingException (after a two-line
  // report on the standard error stream).
  void openFile(QL_String const& errorFile);

  // One record of the current family (a file change together with the record after it).
  void readRecord();
  void readSessionStart();
  void readFileChange();
  void readDiagnostic();
  void readDiagnostic2();
  void readSuppression();
  U_BPtr<M_Diagnostic> readMessage_0();
  U_BPtr<M_Diagnostic> readMessage_1();
  U_BPtr<M_Diagnostic> readMessage_2();
  // The text count, that many texts (each added as a string parameter) and the list count of a form-2 message;
  // throws M_HasListParameterException when the list count is not 0.
  void readExtraText_2(U_BPtr<M_Diagnostic>& diagnostic);

  // True when the reader has no further byte (or no file is open).
  bool atEnd();

  // 2 for the old family, 3 for the new family, 5 before a file is opened (or for an empty file).
  int getFormat() const { return m_format; }
  // The version id read from the file; 0 before.
  unsigned version() const { return m_versionId; }
  int getHeaderWord() const { return m_headerWord; }
  // The session-start records read, in file order (none for the old family).
  std::vector<Session> const& getSessions() const { return m_sessions; }

  DiagnosticVector::iterator getDiagBegin() { return m_diagnostics.begin(); }
  DiagnosticVector::iterator getDiagEnd() { return m_diagnostics.end(); }
  DiagnosticVector::const_iterator getDiagBegin() const { return m_diagnostics.begin(); }
  DiagnosticVector::const_iterator getDiagEnd() const { return m_diagnostics.end(); }
  SuppressionVector::iterator getSuppBegin() { return m_suppressions.begin(); }
  SuppressionVector::iterator getSuppEnd() { return m_suppressions.end(); }
  SuppressionVector::const_iterator getSuppBegin() const { return m_suppressions.begin(); }
  SuppressionVector::const_iterator getSuppEnd() const { return m_suppressions.end(); }

 private:
  // The version id (choosing the record family and the string conversion) and the header word. Throws
  // M_BadFileOpenException when the file ends inside the version id, M_BadErrorFileVersion for an unknown one.
  void readHeader(QL_String const& errorFile);
  // Every record up to the end of the file, then closes the reader.
  void readRecords();
  // Location of an old-family message in the current file, included from the source file unless inclLine is -1.
  U_Location oldFamilyLocation(int line, int inclLine, int column) const;

  std::unique_ptr<R_Reader> m_reader;
  U_Filename m_currentFile;
  U_Filename m_sourceFile;
  // The source named by setSourceFilenameDeferred while m_sourceDeferred says it is not resolved yet.
  QL_String m_deferredSource;
  bool m_sourceDeferred = false;
  int m_headerWord;
  int m_format;
  DiagnosticVector m_diagnostics;
  SuppressionVector m_suppressions;
  unsigned m_versionId;
  std::vector<Session> m_sessions;
};

// A diagnostic body: Location, Int message number, Int flags (bit 0 pragma-hidden, bit 1 user-hidden), Int hard
// error (not 0), Int parameter count m (not positive: none), then m parameters, each a Byte kind and its data:
// 1 String; 2 Int k and k Strings (string list; a negative k is refused); 4 Int k and k diagnostic bodies
// (message list; k not positive: an empty list); any other kind carries nothing and adds nothing.
U_BPtr<M_Diagnostic> R_readDiagnostic(R_Reader& reader);
// R_readDiagnostic, then one Int read and dropped.
U_BPtr<M_Diagnostic> R_readDiagnostic2(R_Reader& reader);
// A suppression record: Byte kind, Location tag location, String tag, Int n (negative is refused), n pairs of
// String (from, to), one Byte ignored, Location start, Byte "has end" and, when not 0, Location end (else the end
// is the empty location). The record has an empty comment.
U_BPtr<M_SuppressionRecord> R_readSuppressionRecord(R_Reader& reader);

#endif
