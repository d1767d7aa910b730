// The HTML form of a report (see HtmlWriter.h).
#include "output/HtmlWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/SourceLines.h"
#include "output/TextSafety.h"
#include "ZoxVersion.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

// The page's script and style sheet (tools/zox/html/), embedded at build time.
extern char const kZoxHtmlScript[];
// Both arrays are hashed into the Content-Security-Policy in begin() and are inlined byte for byte
// later: the style in begin() and the script in end(). The hashed text and the inlined text must
// stay the same, or the browser refuses to run them.
extern char const kZoxHtmlStyle[];

namespace zox {

namespace {

// kStateNames is indexed by the result of stateOf. Its order also fixes the columns of the totals
// table and the "states" list in the page's meta data, and the page script maps row state numbers
// through that list.
int const kStates = 5;
char const* const kStateNames[kStates] = {"active", "suppressed by comment", "suppressed by baseline",
                                          "hidden by pragma", "hidden in macro expansion"};

// The state of a diagnostic: the first that applies, in the order of the summary's counts.
int stateOf(unsigned int flags) {
  // Checks run in a fixed order, so a diagnostic with several flags set gets the first matching
  // state. Any nonzero flags that match none of the three named bits fall to 4, the
  // macro-expansion state.
  if (flags == 0) return 0;
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) return 1;
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) return 2;
  if (flags & VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN) return 3;
  return 4;
}

// Baseline states as the table's data gives them: an index into this list (the page's meta data names them).
BaselineState const kBaselineStates[] = {BaselineState::kNew, BaselineState::kUnchanged, BaselineState::kAbsent};

// Any state other than kNew or kUnchanged gives 2, including kNone. The result indexes
// kBaselineStates, and meta() writes that list's names in the same order.
int baselineIndex(BaselineState state) {
  return state == BaselineState::kNew ? 0 : state == BaselineState::kUnchanged ? 1 : 2;
}

// The buffer is written to the sink once it reaches 64 KiB (1 << 16 bytes), so a large report is
// not held in memory whole.
std::size_t const kChunk = 1 << 16;
std::size_t const kChartBars = 20;

// "sha256-" and the base64 digest of text, as a Content-Security-Policy source.
std::string cspHash(char const* text) {
  // The hash covers the bytes up to the terminating NUL, which are the bytes that get inlined. The
  // single quotes around the source are part of the CSP syntax.
  QByteArray const digest = QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256);
  return "'sha256-" + digest.toBase64().toStdString() + "'";
}

// HTML-escapes p[0..n) and turns each control byte into its visible Unicode control picture. Tab
// is kept, and bytes of 0x80 and above pass unchanged, so the input must already be valid UTF-8.
// Example: "a<b\n" becomes "a&lt;b" followed by E2 90 8A (U+240A).
void appendEscaped(std::string& out, char const* p, std::size_t n) {
  std::size_t run = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char const c = static_cast<unsigned char>(p[i]);
    char const* replacement;
    char picture[4] = {'\xE2', '\x90', 0, 0};
    switch (c) {
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '"': replacement = "&quot;"; break;
      case '\'': replacement = "&#39;"; break;
      default:
        // Tab and printable bytes are left in the pending run, so unchanged stretches are copied
        // with one append instead of byte by byte.
        if ((c >= 0x20 && c != 0x7F) || c == '\t') continue;
        // For c = 0x0A the third byte is 0x8A, which encodes U+240A. DEL (0x7F) would give 0xFF,
        // which is invalid, so it is mapped to 0xA1, which encodes U+2421.
        picture[2] = static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);  // U+2400 + c, U+2421 for DEL
        replacement = picture;
    }
    out.append(p + run, i - run);
    out += replacement;
    run = i + 1;
  }
  // Copies the tail after the last replaced byte. When nothing was replaced, this is the whole
  // input.
  out.append(p + run, n - run);
}

// Per-file state, indexed by the file id that fileId hands out. viewed means file() wrote a
// section for the file. referenced means a placeLink pointed at it. reported is the number of
// diagnostics shown for it, which feeds the files chart.
struct FileEntry {
  std::string path;   // as the results interface gives it
  std::string shown;  // relative to the source root when below it
  // Holds 1 or 0 once readable() has checked the file. The check runs at most once per file.
  int readable = -1;  // -1 not yet known
  bool viewed = false;
  bool referenced = false;
  int reported = 0;
};

// Per-message state. The id, level and text come from the record that first created the entry.
// reported counts the diagnostics shown in file sections. all counts every top-level diagnostic by
// state, including those hidden by the showSuppressed setting.
struct RuleEntry {
  std::string id;
  std::string levelName;
  int level = 0;
  char const* severity = "";
  std::string text;
  int reported = 0;
  std::array<int, kStates> all{};  // every top-level diagnostic, shown or not, by state
};

