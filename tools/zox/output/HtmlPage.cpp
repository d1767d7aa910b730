// The HTML form of a report: the page's frame, its header, the table's frame and data blocks, and the escaping (see
// HtmlWriter.h; the source view and the overview are in HtmlSourceView.cpp and HtmlCharts.cpp).
#include "output/HtmlPage.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZoxVersion.h"
#include "output/HtmlWriter.h"
#include "output/TextSafety.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

// The page's script and style sheet (tools/zox/html/), embedded at build time.
extern char const kZoxHtmlScript[];
extern char const kZoxHtmlStyle[];

namespace zox {

char const* const kHtmlStateNames[kHtmlStates] = {"active",
                                                  "suppressed by comment",
                                                  "suppressed by baseline",
                                                  "hidden by pragma",
                                                  "hidden in macro expansion",
                                                  "suppressed by review"};

int htmlStateOf(unsigned int flags) {
  if (flags == 0) return 0;
  if (flags & kSuppressedByReview) return 5;
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) return 1;
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) return 2;
  if (flags & VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN) return 3;
  return 4;
}

namespace {

// Baseline states as the table's data gives them: an index into this list (the page's meta data names them).
BaselineState const kBaselineStates[] = {BaselineState::kNew, BaselineState::kUnchanged, BaselineState::kAbsent};

// This returns the position of the state in kBaselineStates. Any state other than kNew or
// kUnchanged gives 2.
int baselineIndex(BaselineState state) {
  return state == BaselineState::kNew ? 0 : state == BaselineState::kUnchanged ? 1 : 2;
}

// "sha256-" and the base64 digest of text, as a Content-Security-Policy source.
std::string cspHash(char const* text) {
  // The hash covers the whole embedded text, so the style and script written in begin and end must
  // be exactly these strings for the policy to allow them.
  QByteArray const digest = QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256);
  return "'sha256-" + digest.toBase64().toStdString() + "'";
}

// Unchanged bytes are copied in runs with one append each. A run breaks only at a byte that needs
// a replacement.
void appendEscaped(std::string& out, char const* p, std::size_t n) {
  std::size_t run = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char const c = static_cast<unsigned char>(p[i]);
    char const* replacement;
    // These are the first two bytes of a three-byte UTF-8 control picture. The third byte is set
    // for each character, and the fourth stays 0 as the terminator.
    char picture[4] = {'\xE2', '\x90', 0, 0};
    switch (c) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\'':
        replacement = "&#39;";
        break;
      default:
        // Tab and every byte from 0x20 up except DEL pass through, including all bytes of
        // multi-byte UTF-8. Only the other C0 controls and DEL are replaced.
        if ((c >= 0x20 && c != 0x7F) || c == '\t') continue;
        // For example, newline 0x0A gives 0x80 + 0x0A = 0x8A as the third byte.
        picture[2] = static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);  // U+2400 + c, U+2421 for DEL
        replacement = picture;
    }
    // This appends the run before the current byte, then moves run past the byte so that only the
    // replacement stands for it.
    out.append(p + run, i - run);
    out += replacement;
    run = i + 1;
  }
  // This appends the tail after the last replaced byte, or the whole input if nothing was
  // replaced; n of 0 appends nothing.
  out.append(p + run, n - run);
}

}  // namespace

