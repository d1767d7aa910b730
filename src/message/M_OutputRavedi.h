// M_OutputRavedi: writes an error file of the current version (0x9600) that M_InputRavedi reads back: the header
// (version id, header word 0), session starts, diagnostics with their parameters and nested message lists, and
// suppression records. R_writeDiagnostic and R_writeDiagnostic2 encode the diagnostic body for any R_Writer.
//
// A location without location data can be written only after some location of the session (it refers to a slot
// the reader leaves empty); a record that would need one earlier is refused with std::invalid_argument.
//
// Every file written or appended to starts a new session first, so back-references never reach into records
// written by someone else.
//
// The file named is never changed in place. create() and append() write a new file beside it (R_ReplacingFile)
// that close() renames over it once every byte has reached the disk; append() starts the new file as a copy of the
// old one, after checking that the old one reads to its end. Until close() succeeds, the file named stays exactly
// as it was (or absent): a full disk, a failed write, a record cut short by an exception or an output destroyed
// without close() leaves no trace but the exception. The directory must be writable; a file name that is a
// symbolic link keeps the link and replaces its file.
//
// Failures are exceptions: M_BadFileOpenException when the file cannot be made or replaced (also when the name
// exists but is not a regular file), when an existing file cannot be copied, or when close() cannot complete the
// file (when a system call said why, its errno travels nested in it as a std::system_error, for
// std::rethrow_if_nested); M_BadVersionForAppendException when appending to a file of another version; the reading
// error of M_InputRavedi::openFile when appending to a file of this version that does not read to its end;
// M_BadIntWriteException and M_BadTextWriteException when a number or a text cannot be written (systemError() then
// tells why).
#ifndef VELK_MESSAGE_M_OUTPUTRAVEDI_H
#define VELK_MESSAGE_M_OUTPUTRAVEDI_H

#include "message/M_Diagnostic.h"
#include "reader/R_ReplacingFile.h"
#include "reader/R_Writer.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

// The error-file writer (see the file's description).
class M_OutputRavedi : public U_Ref {
 public:
  // Starts a new file for errorFile with the header and a session; close() puts it in errorFile's place. With
  // durable false, close() does not wait for the disk (see R_ReplacingFile::open): for bulk output that can be
  // made again, where a synchronisation per file would dominate the time.
  static U_BPtr<M_OutputRavedi> create(QL_String const& errorFile, bool durable = true);
  // Starts a new file for errorFile as a copy of its current content, then a session; a missing or empty file
  // gets the header first. Throws M_BadVersionForAppendException when the file holds another version id (or fewer
  // than 4 bytes), and the reading error when a file of this version does not read to its end. close() puts the
  // new file in errorFile's place.
  static U_BPtr<M_OutputRavedi> append(QL_String const& errorFile, bool durable = true);

  // Without an earlier close(), discards what was written: the file named stays as it was.
  ~M_OutputRavedi() override;
  M_OutputRavedi(M_OutputRavedi const&) = delete;
  M_OutputRavedi& operator=(M_OutputRavedi const&) = delete;

  // A session-start record carrying payload as its skipped bytes; every index numbering restarts.
  void writeSessionStart(U_String const& payload = U_String());
  // A diagnostic record (type 2).
  void writeDiagnostic(M_Diagnostic const& diagnostic);
  // A diagnostic record with trailer (type 8); the reader ignores the trailer.
  void writeDiagnostic2(M_Diagnostic const& diagnostic, int trailer = 0);
  // A suppression record (type 4). The comment and entity of the record are not part of the format.
  void writeSuppression(M_SuppressionRecord const& record);

  // Writes out buffered bytes, makes them durable and renames the new file over the file named; throws
  // M_BadFileOpenException, leaving the file named as it was, when any step fails or an earlier record was left
  // incomplete by an exception. A second close does nothing; writing after close throws M_BadIntWriteException.
  void close();

  U_String const& getFilename() const { return m_filename; }  // the file named, in the locale's encoding
  // The errno of the first write the file system refused (or of a failed close()), 0 while none failed: the cause
  // of an M_BadIntWriteException or M_BadTextWriteException that a full disk raised.
  int systemError() const;

 private:
  // Writes to file (owned through the writer).
  M_OutputRavedi(R_ReplacingFile* file, U_String const& filename);
  // Throws std::invalid_argument, before anything is written, for a record that would open with a location the
  // session cannot express yet (one without data before any location was written).
  void requireWritable(U_Location const& location);

  R_Writer* m_writer;
  R_ReplacingFile* m_file;  // the writer's buffer; null after close()
  U_String m_filename;
  bool m_closed;
  int m_systemError;  // the file's errno, kept when close() lets go of it
  // Set while a record is being written: an exception that leaves it set has cut the record short.
  bool m_inRecord;
};

// A diagnostic body in the layout R_readDiagnostic reads: location, message number, flags (bit 0 pragma-hidden,
// bit 1 user-hidden), hard error, parameter count and parameters (1 string, 2 string list, 4 message list with the
// nested bodies). An entity parameter has no encoding of its own and is written as a string parameter holding its
// display name (qualified or not, as the parameter prints). The macro-hidden flag and the sequence number are not
// part of the format.
void R_writeDiagnostic(R_Writer& writer, M_Diagnostic const& diagnostic);
// R_writeDiagnostic, then the trailer Int.
void R_writeDiagnostic2(R_Writer& writer, M_Diagnostic const& diagnostic, int trailer);
// A suppression record in the layout R_readSuppressionRecord reads: Byte kind, tag location, String tag, Int count
// and the (from, to) String pairs, a Byte 0, start location, Byte 1 and the end location when it has location data
// (else Byte 0). The comment and the entity are not part of the format.
void R_writeSuppressionRecord(R_Writer& writer, M_SuppressionRecord const& record);

#endif
