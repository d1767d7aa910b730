// M_OutputRavedi: writes an error file of the current version (0x9600) that M_InputRavedi reads back: the header
// (version id, header word 0), session starts, diagnostics with their parameters and nested message lists, and
// suppression records. R_writeDiagnostic and R_writeDiagnostic2 encode the diagnostic body for any R_Writer.
//
// A location without location data can be written only after some location of the session (it refers to a slot
// the reader leaves empty); a record that would need one earlier is refused with std::invalid_argument.
//
// Every file written or appended to starts a new session first, so back-references never reach into records
// written by someone else. Failures are exceptions: M_BadFileOpenException when the file cannot be opened or its
// buffered bytes cannot be written out at close; M_BadVersionForAppendException when appending to a file of
// another version; M_BadIntWriteException and M_BadTextWriteException when a number or a text cannot be written.
#ifndef VELK_MESSAGE_M_OUTPUTRAVEDI_H
#define VELK_MESSAGE_M_OUTPUTRAVEDI_H

#include "message/M_Diagnostic.h"
#include "reader/R_Writer.h"
#include "suppression/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

class M_OutputRavedi : public U_Ref {
 public:
  // Creates (or truncates) errorFile, writes the header and starts a session.
  static U_BPtr<M_OutputRavedi> create(QL_String const& errorFile);
  // Opens errorFile for appending and starts a session; a missing or empty file gets the header first. Throws
  // M_BadVersionForAppendException when the file holds another version id (or fewer than 4 bytes).
  static U_BPtr<M_OutputRavedi> append(QL_String const& errorFile);

  // Closes the file, ignoring failures (call close() to learn about them).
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

  // Writes out buffered bytes and closes the file; throws M_BadFileOpenException when that fails. A second close
  // does nothing; writing after close throws M_BadIntWriteException.
  void close();

  U_String const& getFilename() const { return m_filename; }

 private:
  M_OutputRavedi(R_Writer* writer, U_String const& filename);
  // Throws std::invalid_argument, before anything is written, for a record that would open with a location the
  // session cannot express yet (one without data before any location was written).
  void requireWritable(U_Location const& location);

  R_Writer* m_writer;
  U_String m_filename;
  bool m_closed;
};

// A diagnostic body in the layout R_readDiagnostic reads: location, message number, flags (bit 0 pragma-hidden,
// bit 1 user-hidden), hard error, parameter count and parameters (1 string, 2 string list, 4 message list with the
// nested bodies). An entity parameter has no encoding of its own and is written as a string parameter holding its
// display name (qualified or not, as the parameter prints). The macro-hidden flag and the sequence number are not
// part of the format.
void R_writeDiagnostic(R_Writer& writer, M_Diagnostic const& diagnostic);
// R_writeDiagnostic, then the trailer Int.
void R_writeDiagnostic2(R_Writer& writer, M_Diagnostic const& diagnostic, int trailer);

#endif