// Writes everything up to the opening of the files section, which file() fills and end() closes.
// It must run first because the policy meta, the style and the header come before any file
// section.
void HtmlPage::begin(Report const& report) {
  m_buf +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
  // The policy lets only the one inline script and the one inline style run, each by its hash.
  // With default-src 'none', the browser refuses any other inline script or style.
  m_buf += cspHash(kZoxHtmlScript);
  m_buf += "; style-src ";
  m_buf += cspHash(kZoxHtmlStyle);
  m_buf +=
      "; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"zox " ZOX_VERSION "\">\n<title>zox report</title>\n<style>";
  // This must be exactly the text hashed above. If the two differ, the browser refuses the style
  // under the policy.
  m_buf += kZoxHtmlStyle;
  m_buf += "</style>\n</head>\n<body>\n<header><h1>zox report</h1>\n<dl class=\"run\">";
  term("Source root", m_settings.sourceRoot.path());
  term("Error files", m_settings.outputDirectory);
  term("Message file",
       m_catalog.fileName().empty() ? "(none: message texts and levels are unknown)" : m_catalog.fileName());
  term("Language", std::to_string(m_settings.language));
  term("Tool", "zox " ZOX_VERSION);
  if (comparing()) term("Compared with", m_settings.baselineFile);
  m_buf += "</dl>\n";
  // Load failures and settings warnings each get a list only when there are some, so a run with
  // neither writes no problem blocks.
  if (!report.failures().empty()) {
    m_buf += "<div class=\"problems\"><h2>Error files that could not be loaded</h2><ul>";
    for (LoadFailure const& failure : report.failures()) {
      m_buf += "<li><code>";
      // Paths and reasons go through text(), so markup characters in them are escaped and invalid
      // UTF-8 is replaced before escaping.
      text(failure.errorFile);
      m_buf += "</code> of <code>";
      text(failure.source);
      m_buf += "</code>: ";
      text(failure.reason);
      m_buf += "</li>";
    }
    m_buf += "</ul></div>\n";
  }
  if (!m_settings.warnings.empty()) {
    m_buf += "<div class=\"problems\"><h2>Warnings</h2><ul>";
    for (std::string const& warning : m_settings.warnings) {
      m_buf += "<li>";
      text(warning);
      m_buf += "</li>";
    }
    m_buf += "</ul></div>\n";
  }
  m_buf += "</header>\n<main>\n<section id=\"files\"><h2>Files</h2>\n";
  // The header is handed to the sink at once rather than waiting for a full chunk.
  flush();
}

// If a file has nothing to show, it gets no section here and stays unviewed, though shownRecords
// has already counted its diagnostics by rule and state. end() still gives it a section if a step
// points into it.
void HtmlPage::file(ReportedFile const& file) {
  // Registering the path first gives the file a stable id even when none of its diagnostics is
  // shown.
  int const fid = fileId(file.path);
  std::vector<Shown> const records = shownRecords(file);
  if (records.empty()) return;
  m_files[static_cast<std::size_t>(fid)].viewed = true;
  m_files[static_cast<std::size_t>(fid)].reported = static_cast<int>(records.size());
  // This is copied rather than referenced because sourceView can add files through step links,
  // which may reallocate m_files.
  std::string const shownPath = m_files[static_cast<std::size_t>(fid)].shown;
  // Ids like f3 are the anchors that place links and line rows (for example f3-L12) point to.
  std::string const sectionId = "f" + std::to_string(fid);
  m_buf += "<section class=\"file\" id=\"" + sectionId + "\"><h3><a href=\"#" + sectionId + "\">";
  text(shownPath.empty() ? std::string("(no location)") : shownPath);
  m_buf += "</a></h3>\n<p class=\"meta\">";
  m_buf += std::to_string(records.size()) + (records.size() == 1 ? " diagnostic" : " diagnostics");
  if (file.syntaxErrors > 0) m_buf += ", " + std::to_string(file.syntaxErrors) + " syntax errors";
  m_buf += "</p>\n";
  // The source view goes inside the section and the row data block after it, so the table's data
  // follows the same file order as the sections.
  sourceView(fid, records);
  m_buf += "</section>\n";
  rows(fid, records);
  flush();
}

// The diagnostics of a file the page shows (the active ones, and with showSuppressed all), counted by rule and state.
std::vector<HtmlPage::Shown> HtmlPage::shownRecords(ReportedFile const& file) {
  // There are two passes. The first counts every diagnostic under its rule and state, shown or
  // not, and collects the ones to show. The second builds the shown entries.
  std::vector<ReportedDiagnostic const*> shown;
  for (ReportedDiagnostic const& reported : file.diagnostics) {
    ZOXDiagnostic const* d = reported.record;
    int const state = htmlStateOf(d->flags);
    // ruleIndex may create the rule entry here, so m_rules can grow during this loop.
    ++m_rules[static_cast<std::size_t>(ruleIndex(*d))].all[static_cast<std::size_t>(state)];
    if (state == 0 || m_settings.showSuppressed) shown.push_back(&reported);
  }
  std::vector<Shown> records;
  records.reserve(shown.size());
  for (ReportedDiagnostic const* reported : shown) {
    ZOXDiagnostic const* d = reported->record;
    Shown r;
    r.d = d;
    r.baseline = reported->state;
    // Ids run across all files in order, so d0, d1, and so on are unique page-wide. m_nextId ends
    // as the number of shown diagnostics, which meta writes as "reported".
    r.id = m_nextId++;
    r.state = htmlStateOf(d->flags);
    r.rule = ruleIndex(*d);
    // The message is formatted from the catalog text and escaped once here, so diagnostic() writes
    // it without escaping it again.
    std::string const message = ZOXFormatMessageText(m_catalog.lookup(*d).text, d->parameters);
    appendHtmlText(r.message, message.data(), message.size());
    ++m_rules[static_cast<std::size_t>(r.rule)].reported;
    records.push_back(std::move(r));
  }
  return records;
}

