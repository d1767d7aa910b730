// The source view of the HTML page: a file's source with line numbers, each reported diagnostic below its line with
// its steps (see HtmlWriter.h).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "input/SourceLines.h"
#include "output/HtmlPage.h"
#include "output/HtmlWriter.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;

namespace zox {

bool HtmlPage::readable(int fid) {
  FileEntry& entry = m_files[static_cast<std::size_t>(fid)];
  if (entry.readable < 0) {
    struct stat st;
    std::string const path = sourcePath(entry.path);
    entry.readable = !entry.path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                     ::access(path.c_str(), R_OK) == 0;
  }
  return entry.readable == 1;
}

// The link to a record's place: its line in the file's source view, or the file's section when the source cannot
// be read or the record has no line. Its text is LINE:COLUMN, after the path when withPath is set.
void HtmlPage::placeLink(ZOXDiagnostic const& d, bool withPath) {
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
void HtmlPage::steps(ZOXDiagnostic const& d) {
  std::size_t const start = m_buf.size();
  m_buf += "<ol class=\"steps\">";
  if (stepItems(d, 0)) {
    m_buf += "</ol>";
  } else {
    m_buf.resize(start);  // no sub-records: no list
  }
}

bool HtmlPage::stepItems(ZOXDiagnostic const& d, int depth) {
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

void HtmlPage::diagnostic(Shown const& r) {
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
    m_buf += kHtmlStateNames[r.state];
    m_buf += "</span>";
  }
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

void HtmlPage::lineRow(std::string const& sectionId, int line, std::string const& code, std::size_t cut, bool missing) {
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
void HtmlPage::sourceView(int fid, std::vector<Shown> const& records) {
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
  SourceLines source(sourcePath(path), m_settings.sourceRoot.codec());
  std::string code;
  std::size_t cut = 0;
  int line = 0;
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

}  // namespace zox
