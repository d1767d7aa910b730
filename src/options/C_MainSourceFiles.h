// The registry of main source files (the files an analyser was asked to analyse) and the test whether a file's
// diagnostics are suppressed by the quiet option.
//
// Contract: the registry is process-wide; C_CmdArgs processing clears it before reading arguments and registers
// the crossmoduleanalysisfile name afterwards; analysers add their source files. The implicit header of the
// product is never a main source file, and a location without a file is none. C_isSuppressedFile remembers its
// answer per file in a small process-wide cache that is not invalidated when quiet or the registry change later
// (unless the debug option held "always-first" at the first call, which bypasses the cache). Functions without a
// C_CmdArgs use the global argument set (C_CmdArgs::getGlobal()). Single-threaded.
#ifndef VELK_OPTIONS_C_MAINSOURCEFILES_H
#define VELK_OPTIONS_C_MAINSOURCEFILES_H

#include "location/U_Location.h"
#include "text/QL_Filename.h"
#include "util/U_Filename.h"

class C_CmdArgs;

// Registers `file` as a main source file.
void C_addMainSourceFile(U_Filename const& file);
// Empties the registry.
void C_clearMainSourceFileCache();

// Whether the file (or the location's file) is registered, the implicit header excepted.
bool C_isMainSourceFile(C_CmdArgs const& args, U_Filename const& file);
bool C_isMainSourceFile(C_CmdArgs const& args, U_Location const& location);
bool C_isMainSourceFile(U_Filename const& file);
bool C_isMainSourceFile(U_Location const& location);

// Whether the quiet option suppresses diagnostics in the file: never for a main source file; otherwise when the
// file's absolute path begins with the absolute path of a quiet entry, followed by '/' when the entry was written
// as a directory (ends with '/', is ".", or ends with "/." or ".."). A location without a file is not suppressed.
bool C_isSuppressedFile(C_CmdArgs& args, U_Filename const& file);
bool C_isSuppressedFile(C_CmdArgs& args, QL_Filename const& file);
bool C_isSuppressedFile(C_CmdArgs& args, U_Location const& location);
bool C_isSuppressedFile(U_Filename const& file);
bool C_isSuppressedFile(QL_Filename const& file);
bool C_isSuppressedFile(U_Location const& location);

// Forgets every cached suppression answer and the "always-first" check, as if no file had been asked about yet.
// For callers that change quiet between runs in one process (tests, a long-lived client).
void C_resetSuppressedFileCache();

#endif
