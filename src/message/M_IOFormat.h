// Constants and names of the error-file format shared by its readers and writers.
//
// M_IOFormatTag: eight version words, in order 0, 0, 0x7900, 0x9600, 0, 0, 0, 0x8100. Entry 3 (0x9600) is the
// current version, written by M_OutputRavedi and quoted by the version exceptions. parserOutputFormat() is one
// process-wide integer (0 at start) that writers may use; nothing in this library reads or writes it.
#ifndef VELK_MESSAGE_M_IOFORMAT_H
#define VELK_MESSAGE_M_IOFORMAT_H

#include "text/QL_String.h"

extern int const M_IOFormatTag[8];

// The version ids an error file may start with. The old family (records led by an Int form, M_OldRecordForm) has
// three; the current family (records led by a Byte kind, M_RecordKind) has six whose Strings are EUC text, converted
// to UTF-8 when read, and the current version, whose Strings are taken as they are. Every other id is refused.
enum M_ErrorFileVersion : unsigned {
  M_VERSION_OLD_7700 = 0x7700,
  M_VERSION_OLD_7800 = 0x7800,
  M_VERSION_OLD_7900 = 0x7900,
  M_VERSION_EUC_8100 = 0x8100,
  M_VERSION_EUC_8200 = 0x8200,
  M_VERSION_EUC_9100 = 0x9100,
  M_VERSION_EUC_9200 = 0x9200,
  M_VERSION_EUC_9300 = 0x9300,
  M_VERSION_EUC_9500 = 0x9500,
  M_VERSION_CURRENT = 0x9600,
};

// The current error-file version (entry 3 of M_IOFormatTag).
constexpr unsigned M_currentErrorFileVersion = M_VERSION_CURRENT;

// Record kinds of the current family (versions 0x8100 and later): the byte that opens each record.
enum M_RecordKind : unsigned char {
  M_RECORD_SESSION_START = 1,       // a byte count, then that many bytes the reader skips
  M_RECORD_DIAGNOSTIC = 2,          // a diagnostic body
  M_RECORD_SUPPRESSION = 4,         // a suppression record
  M_RECORD_DIAGNOSTIC_TRAILER = 8,  // a diagnostic body followed by one integer
};

// Record forms of the old family (versions 0x7700 to 0x7900): the integer that opens each record.
enum M_OldRecordForm : int {
  M_OLD_MESSAGE = 0,              // position, message number, one text
  M_OLD_FILE_CHANGE = 1,          // the name of the file the following records are in
  M_OLD_MESSAGE_FLAGS = 2,        // as M_OLD_MESSAGE, with flags
  M_OLD_MESSAGE_FLAGS_TEXTS = 3,  // as M_OLD_MESSAGE_FLAGS, with a second flags word and a list of texts
};

// Bits of the second flags word of an M_OLD_MESSAGE_FLAGS_TEXTS record (its first flags word has the bits of
// M_DiagnosticFlag).
enum M_OldSecondFlag : int {
  M_OLD_FLAGS2_HARD_ERROR = 1,
};

// The include line of an old-family message that is not in an included file.
constexpr int M_OLD_NOT_INCLUDED = -1;

// Kind bytes of a diagnostic's parameters; a reader skips a parameter of any other kind (it has no data).
enum M_ParamKindByte : unsigned char {
  M_PARAM_TEXT = 1,      // one String
  M_PARAM_LIST = 2,      // a count, then that many Strings
  M_PARAM_MESSAGES = 4,  // a count, then that many diagnostic bodies
};

// Bits of a diagnostic body's flags word.
enum M_DiagnosticFlag : int {
  M_DIAG_PRAGMA_HIDDEN = 1,
  M_DIAG_USER_HIDDEN = 2,
};

// The format a reader reports for what it read: the old family, the current family, or no file read yet.
enum M_ReaderFormat : int {
  M_FORMAT_OLD_FAMILY = 2,
  M_FORMAT_CURRENT_FAMILY = 3,
  M_FORMAT_NONE = 5,
};

// A modifiable reference to the process-wide parser output format.
int& parserOutputFormat();

// The error-file name for source in outputDir: the last path component of source, a dot and "err", placed in
// outputDir (src/main.c in /out gives /out/main.c.err). A source whose last component is empty, "." or ".." (such
// as "" or "/") names no file and has no error file: the result is empty, which no file can be opened by.
QL_String M_formErrFilename(QL_String const& outputDir, QL_String const& source);

#endif
