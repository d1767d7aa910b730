// SarifWriter: the SARIF 2.1.0 form of a report, one run.
//
// The tool driver "zox" lists one rule per reported (language, message number): id "M" followed by the number with
// at least four digits (a "-L<language>" suffix when the language differs from the run's --language), the message
// text as short description, the extra text as full description, and the default level. Every top-level
// diagnostic becomes a result with ruleId, ruleIndex, level, message, one location (file URI, line, column),
// relatedLocations for its sub-diagnostics (depth first), suppressions for comment regions and pragmas ("inSource")
// and baseline entries ("external"), and partialFingerprints["zoxDiagnostic/v1"]: a hash of the file's path
// relative to the base directory, the rule, the parameters and the occurrence count of that combination in the
// file, so it stays the same when lines move or the project is checked out elsewhere.
//
// Levels: a message level of 7 or more (and an undefined level, 99) is "error", 4 to 6 is "warning", below 4 is
// "note". Files below the base directory get URIs relative to the base id "SRCROOT" (the base directory); other
// absolute paths get file URIs. Error files that could not be loaded appear as error notifications of the run's
// invocation, which is then not successful.
#ifndef VELK_TOOLS_ZOX_SARIFWRITER_H
#define VELK_TOOLS_ZOX_SARIFWRITER_H

#include <nlohmann/json.hpp>
#include <string>

#include "MessageCatalog.h"
#include "Report.h"
#include "ReportWriter.h"

namespace zox {

// The SARIF level of a message level number.
char const* sarifLevel(int level);

// A path as a URI reference: percent-encoded, "/"-separated; absolute paths become "file://" URIs.
std::string pathToUri(std::string const& path);

nlohmann::ordered_json reportToSarif(Report const& report, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
