// Interim no-op definitions of the configuration-file stage of argument processing, marked weak so that the real
// definitions replace them as soon as they are part of the library:
//   C_pushProductConfigFile, C_CmdArgStreamBuffer::openViaFile and C_CmdArgParser::isReadingFile are defined with
//   the file argument source (C_FileSource.cpp), which needs the file token reader (C_ConfigFileReader);
//   C_clearMainSourceFileCache and C_addMainSourceFile come with the main-source-file registry.
// Until then processing reads the argument vector only and via options open nothing.
#include "options/C_CmdArgParser.h"
#include "options/C_CmdArgs.h"
#include "util/U_Filename.h"

__attribute__((weak)) void C_pushProductConfigFile(C_CmdArgs&, C_CmdArgParser&) {}

__attribute__((weak)) void C_CmdArgStreamBuffer::openViaFile(QL_String const&) {}

__attribute__((weak)) bool C_CmdArgParser::isReadingFile(QL_String const&) const { return false; }

__attribute__((weak)) void C_clearMainSourceFileCache() {}

__attribute__((weak)) void C_addMainSourceFile(U_Filename const&) {}