// The data block of a file's rows of the table: [file, line, column, rule, state[, baseline]] each.
void HtmlPage::rows(int fid, std::vector<Shown> const& records) {
  m_buf += "<script type=\"application/json\" class=\"zox-rows\">[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    Shown const& r = records[i];
    if (i) m_buf += ',';
    m_buf += '[';
    number(fid);
    m_buf += ',';
    number(r.d->line);
    m_buf += ',';
    number(r.d->column);
    m_buf += ',';
    number(r.rule);
    m_buf += ',';
    number(r.state);
    // The sixth column exists only when comparing, matching the Baseline header column that
    // tableSection adds under the same test.
    if (comparing()) {
      m_buf += ',';
      number(baselineIndex(r.baseline));
    }
    m_buf += ']';
    // The array can be split across sink writes in a large file; only the concatenated page holds
    // the whole JSON.
    flushIfFull();
  }
  m_buf += "]</script>\n";
}

// The order of steps matters. Sections for files that are only referenced must be written while
// the files section is still open. absentRows runs before meta because it can add file and rule
// entries that meta's lists must include.
void HtmlPage::end(Report const& report) {
  // Files that steps lead to and that have no section of their own.
  for (std::size_t fid = 0; fid < m_files.size(); ++fid) {
    FileEntry const& entry = m_files[fid];
    // This skips files no step pointed into, files that file() already gave a section, and entries
    // without a path.
    if (!entry.referenced || entry.viewed || entry.path.empty()) continue;
    std::string const sectionId = "f" + std::to_string(fid);
    m_buf += "<section class=\"file\" id=\"" + sectionId + "\"><h3><a href=\"#" + sectionId + "\">";
    text(entry.shown);
    m_buf +=
        "</a></h3>\n<p class=\"meta\">No reported diagnostics in this file; steps of diagnostics in other "
        "files lead here.</p>\n";
    // With an empty record list, sourceView shows only the source lines.
    sourceView(static_cast<int>(fid), {});
    m_buf += "</section>\n";
    flush();
  }
  // This closes the files section opened at the end of begin().
  m_buf += "</section>\n";
  tableSection();
  overview(report);
  m_buf += "</main>\n";
  if (comparing()) absentRows();
  m_buf += "<script type=\"application/json\" id=\"zox-meta\">";
  meta(report);
  m_buf += "</script>\n<script>";
  m_buf += kZoxHtmlScript;
  m_buf += "</script>\n</body>\n</html>\n";
  flush();
}

void HtmlPage::flush() {
  m_out.write(m_buf);
  m_buf.clear();
}

void HtmlPage::flushIfFull() {
  // The buffer can pass kHtmlChunk by a row, line or diagnostic before this check runs, so chunks
  // are about that size, not exactly it.
  if (m_buf.size() >= kHtmlChunk) flush();
}

void HtmlPage::text(std::string const& t) { appendHtmlText(m_buf, t.data(), t.size()); }

void HtmlPage::number(int n) {
  char digits[16];
  // Sixteen bytes hold any 32-bit int in decimal with its sign and terminator; for example,
  // -2147483648 needs 12 bytes.
  int const length = std::snprintf(digits, sizeof digits, "%d", n);
  m_buf.append(digits, static_cast<std::size_t>(length));
}

// name is written as it is, so it must be a literal without markup; only value is escaped.
void HtmlPage::term(char const* name, std::string const& value) {
  m_buf += "<dt>";
  m_buf += name;
  m_buf += "</dt><dd>";
  text(value);
  m_buf += "</dd>";
}

int HtmlPage::fileId(std::string const& path) {
  // emplace inserts only for a new path. For a known path it returns the existing id, and the
  // proposed index is dropped. For example, with 3 entries a new path gets id 3 and a new entry
  // whose shown form comes from the source root.
  auto const found = m_fileIds.emplace(path, static_cast<int>(m_files.size()));
  if (found.second) {
    FileEntry entry;
    entry.path = path;
    entry.shown = m_settings.sourceRoot.shown(path);
    m_files.push_back(std::move(entry));
  }
  return found.first->second;
}

int HtmlPage::ruleIndex(ZOXDiagnostic const& d) { return ruleIndex(static_cast<int>(d.language), d.messageNumber, &d); }

