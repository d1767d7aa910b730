// SarifWriter: the SARIF 2.1.0 form of a report: one run per input language (WriterSettings::runLanguages, in that
// order), each with automationDetails.id "zox/language-N/", so that code scanning files each under a category of its
// own. A result goes to the run of its diagnostic's language (one of a language no input has, such as the location
// model's, to the first run).
//
// Limits (SarifLimits.h): each result is written as it is visited, into its run's budget, which keeps the
// kMaxResultsPerRun most severe; the log is put together at the end and keeps the most severe results that fit in
// kMaxGzippedBytes gzipped. Results left out are said on standard error and as warning notifications of the run's
// invocation, so the log is one that code scanning accepts. What is held is at most about twice the per-run limit of
// results per run.
//
// Snippets: a result's location carries region.snippet.text, the text of its line as SourceLines reads it (decoded
// from the source encoding, cut after kSourceLineLimit bytes), when its file lies below the source root and has the
// line. Help URIs: a rule has helpUri from WriterSettings::helpUriTemplate, else from a web address in the message's
// second text (SarifHelp.h).
//
// Member order: the run's invocation, originalUriBaseIds and results come first and its "tool" last, as the rules are
// collected while the results are written; JSON readers take members in any order. Comparison counts and statistics
// are in the first run's property bag.
//
// Rules: one per reported (language, message number), in the order of first use, with the id of ruleId()
// (model/Rules.h), a name made of the level name and the number, the message text (placeholders shown as "…") as
// short description, the extra text after "@@" (else the short description with the level) as full description,
// a help text naming number, level and both texts, and the default level.
//
// Results: every top-level diagnostic, with ruleId, ruleIndex, level, the formatted message, one location (the
// file as a URI relative to the base id SRCROOT, the source root, when the file lies below it, else an absolute
// file URI), partialFingerprints["zoxDiagnostic/v2"] (the fingerprint of Fingerprints.h; "zoxDiagnostic/v1" was the
// legacy one of earlier versions) and properties.groupKey (the group key, shared by equal diagnostics, kept out of
// partialFingerprints since it identifies no single result). A call chain (the
// "called from" sub-records, message 1570) becomes one code flow: a thread flow from the outermost call through
// each call to the diagnostic's own location. Every other sub-record (include, macro and instantiation chains,
// sub-message lists) is a related location, depth first, with its nesting level. Comment regions and pragmas
// become "inSource" suppressions, baseline entries "external" ones.
//
// Comparison: with a baseline every result has its "baselineState" ("new" or "unchanged"). The absent diagnostics
// of the baseline are no results of this run: code-scanning services that ignore baselineState would show them as
// open. Only with WriterSettings::sarifAbsentResults does each follow as a result of its own ("absent", with the
// location, level, message, fingerprint and group key the baseline had). The run's property bag holds
// "comparison" (the counts, absent ones included) and, with statistics, "statistics".
//
// Levels: severityOf() of model/Rules.h. Error files that could not be loaded are error notifications of the
// run's invocation, which is then not successful; configuration warnings (unknown message texts, source files
// sharing an error file) are warning configuration notifications. The invocation's workingDirectory is the source
// root too, so consumers that need the checkout path of absolute URIs find it.
#ifndef VELK_TOOLS_ZOX_OUTPUT_SARIFWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_SARIFWRITER_H

#include <memory>
#include <string>

#include "output/FormWriter.h"

namespace zox {

// A path as a URI reference: "/"-separated, every byte other than the unreserved characters (letters, digits,
// "-", ".", "_", "~") and "/" percent-encoded (non-ASCII bytes one by one, as they are); absolute paths become
// "file://" URIs.
std::string pathToUri(std::string const& path);

std::unique_ptr<FormWriter> makeSarifWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