struct Bar {
  std::string label;
  std::string tooltip;
  std::string href;
  std::string cssClass;
  int value = 0;
};

// label cut to at most max characters; keepEnd keeps its end (for paths) instead of its start.
std::string shortLabel(std::string const& label, std::size_t max, bool keepEnd) {
  // Counts characters, not bytes. Every byte that is not a UTF-8 continuation byte (10xxxxxx)
  // starts a character, so a multi-byte character is never split.
  std::vector<std::size_t> starts;  // the byte offset of every character
  for (std::size_t i = 0; i < label.size(); ++i) {
    if ((static_cast<unsigned char>(label[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // Labels of max characters or fewer are returned unchanged. Otherwise one position goes to the
  // ellipsis (U+2026), so max must be at least 1. Example: "abcdef" with max 4 gives "…def" when
  // keepEnd is set and "abc…" when it is not.
  if (starts.size() <= max) return label;
  if (keepEnd) return "\xE2\x80\xA6" + label.substr(starts[starts.size() - (max - 1)]);
  return label.substr(0, starts[max - 1]) + "\xE2\x80\xA6";
}

// The indices of the (at most kChartBars) entries with most reported diagnostics, most first, equal counts by name.
template <typename Entry, typename Name>
std::vector<std::size_t> mostReported(std::vector<Entry> const& entries, Name name) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries with nothing reported are left out, so a chart never shows zero bars.
    if (entries[i].reported > 0) order.push_back(i);
  }
  std::size_t const shown = std::min(order.size(), kChartBars);
  // Only the first `shown` positions are sorted. Ties in count are broken by ascending name, so
  // the chart order is stable from one run to the next.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                    [&](std::size_t a, std::size_t b) {
                      if (entries[a].reported != entries[b].reported) return entries[a].reported > entries[b].reported;
                      return name(entries[a]) < name(entries[b]);
                    });
  order.resize(shown);
  return order;
}

class HtmlWriter : public FormWriter {
 public:
  // The writer keeps references to the sink, the catalog and the settings, so all three must
  // outlive it.
  HtmlWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_catalog(catalog), m_settings(settings) {}

  // Writes the page head, the run details and any load failures or warnings, then opens the files
  // section that each file() call adds to. begin must come first, then file() once per file, then
  // end().
  void begin(Report const& report) override {
    m_buf += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src ";
    m_buf += cspHash(kZoxHtmlScript);
    m_buf += "; style-src ";
    m_buf += cspHash(kZoxHtmlStyle);
    m_buf += "; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<meta name=\"generator\" content=\"zox " ZOX_VERSION "\">\n<title>zox report</title>\n<style>";
    m_buf += kZoxHtmlStyle;
    m_buf += "</style>\n</head>\n<body>\n<header><h1>zox report</h1>\n<dl class=\"run\">";
    term("Source root", m_settings.sourceRoot.path());
    term("Error files", m_settings.outputDirectory);
    // An empty catalog file name means there is no message file. The page says so, because the
    // message texts and levels shown are then unknown.
    term("Message file", m_catalog.fileName().empty() ? "(none: message texts and levels are unknown)"
                                                       : m_catalog.fileName());
    term("Language", std::to_string(m_settings.language));
    term("Tool", "zox " ZOX_VERSION);
    if (comparing()) term("Compared with", m_settings.baselineFile);
    m_buf += "</dl>\n";
    if (!report.failures().empty()) {
      m_buf += "<div class=\"problems\"><h2>Error files that could not be loaded</h2><ul>";
      for (LoadFailure const& failure : report.failures()) {
        m_buf += "<li><code>";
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
    flush();
  }

  // Counts every top-level diagnostic of the file into its rule's per-state totals. Only active
  // diagnostics are shown, or all of them when showSuppressed is set. The shown ones are written
  // as a source view and as a JSON row block that the page script reads. A file with nothing to
  // show gets no section and no rows.
  void file(FileReport const& file) override {
    int const fid = fileId(file.path);
    std::vector<ZOXDiagnostic const*> shown;
    std::vector<BaselineState> baselines;
    for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
      ZOXDiagnostic const* d = file.diagnostics[i];
      int const state = stateOf(d->flags);
      ++m_rules[static_cast<std::size_t>(ruleIndex(*d))].all[static_cast<std::size_t>(state)];
      if (state == 0 || m_settings.showSuppressed) {
        shown.push_back(d);
        // baselines is filled in step with shown, so baselines[i] belongs to shown[i] even though
        // skipped diagnostics leave gaps in the file's own indices.
        baselines.push_back(stateOf(file, i));
      }
    }
    if (shown.empty()) return;
    m_files[static_cast<std::size_t>(fid)].viewed = true;
    // viewed and reported are set together, so every file in the files chart has a section for its
    // "#f<id>" link.
    m_files[static_cast<std::size_t>(fid)].reported = static_cast<int>(shown.size());
    std::string const shownPath = m_files[static_cast<std::size_t>(fid)].shown;
    std::string const sectionId = "f" + std::to_string(fid);

    std::vector<Shown> records;
    records.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      ZOXDiagnostic const* d = shown[i];
      Shown r;
      r.d = d;
      r.baseline = baselines[i];
      // Ids run on across the whole report, so each shown diagnostic gets a unique "d<id>" anchor.
      // The final value is the "reported" count used in the overview and the meta data.
      r.id = m_nextId++;
      r.state = stateOf(d->flags);
      r.rule = ruleIndex(*d);
      std::string const message = ZOXFormatMessageText(m_catalog.lookup(*d).text, d->parameters);
      // The message is formatted and escaped once here, then reused whenever the record is
      // written.
      appendHtmlText(r.message, message.data(), message.size());
      ++m_rules[static_cast<std::size_t>(r.rule)].reported;
      records.push_back(std::move(r));
    }

    m_buf += "<section class=\"file\" id=\"" + sectionId + "\"><h3><a href=\"#" + sectionId + "\">";
    text(shownPath.empty() ? std::string("(no location)") : shownPath);
    m_buf += "</a></h3>\n<p class=\"meta\">";
    m_buf += std::to_string(shown.size()) + (shown.size() == 1 ? " diagnostic" : " diagnostics");
    if (file.syntaxErrors > 0) m_buf += ", " + std::to_string(file.syntaxErrors) + " syntax errors";
    m_buf += "</p>\n";
    sourceView(fid, records);
    // Each row is [file id, line, column, rule index, state], with the baseline index appended
    // only when comparing. The values are plain integers, so this script block needs no escaping.
    m_buf += "</section>\n<script type=\"application/json\" class=\"zox-rows\">[";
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
      if (comparing()) {
        m_buf += ',';
        number(baselineIndex(r.baseline));
      }
      m_buf += ']';
      // The check runs per row, so a file with many diagnostics still streams out in chunks.
      flushIfFull();
    }
    m_buf += "]</script>\n";
    flush();
  }

  // Finishes the page in a fixed order. absentRows runs before meta because it can add file and
  // rule entries, and meta's file and rule lists must include them so the absent rows' indices
  // resolve.
  void end(Report const& report) override {
    // Files that steps lead to and that have no section of their own.
    for (std::size_t fid = 0; fid < m_files.size(); ++fid) {
      FileEntry const& entry = m_files[fid];
      // Only files that placeLink pointed at and that have no section yet get one here, which
      // makes their "#f<id>" links resolve. Files with no path have nothing to show.
      if (!entry.referenced || entry.viewed || entry.path.empty()) continue;
      std::string const sectionId = "f" + std::to_string(fid);
      m_buf += "<section class=\"file\" id=\"" + sectionId + "\"><h3><a href=\"#" + sectionId + "\">";
      text(entry.shown);
      m_buf += "</a></h3>\n<p class=\"meta\">No reported diagnostics in this file; steps of diagnostics in other "
               "files lead here.</p>\n";
      sourceView(static_cast<int>(fid), {});
      m_buf += "</section>\n";
      flush();
    }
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

 private:
  struct Shown {
    ZOXDiagnostic const* d = nullptr;
    int id = 0;
    int state = 0;
    int rule = 0;
    BaselineState baseline = BaselineState::kNone;  // against a baseline report, when one is compared
    std::string message;  // escaped
  };

  // A selection that exists but is not comparing means no baseline: no baseline column, filter,
  // cards or absent rows.
  bool comparing() const { return m_settings.selection && m_settings.selection->comparing(); }

  void flush() {
    m_out.write(m_buf);
    m_buf.clear();
  }
  void flushIfFull() {
    if (m_buf.size() >= kChunk) flush();
  }
  // All variable text goes through appendHtmlText, which repairs invalid UTF-8 and escapes the
  // markup characters.
  void text(std::string const& t) { appendHtmlText(m_buf, t.data(), t.size()); }
  void number(int n) {
    char digits[16];
    // 16 bytes hold any 32-bit int, which is at most 11 characters with its sign, plus the NUL, so
    // length is the full count written.
    int const length = std::snprintf(digits, sizeof digits, "%d", n);
    m_buf.append(digits, static_cast<std::size_t>(length));
  }
  void term(char const* name, std::string const& value) {
    m_buf += "<dt>";
    m_buf += name;
    m_buf += "</dt><dd>";
    text(value);
    m_buf += "</dd>";
  }

  // Ids are dense and given in order of first sight: the first new path gets 0, the next gets 1,
  // and so on. An id is always a valid index into m_files. The empty path gets an id like any
  // other.
  int fileId(std::string const& path) {
    auto const found = m_fileIds.emplace(path, static_cast<int>(m_files.size()));
    if (found.second) {
      FileEntry entry;
      entry.path = path;
      entry.shown = m_settings.sourceRoot.shown(path);
      m_files.push_back(std::move(entry));
    }
    return found.first->second;
  }

  std::string sourcePath(std::string const& path) const { return m_settings.sourceRoot.sourceFile(path); }

  // The result is cached per file. A file counts as readable only if it has a non-empty path,
  // exists, is not a directory and passes a read-access check on the path that sourcePath
  // resolves.
  bool readable(int fid) {
    FileEntry& entry = m_files[static_cast<std::size_t>(fid)];
    if (entry.readable < 0) {
      struct stat st;
      std::string const path = sourcePath(entry.path);
      entry.readable = !entry.path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                       ::access(path.c_str(), R_OK) == 0;
    }
    return entry.readable == 1;
  }

  // For a record, the catalog is consulted with the record itself, which also lets history-cut
  // markers share one entry.
  int ruleIndex(ZOXDiagnostic const& d) { return ruleIndex(static_cast<int>(d.language), d.messageNumber, &d); }

  // The entry of a message; record, when given, is the record it is looked up for.
  int ruleIndex(int language, int messageNumber, ZOXDiagnostic const* record = nullptr) {
    // The history-cut marker is no message of its own number: it gets an entry of its own (key -1).
    long long const key = record && VELK::ZOXAPI::ZOXIsLocationHistoryCut(*record)
                              ? -1
                              : static_cast<long long>(language) << 32 | static_cast<unsigned int>(messageNumber);
    // The key puts the language in the high 32 bits and the message number in the low 32. The
    // number is cast to unsigned so a negative number cannot overwrite the language bits. Example:
    // language 2 and message 15 give 0x20000000F.
    auto const found = m_ruleKeys.emplace(key, static_cast<int>(m_rules.size()));
    if (found.second) {
      ZOXMessageInfo const& info = record ? m_catalog.lookup(*record) : m_catalog.lookup(messageNumber);
      RuleEntry rule;
      // The rule id is built with the settings' language as well as the message's own language.
      rule.id = ruleId(language, messageNumber, m_settings.language);
      rule.levelName = info.levelName;
      rule.level = info.level;
      rule.severity = severityOf(info.level);
      rule.text = info.text;
      m_rules.push_back(std::move(rule));
    }
    return found.first->second;
  }

  // The link to a record's place: its line in the file's source view, or the file's section when the source cannot
  // be read or the record has no line. Its text is LINE:COLUMN, after the path when withPath is set.
  void placeLink(ZOXDiagnostic const& d, bool withPath = true) {
    if (d.fileName.empty()) {
      m_buf += "<span class=\"place\">(no location)</span>";
      return;
    }
    int const fid = fileId(d.fileName);
    m_files[static_cast<std::size_t>(fid)].referenced = true;
    m_buf += "<a class=\"place\" href=\"#f";
    number(fid);
    if (d.line > 0 && readable(fid)) {
      m_buf += "-L";
      number(d.line);
    }
    m_buf += "\">";
    if (withPath) {
      text(m_files[static_cast<std::size_t>(fid)].shown);
      m_buf += ':';
    }
    number(d.line);
    m_buf += ':';
    number(d.column);
    m_buf += "</a>";
  }

  // The sub-records of d, depth first, as one numbered list; the nesting shows as indentation.
  void steps(ZOXDiagnostic const& d) {
    // The list is opened before it is known whether any item follows. When stepItems writes
    // nothing, the buffer is cut back to its old size so no empty list remains.
    std::size_t const start = m_buf.size();
    m_buf += "<ol class=\"steps\">";
    if (stepItems(d, 0)) {
      m_buf += "</ol>";
    } else {
      m_buf.resize(start);  // no sub-records: no list
    }
  }

  // Recursion walks the whole sub-record tree, depth first, into one flat list. Only the CSS class
  // depth0 to depth4 records the nesting, and it stops growing at 4 while the recursion goes on.
  // Null entries are skipped. The return value only tells whether this level had any items.
  bool stepItems(ZOXDiagnostic const& d, int depth) {
    bool any = false;
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      if (!sub) continue;
      any = true;
      m_buf += "<li class=\"depth";
      number(std::min(depth, 4));
      m_buf += "\">";
      placeLink(*sub);
      m_buf += " <span class=\"msg\">";
      text(ZOXFormatMessageText(m_catalog.lookup(*sub).text, sub->parameters));
      m_buf += "</span></li>";
      stepItems(*sub, depth + 1);
    }
    return any;
  }

  // A diagnostic block gets the id "d<id>" and the class sev-<severity>, plus "dim" when its state
  // is not active. The message in r.message is already escaped and is inserted as is.
  void diagnostic(Shown const& r) {
    RuleEntry const& rule = m_rules[static_cast<std::size_t>(r.rule)];
    m_buf += "<div class=\"dg sev-";
    m_buf += rule.severity;
    m_buf += r.state ? " dim" : "";
    m_buf += "\" id=\"d";
    number(r.id);
    m_buf += "\"><div class=\"hd\"><span class=\"sev\">";
    m_buf += rule.severity;
    m_buf += "</span> <span class=\"msg\">" + r.message + "</span> <span class=\"rule\">" + rule.id +
             "</span> <span class=\"lvl\">";
    text(rule.levelName);
    m_buf += "</span>";
    if (r.state) {
      m_buf += " <span class=\"st\">";
      m_buf += kStateNames[r.state];
      m_buf += "</span>";
    }
    // The baseline tag appears only for records that were compared, since kNone is the default for
    // records outside a comparison.
    if (r.baseline != BaselineState::kNone) {
      m_buf += " <span class=\"st bl\">";
      m_buf += baselineStateName(r.baseline);
      m_buf += "</span>";
    }
    m_buf += ' ';
    placeLink(*r.d, false);
    m_buf += "</div>";
    steps(*r.d);
    m_buf += "</div>\n";
    flushIfFull();
  }

  // The row id "<section>-L<line>" is the target of placeLink's line links. cut is the number of
  // bytes SourceLines dropped from the end of the line. missing marks a placeholder row for a line
  // that could not be read.
  void lineRow(std::string const& sectionId, int line, std::string const& code, std::size_t cut, bool missing) {
    m_buf += "<div class=\"ln\" id=\"" + sectionId + "-L";
    number(line);
    m_buf += "\"><a href=\"#" + sectionId + "-L";
    number(line);
    m_buf += "\">";
    number(line);
    m_buf += missing ? "</a><code class=\"gone\">" : "</a><code>";
    text(code);
    if (cut > 0) m_buf += "<span class=\"cut\">\xE2\x80\xA6 " + std::to_string(cut) + " more bytes</span>";
    m_buf += "</code></div>\n";
    flushIfFull();
  }

  // The source of a file with its records (in line order) below their lines.
  void sourceView(int fid, std::vector<Shown> const& records) {
    // Copied: steps may add files (and move the entries) while the view is written.
    std::string const path = m_files[static_cast<std::size_t>(fid)].path;
    std::string const sectionId = "f" + std::to_string(fid);
    std::size_t next = 0;
    m_buf += "<div class=\"src\">\n";
    // Records without a line come first.
    while (next < records.size() && records[next].d->line <= 0) diagnostic(records[next++]);
    if (path.empty()) {
      m_buf += "<p class=\"note\">These diagnostics have no location.</p>\n";
      for (; next < records.size(); ++next) diagnostic(records[next]);
      m_buf += "</div>\n";
      return;
    }
    // The file is read through the source root's codec, and line numbers start at 1.
    SourceLines source(sourcePath(path), m_settings.sourceRoot.codec());
    std::string code;
    std::size_t cut = 0;
    int line = 0;
    // Reading stops at the first error, so at most the lines read before it are shown.
    while (source.error().empty() && source.next(code, cut)) {
      ++line;
      lineRow(sectionId, line, code, cut, false);
      while (next < records.size() && records[next].d->line == line) diagnostic(records[next++]);
    }
    if (!source.error().empty()) {
      m_buf += "<p class=\"note missing\">The source file <code>";
      text(sourcePath(path));
      m_buf += "</code> cannot be read (";
      text(source.error());
      m_buf += line > 0 ? ") after line " + std::to_string(line) + "." : std::string(").");
      m_buf += " Its diagnostics are listed by line.</p>\n";
      int last = line;
      for (; next < records.size(); ++next) {
        if (records[next].d->line != last) {
          last = records[next].d->line;
          lineRow(sectionId, last, std::string(), 0, true);
        }
        diagnostic(records[next]);
      }
    } else if (next < records.size()) {
      m_buf += "<p class=\"note\">Beyond the last line (" + std::to_string(line) + ") of the file:</p>\n";
      for (; next < records.size(); ++next) diagnostic(records[next]);
    } else if (line == 0) {
      m_buf += "<p class=\"note\">The source file is empty.</p>\n";
    }
    m_buf += "</div>\n";
  }

  // The table's frame; the page's script fills it. The baseline filter and column are there only when comparing.
  void tableSection() {
    // The controls are written hidden, and the noscript note explains what is lost without
    // scripts.
    bool const baseline = comparing();
    m_buf += "<section id=\"table\"><h2>Diagnostics</h2>\n"
             "<noscript><p class=\"note\">Scripts are off, so this table cannot be shown, sorted or filtered. Every "
             "reported diagnostic is listed in the section of its file below, in line order.";
    if (baseline) m_buf += " The diagnostics of the baseline that are absent now are listed in the table only.";
    m_buf += "</p></noscript>\n"
             "<form id=\"filters\" hidden>"
             "<label>File <input type=\"search\" name=\"file\" placeholder=\"part of the path\"></label> "
             "<label>Rule <select name=\"rule\"><option value=\"\">all</option></select></label> "
             "<label>Level <select name=\"level\"><option value=\"\">all</option></select></label> "
             "<label>State <select name=\"state\"><option value=\"\">all</option></select></label> ";
    if (baseline) {
      m_buf += "<label>Baseline <select name=\"baseline\"><option value=\"\">all</option></select></label> ";
    }
    m_buf += "<label>Rows per page <select name=\"size\"><option>50</option><option selected>100</option>"
             "<option>500</option><option>1000</option></select></label>"
             "</form>\n<p id=\"status\" hidden></p>\n<table id=\"diagnostics\" hidden><thead><tr>"
             "<th data-key=\"file\">File</th><th data-key=\"line\">Line</th><th>Column</th>"
             "<th data-key=\"rule\">Rule</th><th data-key=\"level\">Level</th><th data-key=\"state\">State</th>";
    if (baseline) m_buf += "<th data-key=\"baseline\">Baseline</th>";
    m_buf += "<th>Message</th></tr></thead><tbody></tbody></table>\n"
             "<p id=\"pages\" hidden><button type=\"button\" data-step=\"-1\">Previous</button> <span></span> "
             "<button type=\"button\" data-step=\"1\">Next</button></p>\n</section>\n";
  }

  // The data block of the diagnostics of the baseline that are absent now: [file, line, column, rule, linked,
  // severity, message] each, as the baseline recorded them; file indexes the page's file list (an entry is added for
  // a file the report does not have), linked says whether the file has a section to link to.
  void absentRows() {
    // Absent baseline records give only a shown path, so files are matched by shown path. When two
    // ids share one shown path, the one that has a section wins so the absent row can link to it.
    std::unordered_map<std::string, int> byShownPath;
    for (std::size_t fid = 0; fid < m_files.size(); ++fid) {
      auto const found = byShownPath.emplace(m_files[fid].shown, static_cast<int>(fid));
      if (!found.second && !hasSection(m_files[static_cast<std::size_t>(found.first->second)])) {
        found.first->second = static_cast<int>(fid);  // prefer the entry with a section
      }
    }
    m_buf += "<script type=\"application/json\" id=\"zox-absent\">[";
    bool first = true;
    for (BaselineRecord const* absent : m_settings.selection->absent()) {
      auto found = byShownPath.find(absent->path);
      if (found == byShownPath.end()) {
        FileEntry entry;
        // An entry with an empty path fails readable() and hasSection(), so the file appears only
        // in the page's file list.
        entry.shown = absent->path;  // no path: never read, never a section
        m_files.push_back(std::move(entry));
        found = byShownPath.emplace(absent->path, static_cast<int>(m_files.size() - 1)).first;
      }
      // Absent records can create rule entries whose state counts stay zero, so the totals table
      // gives them no row.
      int const rule = ruleIndex(absent->language, absent->messageNumber);
      std::string severity = absent->severity;
      // Only the three known severities from the baseline are kept. Any other value falls back to
      // the severity of the rule as the catalog gives it.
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
      m_buf += hasSection(m_files[static_cast<std::size_t>(found->second)]) ? ",1," : ",0,";
      // Baseline text is written through the JSON-string escaper, so it stays a literal string
      // inside the script element.
      appendScriptJsonString(m_buf, severity);
      m_buf += ',';
      appendScriptJsonString(m_buf, absent->message);
      m_buf += ']';
      flushIfFull();
    }
    m_buf += "]</script>\n";
  }

  // True when the file has a section of its own in the page (written by file(), or at the end for step targets).
  static bool hasSection(FileEntry const& entry) { return entry.viewed || (entry.referenced && !entry.path.empty()); }

  // The geometry is fixed: width is 220 + 260 + 70 = 550, and height is 22 per bar plus 8.
  // Example: with a largest value of 50, a bar of 10 is 10 * 260 / 50 = 52 px long. Every bar is
  // at least 1 px wide.
  void barChart(char const* id, std::string const& title, std::vector<Bar> const& bars) {
    int const rowHeight = 22;
    int const labelWidth = 220;
    int const barWidth = 260;
    int const width = labelWidth + barWidth + 70;
    int const height = static_cast<int>(bars.size()) * rowHeight + 8;
    // Starting the maximum at 1 keeps the division below from dividing by zero.
    int maximum = 1;
    for (Bar const& bar : bars) maximum = std::max(maximum, bar.value);
    m_buf += "<figure class=\"chart\" id=\"";
    m_buf += id;
    m_buf += "\"><figcaption>";
    text(title);
    m_buf += "</figcaption>";
    if (bars.empty()) {
      m_buf += "<p class=\"note\">Nothing reported.</p></figure>\n";
      return;
    }
    m_buf += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
             std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + ' ' + std::to_string(height) +
             "\" role=\"img\" aria-label=\"";
    text(title);
    m_buf += "\">";
    int y = 4;
    for (Bar const& bar : bars) {
      // The product is computed in long long, so large counts times 260 do not overflow int.
      int const length = std::max(1, static_cast<int>(static_cast<long long>(bar.value) * barWidth / maximum));
      // Only bars with an href become links. The level and rule charts pass none, the files chart
      // passes "#f<id>".
      m_buf += bar.href.empty() ? "<g>" : "<a href=\"" + bar.href + "\">";
      m_buf += "<title>";
      text(bar.tooltip);
      m_buf += ": " + std::to_string(bar.value) + "</title><text class=\"label\" x=\"" +
               std::to_string(labelWidth - 6) + "\" y=\"" + std::to_string(y + 15) + "\">";
      text(bar.label);
      m_buf += "</text><rect class=\"bar " + bar.cssClass + "\" x=\"" + std::to_string(labelWidth) + "\" y=\"" +
               std::to_string(y + 2) + "\" width=\"" + std::to_string(length) + "\" height=\"" +
               std::to_string(rowHeight - 6) + "\"/><text class=\"value\" x=\"" +
               std::to_string(labelWidth + length + 6) + "\" y=\"" + std::to_string(y + 15) + "\">" +
               std::to_string(bar.value) + "</text>";
      m_buf += bar.href.empty() ? "</g>" : "</a>";
      y += rowHeight;
    }
    m_buf += "</svg></figure>\n";
  }

  void overview(Report const& report) {
    Summary const& s = report.summary();
    m_buf += "<section id=\"overview\"><h2>Overview</h2>\n<ul class=\"cards\">";
    // "diagnostics" is the summary's count, while "reported" is how many file() actually showed.
    // The two differ when suppressed diagnostics are hidden.
    std::pair<char const*, int> const cards[] = {{"files with diagnostics", s.files},
                                                 {"diagnostics", s.diagnostics},
                                                 {"reported", m_nextId},
                                                 {"syntax errors", s.syntaxErrors},
                                                 {"error files loaded", s.loaded},
                                                 {"error files not loaded",
                                                  static_cast<int>(report.failures().size())}};
    for (auto const& card : cards) {
      m_buf += "<li><b>" + std::to_string(card.second) + "</b> ";
      m_buf += card.first;
      m_buf += "</li>";
    }
    m_buf += "</ul>\n";
    if (comparing()) {
      // The comparison's counts are complete: neither --new-only nor --show-suppressed narrows them.
      ComparisonCounts const& counts = m_settings.selection->counts();
      m_buf += "<ul class=\"cards comparison\"><li><b>" + std::to_string(counts.fresh) + "</b> new</li><li><b>" +
               std::to_string(counts.unchanged) + "</b> unchanged</li><li><b>" + std::to_string(counts.absent) +
               "</b> absent (in the baseline, gone now)</li></ul>\n";
    }
    m_buf += "<table class=\"totals\"><caption>Diagnostics by level and state</caption><thead><tr>"
             "<th>Level</th>";
    for (char const* state : kStateNames) {
      m_buf += "<th>";
      m_buf += state;
      m_buf += "</th>";
    }
    m_buf += "<th>all</th></tr></thead><tbody>";
    // Rows are keyed by level number and then level name, so reverse iteration puts the highest
    // level first. Equal levels come in reverse name order.
    std::map<std::pair<int, std::string>, std::array<int, kStates>> levels;
    for (RuleEntry const& rule : m_rules) {
      std::array<int, kStates>& counts = levels[{rule.level, rule.levelName}];
      for (std::size_t state = 0; state < kStates; ++state) counts[state] += rule.all[state];
    }
    std::array<int, kStates> columns{};
    // Highest level first; a level known only from absent diagnostics has no row.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      // A level whose counts are all zero is left out of the table and out of the column totals.
      if (std::all_of(it->second.begin(), it->second.end(), [](int count) { return count == 0; })) continue;
      m_buf += "<tr class=\"sev-";
      m_buf += severityOf(it->first.first);
      m_buf += "\"><th>";
      text(it->first.second);
      m_buf += "</th>";
      int all = 0;
      for (std::size_t state = 0; state < kStates; ++state) {
        m_buf += "<td>" + std::to_string(it->second[state]) + "</td>";
        columns[state] += it->second[state];
        all += it->second[state];
      }
      m_buf += "<td>" + std::to_string(all) + "</td></tr>";
    }
    m_buf += "</tbody><tfoot><tr><th>all</th>";
    int total = 0;
    for (int count : columns) {
      m_buf += "<td>" + std::to_string(count) + "</td>";
      total += count;
    }
    m_buf += "<td>" + std::to_string(total) + "</td></tr></tfoot></table>\n<div class=\"charts\">\n";

    // Reported diagnostics per level, highest level first.
    std::map<std::pair<int, std::string>, int> perLevel;
    for (RuleEntry const& rule : m_rules) {
      if (rule.reported > 0) perLevel[{rule.level, rule.levelName}] += rule.reported;
    }
    std::vector<Bar> bars;
    for (auto it = perLevel.rbegin(); it != perLevel.rend(); ++it) {
      // A level bar's CSS class comes from its severity, so the chart can use the same colors as
      // the diagnostic blocks.
      bars.push_back({it->first.second, "level " + it->first.second, "",
                      std::string("sev-") + severityOf(it->first.first), it->second});
    }
    barChart("chart-levels", "Reported diagnostics per level", bars);

    std::vector<std::size_t> order = mostReported(m_rules, [](RuleEntry const& rule) { return rule.id; });
    bars.clear();
    for (std::size_t i : order) {
      RuleEntry const& rule = m_rules[i];
      bars.push_back({rule.id + " " + rule.levelName, rule.id + " (" + rule.levelName + ") " + rule.text, "",
                      std::string("sev-") + rule.severity, rule.reported});
    }
    barChart("chart-rules", "The " + std::to_string(order.size()) + " most frequent rules", bars);

    order = mostReported(m_files, [](FileEntry const& entry) { return entry.shown; });
    bars.clear();
    for (std::size_t i : order) {
      FileEntry const& entry = m_files[i];
      // Paths are made valid UTF-8 before shortLabel counts their characters. Paths are cut from
      // the front, keeping the file name at the end.
      std::string const name = entry.shown.empty() ? std::string("(no location)") : validUtf8(entry.shown);
      bars.push_back({shortLabel(name, 40, true), name, "#f" + std::to_string(i), "file", entry.reported});
    }
    barChart("chart-files", "The " + std::to_string(order.size()) + " files with most diagnostics", bars);
    m_buf += "</div>\n</section>\n";
    flush();
  }

  // Writes the dictionary that the page script uses to decode the numeric rows. Row rule numbers
  // index "rules", file numbers index "files", state numbers index "states", and baseline numbers
  // index "baselines". Each of these lists is in the same order as the writer's own tables.
  void meta(Report const& report) {
    m_buf += "{\"reported\":" + std::to_string(m_nextId) + ",\"diagnostics\":" +
             std::to_string(report.summary().diagnostics) + ",\"states\":[";
    for (int state = 0; state < kStates; ++state) {
      if (state) m_buf += ',';
      appendScriptJsonString(m_buf, kStateNames[state]);
    }
    m_buf += ']';
    if (comparing()) {
      m_buf += ",\"baselines\":[";
      for (BaselineState const state : kBaselineStates) {
        // This puts a comma before every element except the first, which holds because the three
        // list entries are distinct.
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

  // m_buf collects output until flush() or flushIfFull() passes it to m_out.
  OutputSink& m_out;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::string m_buf;
  // Maps each path to its id. The id indexes m_files, which keeps the entries in id order.
  std::unordered_map<std::string, int> m_fileIds;
  std::vector<FileEntry> m_files;
  std::unordered_map<long long, int> m_ruleKeys;  // language and message number
  std::vector<RuleEntry> m_rules;
  int m_nextId = 0;
};

}  // namespace

void appendHtmlText(std::string& out, char const* text, std::size_t size) {
  // Valid text is escaped directly. Otherwise the text first goes through appendValidUtf8, and the
  // escaping runs on that result.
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

// The caller owns the returned writer, which keeps references to out, catalog and settings.
std::unique_ptr<FormWriter> makeHtmlWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new HtmlWriter(out, catalog, settings));
}

}  // namespace zox