// The entry of a message; record, when given, is the record it is looked up for.
int HtmlPage::ruleIndex(int language, int messageNumber, ZOXDiagnostic const* record) {
  // The history-cut marker is no message of its own number: it gets an entry of its own (key -1).
  long long const key = record && VELK::ZOXAPI::ZOXIsLocationHistoryCut(*record)
                            ? -1
                            : static_cast<long long>(language) << 32 | static_cast<unsigned int>(messageNumber);
  // This uses the same insert-or-find pattern as fileId. The language is in the high 32 bits and
  // the message number's bits in the low 32; for example, language 2 and message 7 give 2<<32|7.
  // The unsigned cast keeps a negative number from filling the high bits.
  auto const found = m_ruleKeys.emplace(key, static_cast<int>(m_rules.size()));
  if (found.second) {
    // The entry is looked up by record when one is given, and by message number alone otherwise,
    // as for absent baseline records.
    ZOXMessageInfo const& info = record ? m_catalog.lookup(*record) : m_catalog.lookup(messageNumber);
    RuleEntry rule;
    rule.id = ruleId(language, messageNumber, m_settings.language);
    rule.levelName = info.levelName;
    rule.level = info.level;
    rule.severity = severityOf(info.level);
    rule.text = info.text;
    m_rules.push_back(std::move(rule));
  }
  return found.first->second;
}

// The table's frame; the page's script fills it. The baseline filter and column are there only when comparing.
void HtmlPage::tableSection() {
  bool const baseline = comparing();
  m_buf +=
      "<section id=\"table\"><h2>Diagnostics</h2>\n"
      "<noscript><p class=\"note\">Scripts are off, so this table cannot be shown, sorted or filtered. Every "
      "reported diagnostic is listed in the section of its file below, in line order.";
  if (baseline) m_buf += " The diagnostics of the baseline that are absent now are listed in the table only.";
  // The form, status line, table and pager all carry hidden, so with scripts off only the noscript
  // note is visible.
  m_buf +=
      "</p></noscript>\n"
      "<form id=\"filters\" hidden>"
      "<label>File <input type=\"search\" name=\"file\" placeholder=\"part of the path\"></label> "
      "<label>Rule <select name=\"rule\"><option value=\"\">all</option></select></label> "
      "<label>Level <select name=\"level\"><option value=\"\">all</option></select></label> "
      "<label>State <select name=\"state\"><option value=\"\">all</option></select></label> ";
  // The baseline filter, the header column and the extra row value all depend on comparing(), so
  // they stay in step.
  if (baseline) {
    m_buf += "<label>Baseline <select name=\"baseline\"><option value=\"\">all</option></select></label> ";
  }
  m_buf +=
      "<label>Rows per page <select name=\"size\"><option>50</option><option selected>100</option>"
      "<option>500</option><option>1000</option></select></label>"
      "</form>\n<p id=\"status\" hidden></p>\n<table id=\"diagnostics\" hidden><thead><tr>"
      "<th data-key=\"file\">File</th><th data-key=\"line\">Line</th><th>Column</th>"
      "<th data-key=\"rule\">Rule</th><th data-key=\"level\">Level</th><th data-key=\"state\">State</th>";
  if (baseline) m_buf += "<th data-key=\"baseline\">Baseline</th>";
  m_buf +=
      "<th>Message</th></tr></thead><tbody></tbody></table>\n"
      "<p id=\"pages\" hidden><button type=\"button\" data-step=\"-1\">Previous</button> <span></span> "
      "<button type=\"button\" data-step=\"1\">Next</button></p>\n</section>\n";
}

