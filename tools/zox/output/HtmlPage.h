// HtmlPage: the writer of the HTML form (HtmlWriter.h says what the page holds), shared by the files that write its
// parts: HtmlPage.cpp the page's frame, header, table frame, data blocks and escaping; HtmlSourceView.cpp a file's
// source with its diagnostics and their steps; HtmlCharts.cpp the overview with its totals and bar charts. Only
// these files include this header.
#ifndef VELK_TOOLS_ZOX_OUTPUT_HTMLPAGE_H
#define VELK_TOOLS_ZOX_OUTPUT_HTMLPAGE_H

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/FormWriter.h"

namespace zox {

// The states of a diagnostic the page shows, in the order of the summary's counts; 0 is active.
int const kHtmlStates = 5;
extern char const* const kHtmlStateNames[kHtmlStates];

// The state of a diagnostic: the first that applies, in the order of the summary's counts.
int htmlStateOf(unsigned int flags);

// The page is handed to the sink in chunks of about this many bytes.
std::size_t const kHtmlChunk = 1 << 16;
// Bars of a chart at most.
std::size_t const kChartBars = 20;

class HtmlPage : public FormWriter {
 public:
  HtmlPage(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings)
      : m_out(out), m_catalog(catalog), m_settings(settings) {}

  void begin(Report const& report) override;
  void file(ReportedFile const& file) override;
  void end(Report const& report) override;

  // One file of the page's file list: every file a diagnostic or a step is located in.
  struct FileEntry {
    std::string path;   // as the results interface gives it
    std::string shown;  // relative to the source root when below it
    int readable = -1;  // -1 not yet known
    bool viewed = false;
    bool referenced = false;
    int reported = 0;
  };

  // One rule of the page's rule list.
  struct RuleEntry {
    std::string id;
    std::string levelName;
    int level = 0;
    char const* severity = "";
    std::string text;
    int reported = 0;
    std::array<int, kHtmlStates> all{};  // every top-level diagnostic, shown or not, by state
  };

  // One bar of a chart.
  struct Bar {
    std::string label;
    std::string tooltip;
    std::string href;
    std::string cssClass;
    int value = 0;
  };

 private:
  // A reported diagnostic as the page shows it.
  struct Shown {
    VELK::ZOXAPI::ZOXDiagnostic const* d = nullptr;
    int id = 0;
    int state = 0;
    int rule = 0;
    BaselineState baseline = BaselineState::kNone;  // against a baseline report, when one is compared
    std::string message;  // escaped
  };

  bool comparing() const { return m_settings.selection && m_settings.selection->comparing(); }

  // HtmlPage.cpp: the buffer, the file and rule lists, the frame and the data blocks.
  void flush();
  void flushIfFull();
  void text(std::string const& t);
  void number(int n);
  void term(char const* name, std::string const& value);
  void problems(Report const& report);
  std::vector<Shown> shownRecords(ReportedFile const& file);
  void rows(int fid, std::vector<Shown> const& records);
  int fileId(std::string const& path);
  std::string sourcePath(std::string const& path) const { return m_settings.sourceRoot.sourceFile(path); }
  int ruleIndex(VELK::ZOXAPI::ZOXDiagnostic const& d);
  int ruleIndex(int language, int messageNumber, VELK::ZOXAPI::ZOXDiagnostic const* record = nullptr);
  void tableSection();
  void absentRows();
  static bool hasSection(FileEntry const& entry);
  void meta(Report const& report);

  // HtmlSourceView.cpp: a file's source with its diagnostics.
  bool readable(int fid);
  void placeLink(VELK::ZOXAPI::ZOXDiagnostic const& d, bool withPath = true);
  void steps(VELK::ZOXAPI::ZOXDiagnostic const& d);
  bool stepItems(VELK::ZOXAPI::ZOXDiagnostic const& d, int depth);
  void diagnostic(Shown const& r);
  void lineRow(std::string const& sectionId, int line, std::string const& code, std::size_t cut, bool missing);
  void sourceView(int fid, std::vector<Shown> const& records);

  // HtmlCharts.cpp: the overview.
  void barChart(char const* id, std::string const& title, std::vector<Bar> const& bars);
  void overview(Report const& report);
  void totals();
  void charts();

  OutputSink& m_out;
  MessageCatalog& m_catalog;
  WriterSettings const& m_settings;
  std::string m_buf;
  std::unordered_map<std::string, int> m_fileIds;
  std::vector<FileEntry> m_files;
  std::unordered_map<long long, int> m_ruleKeys;  // language and message number
  std::vector<RuleEntry> m_rules;
  int m_nextId = 0;
};

}  // namespace zox

#endif
