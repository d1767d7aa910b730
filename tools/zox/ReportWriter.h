// ReportWriter: the text and JSON forms of a report.
//
// Text: one line per diagnostic, "path:line:column: <level name> <number>: <message>", its sub-diagnostics
// (include, macro, instantiation and call chains, sub-message lists) indented by two blanks per level beneath it,
// then a closing summary line. Suppressed and hidden diagnostics are left out unless showSuppressed is set; they are
// then marked at the end of their line ("[suppressed by comment]", "[suppressed by baseline]", "[hidden by
// pragma]", "[hidden in macro expansion]"). Paths below the display base directory are shown relative to it.
//
// JSON: one document {"tool", "outputDirectory", "language", "messageFile", "files": [{"path", "syntaxErrors",
// "diagnostics": [record...]}], "failures": [...], "summary": {...}}; a record carries every field of the client
// record ("language", "fileName", "line", "column", "messageNumber", "parameters", "flags", "subDiagnostics") and,
// derived from the message file, "levelName", "level", "message" (the formatted text) and "suppression" (the flag
// names). JSON always holds every diagnostic, suppressed or not.
#ifndef VELK_TOOLS_ZOX_REPORTWRITER_H
#define VELK_TOOLS_ZOX_REPORTWRITER_H

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "MessageCatalog.h"
#include "Report.h"

namespace zox {

struct WriterSettings {
  std::string baseDirectory;  // paths below it are shown relative to it (text) or as relative URIs (SARIF)
  std::string outputDirectory;
  int language = 0;
  bool showSuppressed = false;
};

// The names of the set flag bits: "suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline",
// "macro-hidden", in bit order.
std::vector<std::string> flagNames(unsigned int flags);

// The message of one record: its text from the catalog with the parameters placed or listed (MessageText.h).
std::string recordMessage(VELK::ZOXAPI::ZOXDiagnostic const& record, MessageCatalog& catalog);

// path relative to base when it lies below base, else path unchanged.
std::string displayPath(std::string const& path, std::string const& base);

void writeText(std::ostream& out, Report const& report, MessageCatalog& catalog, WriterSettings const& settings);

// The summary line that closes the text form (without a line feed).
std::string summaryLine(Summary const& summary, std::size_t failures);

nlohmann::ordered_json reportToJson(Report const& report, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