// The data block of the diagnostics of the baseline that are absent now: [file, line, column, rule, linked,
// severity, message] each, as the baseline recorded them; file indexes the page's file list (an entry is added for
// a file the report does not have), linked says whether the file has a section to link to.
void HtmlPage::absentRows() {
  std::unordered_map<std::string, int> byShownPath;
  for (std::size_t fid = 0; fid < m_files.size(); ++fid) {
    // When two entries share a shown path, a later entry replaces an earlier one that has no
    // section. Absent rows then link to a section whenever one of them has one.
    auto const found = byShownPath.emplace(m_files[fid].shown, static_cast<int>(fid));
    if (!found.second && !hasSection(m_files[static_cast<std::size_t>(found.first->second)])) {
      found.first->second = static_cast<int>(fid);  // prefer the entry with a section
    }
  }
  m_buf += "<script type=\"application/json\" id=\"zox-absent\">[";
  bool first = true;
  // Each absent record is matched by its path against the shown paths of the page's files.
  for (BaselineRecord const* absent : m_settings.selection->absent()) {
    auto found = byShownPath.find(absent->path);
    if (found == byShownPath.end()) {
      FileEntry entry;
      entry.shown = absent->path;  // no path: never read, never a section
      m_files.push_back(std::move(entry));
      // The new entry is added to this map too, so later absent records with the same path reuse
      // it. It is not added to m_fileIds.
      found = byShownPath.emplace(absent->path, static_cast<int>(m_files.size() - 1)).first;
    }
    // This may add a rule entry that no reported diagnostic used. meta writes the rule list
    // afterwards, so the entry is included.
    int const rule = ruleIndex(absent->language, absent->messageNumber);
    std::string severity = absent->severity;
    // A severity that is not one of the three known words falls back to the rule's catalog
    // severity. An empty string from the baseline takes this path.
    if (severity != "error" && severity != "warning" && severity != "note") {
      severity = m_rules[static_cast<std::size_t>(rule)].severity;
    }
    m_buf += first ? "[" : ",[";
    first = false;
    number(found->second);
    m_buf += ',';
    number(absent->line);
    m_buf += ',';
    number(absent->column);
    m_buf += ',';
    number(rule);
    // The linked value is 1 when the file has a section to link to and 0 otherwise.
    m_buf += hasSection(m_files[static_cast<std::size_t>(found->second)]) ? ",1," : ",0,";
    appendScriptJsonString(m_buf, severity);
    m_buf += ',';
    appendScriptJsonString(m_buf, absent->message);
    m_buf += ']';
    flushIfFull();
  }
  m_buf += "]</script>\n";
}

// True when the file has a section of its own in the page (written by file(), or at the end for step targets).
bool HtmlPage::hasSection(FileEntry const& entry) { return entry.viewed || (entry.referenced && !entry.path.empty()); }

void HtmlPage::meta(Report const& report) {
  // "reported" is the number of shown diagnostics, while "diagnostics" is the report summary's
  // total.
  m_buf += "{\"reported\":" + std::to_string(m_nextId) + ",\"diagnostics\":" +
           std::to_string(report.summary().diagnostics) + ",\"states\":[";
  for (std::size_t state = 0; state < stateCount(); ++state) {
    if (state) m_buf += ',';
    appendScriptJsonString(m_buf, kHtmlStateNames[state]);
  }
  m_buf += ']';
  if (comparing()) {
    m_buf += ",\"baselines\":[";
    for (BaselineState const state : kBaselineStates) {
      // A comma goes before every entry but the first, tested by comparing the state with the
      // list's first value.
      if (state != kBaselineStates[0]) m_buf += ',';
      appendScriptJsonString(m_buf, baselineStateName(state));
    }
    m_buf += ']';
  }
  m_buf += ",\"rules\":[";
  for (std::size_t i = 0; i < m_rules.size(); ++i) {
    RuleEntry const& rule = m_rules[i];
    if (i) m_buf += ',';
    m_buf += '[';
    appendScriptJsonString(m_buf, rule.id);
    m_buf += ',';
    appendScriptJsonString(m_buf, rule.levelName);
    m_buf += ',' + std::to_string(rule.level) + ',';
    appendScriptJsonString(m_buf, rule.severity);
    m_buf += ']';
  }
  m_buf += "],\"files\":[";
  for (std::size_t i = 0; i < m_files.size(); ++i) {
    if (i) m_buf += ',';
    appendScriptJsonString(m_buf, m_files[i].shown);
    flushIfFull();
  }
  m_buf += "]}";
}

void appendHtmlText(std::string& out, char const* text, std::size_t size) {
  // Valid input is escaped directly. Otherwise a copy made by appendValidUtf8 is escaped instead.
  if (isValidUtf8(text, size)) {
    appendEscaped(out, text, size);
    return;
  }
  std::string valid;
  appendValidUtf8(valid, text, size);
  appendEscaped(out, valid.data(), valid.size());
}

std::string htmlText(std::string const& text) {
  std::string out;
  appendHtmlText(out, text.data(), text.size());
  return out;
}

void appendScriptJsonString(std::string& out, std::string const& text) {
  std::string const valid = validUtf8(text);
  out += '"';
  for (char const ch : valid) {
    unsigned char const c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The caller drives the page through begin, then file for each reported file, then end.
std::unique_ptr<FormWriter> makeHtmlWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new HtmlPage(out, catalog, settings));
}

}  // namespace zox
