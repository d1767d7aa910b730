// JsonWriter: the JSON form of a report.
//
// JSON (format version kJsonFormatVersion, described by the JSON Schema tools/zox/zox-report.schema.json): one
// document {"formatVersion", "tool": {"name", "version"}, "sourceRoot", "outputDirectory", "language",
// "messageFile", "messageTexts", "warnings", "failures": [{"source", "errorFile", "reason"}], "files": [{"path",
// "syntaxErrors", "diagnostics": [record...]}], "summary": {...}}. A record carries the fields of the client record
// ("language", "fileName", "line", "column", "messageNumber", "parameters", "flags", "subDiagnostics") and, derived
// from them, "ruleId", "levelName", "level" (null when levels are unknown), "severity", "message" (the formatted
// text) and "suppression" (the flag names); top-level records also carry "fingerprint" and "groupKey"
// (Fingerprints.h) and, when a baseline is compared, "baselineState". Then, when comparing, "absent" (the absent
// diagnostics) and "comparison" (the counts), and with statistics "statistics" (ModelJson.h). JSON holds every
// selected diagnostic, suppressed or not.
#ifndef VELK_TOOLS_ZOX_OUTPUT_JSONWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_JSONWRITER_H

#include <memory>

#include "output/FormWriter.h"

namespace zox {

int const kJsonFormatVersion = 3;

std::unique_ptr<FormWriter> makeJsonWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
