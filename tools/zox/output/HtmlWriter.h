// HtmlWriter: the HTML form of a report, one self-contained page written as the report is visited, file by file (no
// tree of the whole report is built; the state kept across files is one entry per file and per rule). The writer is
// HtmlPage (HtmlPage.h), in three files: the page's frame, the source view and the overview's charts.
//
// The page needs nothing outside itself: no network, no fonts, no images other than inline SVG, so it opens offline
// and can be kept as a build artifact. A Content-Security-Policy in the page allows only its own script and style
// (by their SHA-256 hashes): a text that escaped its escaping still could not run.
//
// Sections, shown in this order (the page is written in another: the overview needs the totals, which are complete
// only after the last file, so it comes last in the document and the style sheet moves it up):
//   Overview: totals by state and level (every top-level diagnostic, shown or not), when a baseline is compared the
//     comparison's counts (new, unchanged, absent; complete, as in the text form's comparison line), and three inline
//     SVG bar charts over the reported diagnostics: per level, the 20 most frequent rules, the 20 files with most
//     diagnostics. Error files that could not be loaded and configuration warnings are listed in the page's header,
//     and the baseline file when one is compared.
//   Diagnostics: a table of every reported top-level diagnostic (file, line, column, rule, level, state, message),
//     sortable by each column and filterable by file (part of the path), rule, level and state, paged so that
//     hundreds of thousands of rows stay responsive. It is drawn by the page's script from the data blocks; the
//     initial filter, sort and page can be given in the page's query string (?file=&rule=&level=&state=&sort=
//     [-]file|line|rule|level|state&page=&size=). Without scripts the same records are readable in the file
//     sections, below their lines.
//     When a baseline is compared, the table has a Baseline column and filter (?baseline=new|unchanged|absent,
//     sort key "baseline"), and the absent diagnostics (Selection::absent(): in the baseline, gone now) follow as
//     rows of their own with the path, line, column, rule, severity and message the baseline recorded (the level
//     name from the message file, as in the text form), no state of the current run, and baseline state "absent".
//     They are no part of the file sections: the path links to its file's section only when the page has one, the
//     line links nowhere. Their data block (id "zox-absent") holds them as [file, line, column, rule, linked,
//     severity, message].
//   One section per file with diagnostics (id "f<N>"), in path order: the number of its diagnostics, then its
//     source with line numbers (line L has id "f<N>-L<L>"), each diagnostic (id "d<K>", K counting the reported
//     diagnostics from 0 in report order) right below its line with its text, and its sub-records (call, include,
//     macro-expansion and instantiation chains, sub-message lists) as numbered steps that link to their lines.
//     The source is read through the source root (a relative path is taken below it) with SourceLines.h: as UTF-8
//     with every ill-formed byte replaced (TextSafety.h), or decoded from the source root's encoding (what it cannot
//     decode becomes U+FFFD too) before it is split into lines; a file that cannot be read is said to be so, with
//     the reason, and its diagnostics are listed by line. Files that only steps lead to get a section of their own
//     after the others. Lines longer than kHtmlLineLimit bytes are cut there, saying how much was left out.
//
// A location-history-cut marker among the steps shows with the catalogue's built-in note (MessageCatalog.h).
//
// Reported diagnostics are the active ones, and with showSuppressed also the suppressed and hidden ones, shown
// dimmed with their state. States: "active", "suppressed by comment", "suppressed by baseline", "hidden by pragma",
// "hidden in macro expansion" (the first that applies, in the order of the summary's counts).
//
// Escaping: every text (file names, message texts, parameters, source lines) goes through the replacement rule of
// TextSafety.h, then "&", "<", ">", '"' and "'" become character references, and control characters other than tab
// become their visible Control Pictures (U+2400 + code; DEL U+2421). The data blocks are JSON in
// <script type="application/json"> elements with "<", ">" and "&" written as \u003c, \u003e, \u0026, so no text
// can end the element.
#ifndef VELK_TOOLS_ZOX_OUTPUT_HTMLWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_HTMLWRITER_H

#include <cstddef>
#include <memory>
#include <string>

#include "input/MessageCatalog.h"
#include "input/SourceLines.h"
#include "output/FormWriter.h"
#include "output/OutputSink.h"

namespace zox {

// Source lines are cut after this many bytes.
std::size_t const kHtmlLineLimit = kSourceLineLimit;

// text with the replacement rule applied and escaped for HTML text and attribute values; appended to out.
void appendHtmlText(std::string& out, char const* text, std::size_t size);
std::string htmlText(std::string const& text);

// text as a JSON string literal (quotes included) that may stand inside an HTML script element; appended to out.
void appendScriptJsonString(std::string& out, std::string const& text);

// The sources are read in the encoding of settings.sourceRoot.
std::unique_ptr<FormWriter> makeHtmlWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
