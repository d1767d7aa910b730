// Constants and names of the error-file format shared by its readers and writers.
//
// M_IOFormatTag: eight version words, in order 0, 0, 0x7900, 0x9600, 0, 0, 0, 0x8100. Entry 3 (0x9600) is the
// current version, written by M_OutputRavedi and quoted by the version exceptions. parserOutputFormat() is one
// process-wide integer (0 at start) that writers may use; nothing in this library reads or writes it.
#ifndef VELK_MESSAGE_M_IOFORMAT_H
#define VELK_MESSAGE_M_IOFORMAT_H

#include "text/QL_String.h"

extern int const M_IOFormatTag[8];

// The current error-file version (entry 3 of M_IOFormatTag).
constexpr unsigned M_currentErrorFileVersion = 0x9600;

// A modifiable reference to the process-wide parser output format.
int& parserOutputFormat();

// The error-file name for source in outputDir: the last path component of source, a dot and "err", placed in
// outputDir (src/main.c in /out gives /out/main.c.err). A source whose last component is empty, "." or ".." (such
// as "" or "/") names no file and has no error file: the result is empty, which no file can be opened by.
QL_String M_formErrFilename(QL_String const& outputDir, QL_String const& source);

#endif
