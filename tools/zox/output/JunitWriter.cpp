// The JUnit XML form of a report (see JunitWriter.h).
#include "output/JunitWriter.h"

#include "output/TextSafety.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXFormatMessageText;
using VELK::ZOXAPI::ZOXMessageInfo;

namespace zox {

namespace {

// UTF-8 bytes of U+FFFD, the character that replaces anything XML 1.0 does not allow.
char const kReplacement[] = "\xEF\xBF\xBD";

// Test cases are built up in m_cases because the counts in the opening tags are only known after
// the last file; end() writes the whole document at once.
class JunitFormWriter : public FormWriter {
 public:
  JunitFormWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_catalog(catalog), m_settings(settings) {}

  // Nothing is written yet: the header needs the counts.
  void begin(Report const&) override {}

  void file(ReportedFile const& file) override {
    std::string const path = xmlEscaped(m_settings.sourceRoot.shown(file.path), true);
    // Every reported file counts as a test, even one that passes.
    ++m_tests;
    // The start tag is left open so that it can end as an empty element "/>" or as ">" followed by
    // failures.
    m_cases += "    <testcase classname=\"zox\" name=\"" + path + "\" file=\"" + path + "\"";
    bool open = false;
    for (ReportedDiagnostic const& reported : file.diagnostics) {
      ZOXDiagnostic const* d = reported.record;
      // Any flag set means the diagnostic is suppressed or hidden; only records with no flags can
      // fail.
      if (d->flags != 0) continue;
      ZOXMessageInfo const& info = m_catalog.lookup(*d);
      if (!junitFailure(info.level, m_settings.failOnLevel)) continue;
      if (!open) m_cases += ">\n";
      open = true;
      ++m_failures;
      std::string lines;
      textLines(*d, lines);
      // lines always ends in '\n', so this is the top-level record's own line, e.g. "a.c:3:5:
      // error: text [L 12]", without its sub-records.
      std::string const first = lines.substr(0, lines.find('\n'));
      m_cases += "      <failure type=\"" +
                 xmlEscaped(ruleId(static_cast<int>(d->language), d->messageNumber, m_settings.language), true) +
                 "\" message=\"" + xmlEscaped(first, true) + "\">" + xmlEscaped(lines, false) + "</failure>\n";
    }
    // A file with no failure becomes a self-closing, passing test case.
    m_cases += open ? "    </testcase>\n" : "/>\n";
  }

  void end(Report const& report) override {
    // Each load failure adds one test and one error, after all file test cases.
    for (LoadFailure const& failure : report.failures()) {
      ++m_tests;
      ++m_errors;
      // The detail is appended in parentheses only when there is one.
      std::string const why = "cannot load error file '" + failure.errorFile + "': " + failure.reason +
                              (failure.detail.empty() ? "" : " (" + failure.detail + ")");
      m_cases += "    <testcase classname=\"zox\" name=\"" + xmlEscaped(failure.source, true) +
                 "\">\n      <error type=\"load\" message=\"" + xmlEscaped(why, true) + "\"/>\n    </testcase>\n";
    }
    // The same attribute string heads both the testsuites and the testsuite element.
    std::string const counts = " tests=\"" + std::to_string(m_tests) + "\" failures=\"" + std::to_string(m_failures) +
                               "\" errors=\"" + std::to_string(m_errors) + "\"";
    m_out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"zox\"" << counts << ">\n"
          << "  <testsuite name=\"zox\"" << counts << " skipped=\"0\">\n"
          << m_cases << "  </testsuite>\n</testsuites>\n";
  }

 private:
  // The lines of a record and its sub-records in the text form, each ending in a line feed.
  void textLines(ZOXDiagnostic const& d, std::string& out) {
    ZOXMessageInfo const& info = m_catalog.lookup(d);
    // A record without a file name gets a placeholder in place of "path:line:column".
    if (d.fileName.empty()) {
      out += "<no location>";
    } else {
      out += singleLine(m_settings.sourceRoot.shown(d.fileName)) + ':' + std::to_string(d.line) + ':' +
             std::to_string(d.column);
    }
    out += std::string(": ") + severityOf(info.level) + ": " +
           singleLine(ZOXFormatMessageText(info.text, d.parameters)) + " [" + singleLine(info.levelName) + ' ' +
           std::to_string(d.messageNumber) + "]\n";
    // Sub-records follow their parent depth-first, so nesting shows as consecutive lines.
    for (ZOXDiagnostic const* sub : d.subDiagnostics) {
      if (sub) textLines(*sub, out);
    }
  }

  OutputSink& m_out;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::string m_cases;
  int m_tests = 0;
  int m_failures = 0;
  int m_errors = 0;
};

}  // namespace

std::string xmlEscaped(std::string const& text, bool attribute) {
  // The replacement rule runs first, so the loop below only ever sees well-formed UTF-8 and passes
  // bytes of 0x80 and above through.
  std::string const valid = validUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += attribute ? "&quot;" : "\"";
        continue;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        continue;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        continue;
      // A carriage return is always written as a reference, even in character data, so that
      // parsers do not turn it into a line feed.
      case '\r':
        out += "&#13;";
        continue;
      default:
        break;
    }
    // The remaining C0 bytes are not allowed in XML 1.0 and become U+FFFD.
    if (c < 0x20) {
      out += kReplacement;
    } else if (c == 0xEF && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(valid[i + 2]) & 0xFE) == 0xBE) {
      out += kReplacement;  // U+FFFE, U+FFFF
      // Skips the two bytes already consumed with the lead byte.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// With failOnLevel -1 every level fails; with failOnLevel 2, level 1 passes and levels 2 and 3
// fail.
bool junitFailure(int level, int failOnLevel) { return failOnLevel < 0 || level >= failOnLevel; }

std::unique_ptr<FormWriter> makeJunitWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings) {
  return std::unique_ptr<FormWriter>(new JunitFormWriter(out, catalog, settings));
}

}  // namespace zox
