// The text and JSON forms of a report (see ReportWriter.h).
#include "ReportWriter.h"

#include <ostream>
#include <sstream>

#include "MessageText.h"

using VELK::ZOXAPI::ZOXDiagnostic;

namespace zox {

namespace {

// Entry i of both tables belongs to flag bit i (1u << i), and the loops over bits 0 to 3 index
// them, so the two keep the same order with four entries each.
char const* const kFlagNames[] = {"suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline", "macro-hidden"};
char const* const kFlagMarks[] = {"[suppressed by comment]", "[hidden by pragma]", "[suppressed by baseline]",
                                  "[hidden in macro expansion]"};

// A record without a file name has no position; otherwise the display path is followed by line and
// column, as in "a/b.c:12:5".
std::string position(ZOXDiagnostic const& d, std::string const& base) {
  if (d.fileName.empty()) return "<no location>";
  std::ostringstream out;
  out << displayPath(d.fileName, base) << ":" << d.line << ":" << d.column;
  return out.str();
}

// Indents two spaces per depth level, writes position, level name, number and formatted text, one
// mark per set flag in bit order, then the non-null sub-records depth first one level deeper.
void writeRecord(std::ostream& out, ZOXDiagnostic const& d, int depth, MessageCatalog& catalog,
                 WriterSettings const& settings) {
  MessageInfo const& info = catalog.lookup(d.messageNumber);
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << position(d, settings.baseDirectory) << ": "
      << info.levelName << " " << d.messageNumber << ": " << formatMessageText(info.text, d.parameters);
  for (int bit = 0; bit < 4; ++bit) {
    if (d.flags & (1u << bit)) out << " " << kFlagMarks[bit];
  }
  out << "\n";
  for (ZOXDiagnostic const* sub : d.subDiagnostics) {
    if (sub) writeRecord(out, *sub, depth + 1, catalog, settings);
  }
}

// ordered_json keeps keys in insertion order; "subDiagnostics" is always present, an empty array
// when there are no non-null sub-records.
nlohmann::ordered_json recordToJson(ZOXDiagnostic const& d, MessageCatalog& catalog) {
  MessageInfo const& info = catalog.lookup(d.messageNumber);
  nlohmann::ordered_json j;
  j["language"] = static_cast<int>(d.language);
  j["fileName"] = d.fileName;
  j["line"] = d.line;
  j["column"] = d.column;
  j["messageNumber"] = d.messageNumber;
  j["parameters"] = d.parameters;
  j["flags"] = d.flags;
  j["levelName"] = info.levelName;
  j["level"] = info.level;
  j["message"] = formatMessageText(info.text, d.parameters);
  j["suppression"] = flagNames(d.flags);
  nlohmann::ordered_json subs = nlohmann::ordered_json::array();
  for (ZOXDiagnostic const* sub : d.subDiagnostics) {
    if (sub) subs.push_back(recordToJson(*sub, catalog));
  }
  j["subDiagnostics"] = std::move(subs);
  return j;
}

}  // namespace

// Bits above 3 are ignored; flags 5 (bits 0 and 2) give "suppressed-by-comment",
// "suppressed-by-baseline".
std::vector<std::string> flagNames(unsigned int flags) {
  std::vector<std::string> names;
  for (int bit = 0; bit < 4; ++bit) {
    if (flags & (1u << bit)) names.push_back(kFlagNames[bit]);
  }
  return names;
}

std::string recordMessage(ZOXDiagnostic const& record, MessageCatalog& catalog) {
  return formatMessageText(catalog.lookup(record.messageNumber).text, record.parameters);
}

// Strips base and one '/' only on a whole path component: with base "/work/src", "/work/src/a/b.c"
// becomes "a/b.c", while "/work/srcx/a.c" and "/work/src" itself stay as given.
std::string displayPath(std::string const& path, std::string const& base) {
  if (base.empty() || path.size() <= base.size() + 1) return path;
  if (path.compare(0, base.size(), base) != 0) return path;
  // A base ending in '/' already holds the separator, so only its own length is cut.
  if (base.back() == '/') return path.substr(base.size());
  if (path[base.size()] != '/') return path;
  return path.substr(base.size() + 1);
}

std::string summaryLine(Summary const& s, std::size_t failures) {
  // Only 1 takes the singular: 0 files, 1 file, 2 files.
  auto plural = [](int n, char const* one, char const* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line = "Summary: " + plural(s.files, "file", "files") + ", " +
                     plural(s.diagnostics, "diagnostic", "diagnostics") + " (" + std::to_string(s.active) +
                     " active, " + std::to_string(s.suppressedByComment) + " suppressed by comment, " +
                     std::to_string(s.suppressedByBaseline) + " suppressed by baseline, " + std::to_string(s.hidden) +
                     " hidden), " + plural(s.syntaxErrors, "syntax error", "syntax errors");
  // The clause appears only when some error file failed, e.g. "; 2 error files of 10 could not be
  // loaded".
  if (failures > 0) {
    line += "; " + plural(static_cast<int>(failures), "error file", "error files") + " of " +
            std::to_string(s.sources) + " could not be loaded";
  }
  return line;
}

void writeText(std::ostream& out, Report const& report, MessageCatalog& catalog, WriterSettings const& settings) {
  for (FileReport const& file : report.files()) {
    for (ZOXDiagnostic const* d : file.diagnostics) {
      // Flagged records are written only with showSuppressed, yet the summary line counts them
      // either way, since it comes from the report's Summary.
      if (!d || (d->flags != 0 && !settings.showSuppressed)) continue;
      writeRecord(out, *d, 0, catalog, settings);
    }
  }
  out << summaryLine(report.summary(), report.failures().size()) << "\n";
}

// Unlike the text form, every non-null record goes into the document whatever its flags; files,
// failures and summary follow the header keys in insertion order.
nlohmann::ordered_json reportToJson(Report const& report, MessageCatalog& catalog, WriterSettings const& settings) {
  nlohmann::ordered_json doc;
  doc["tool"] = "zox";
  doc["outputDirectory"] = settings.outputDirectory;
  doc["language"] = settings.language;
  doc["messageFile"] = catalog.fileName();
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (FileReport const& file : report.files()) {
    nlohmann::ordered_json f;
    f["path"] = file.path;
    f["syntaxErrors"] = file.syntaxErrors;
    nlohmann::ordered_json diagnostics = nlohmann::ordered_json::array();
    for (ZOXDiagnostic const* d : file.diagnostics) {
      if (d) diagnostics.push_back(recordToJson(*d, catalog));
    }
    f["diagnostics"] = std::move(diagnostics);
    files.push_back(std::move(f));
  }
  doc["files"] = std::move(files);
  nlohmann::ordered_json failures = nlohmann::ordered_json::array();
  for (LoadFailure const& failure : report.failures()) {
    // Each failure becomes an object of its three fields, in the report's failure order.
    failures.push_back({{"source", failure.source}, {"errorFile", failure.errorFile}, {"reason", failure.reason}});
  }
  doc["failures"] = std::move(failures);
  Summary const& s = report.summary();
  doc["summary"] = {{"sources", s.sources},
                    {"loaded", s.loaded},
                    {"files", s.files},
                    {"diagnostics", s.diagnostics},
                    {"active", s.active},
                    {"suppressedByComment", s.suppressedByComment},
                    {"suppressedByBaseline", s.suppressedByBaseline},
                    {"hidden", s.hidden},
                    {"syntaxErrors", s.syntaxErrors}};
  return doc;
}

}  // namespace zox
