// The HTML form of zox report, run as a process: the page itself (self-contained, every text escaped, well-formed
// UTF-8, a Content-Security-Policy that admits exactly its own script) and, in headless Chromium, what it renders
// for the bundled example and for generated projects: the table's rows, filters from the query string, source
// views with diagnostics at their lines, chain steps linking to their lines, injected markup that stays text, and
// the page with scripts off. The browser tests are skipped when Chromium is not installed (scripts/deps.sh
// installs it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "output/HtmlWriter.h"
#include "output/TextSafety.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_Filename.h"

namespace {

std::string const kZox = VELK_ZOX_EXE;
std::string const kExampleOut = VELK_EXAMPLE_OUT;
std::string const kProject = std::string(VELK_SOURCE_DIR) + "/examples/project";
std::string const kMsgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

std::string quote(std::string const& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int shell(std::string const& command) {
  int const raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Writes the HTML report of sources (shell words) into page; returns zox's exit status.
int writeReport(std::string const& outputDir, std::string const& sourceRoot, std::string const& sources,
                std::string const& page, std::string const& extra = "", std::string const& prefix = "") {
  return shell("cd " + quote(sourceRoot) + " && " + prefix + quote(kZox) + " report --format html --output " + quote(page) +
               " --output-dir " + quote(outputDir) + " --msg-file " + quote(kMsgFile) + " " + extra + " " + sources +
               " 2>/dev/null");
}

int count(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The first submatch of pattern in text; empty when it does not match.
std::string capture(std::string const& text, std::string const& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// Headless Chromium: the browser named by VELK_CHROMIUM, else chromium on the PATH; empty when there is none.
std::string chromium() {
  char const* named = std::getenv("VELK_CHROMIUM");
  if (named && *named) return named;
  for (char const* candidate : {"chromium", "chromium-browser"}) {
    if (shell(std::string("command -v ") + candidate + " >/dev/null 2>&1") == 0) return candidate;
  }
  return "";
}

// The document as Chromium has it after the page's script ran, serialised.
std::string renderedDom(std::string const& page, std::string const& query = "") {
  velktest::TempDir profile;
  std::string const command =
      "timeout 120 " + quote(chromium()) +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-extensions --user-data-dir=" + quote(profile.path()) +
      " --dump-dom " + quote("file://" + page + query) + " >" + quote(profile.file("dom")) + " 2>/dev/null";
  EXPECT_EQ(shell(command), 0) << command;
  return velktest::readFile(profile.file("dom"));
}

// The id of the section of a file (by its path as shown), e.g. "f3".
std::string sectionOf(std::string const& dom, std::string const& shownPath) {
  return capture(dom, "<section class=\"file\" id=\"(f[0-9]+)\"><h3><a href=\"#f[0-9]+\">" + shownPath + "</a>");
}

// The number of rows the table shows, and the number of diagnostics its status line counts (after filters).
int tableRows(std::string const& dom) {
  std::string const body = capture(dom, "<table id=\"diagnostics\"[^>]*>[\\s\\S]*?<tbody>([\\s\\S]*?)</tbody>");
  return count(body, "<tr");
}
int statusCount(std::string const& dom) {
  std::string const n = capture(dom, "id=\"status\" data-count=\"([0-9]+)\"");
  return n.empty() ? -1 : std::atoi(n.c_str());
}

// A project written here: source files with real text and the error files an analyser would have written.
class GeneratedProject {
 public:
  GeneratedProject() : root(dir.path() + "/project"), out(dir.path() + "/out") { dir.write("out/.keep", ""); }

  struct Diagnostic {
    int line;
    int column;
    int number;
    std::vector<std::string> parameters;
    std::vector<std::pair<int, int>> callers;  // called from (line, column) of src/main.c, innermost first
    std::string includedFrom;                  // when set, the record lies in header "include/h.h", included here
  };

  std::string source(std::string const& relative, std::string const& text) const {
    return dir.write("project/" + relative, text);
  }

  void errors(std::string const& relative, std::vector<Diagnostic> const& diagnostics) const {
    std::string const path = root + "/" + relative;
    QL_String const errorFile =
        M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8(path.c_str()));
    U_BPtr<M_OutputRavedi> writer = M_OutputRavedi::create(errorFile);
    ASSERT_TRUE(writer.isSet());
    writer->writeSessionStart();
    U_Filename const file(path.c_str(), path.c_str());
    for (Diagnostic const& d : diagnostics) {
      U_Location location(file, d.line, d.column);
      if (!d.includedFrom.empty()) {
        std::string const header = root + "/include/h.h";
        location = U_Location(U_Location(file, std::atoi(d.includedFrom.c_str()), 1),
                              U_Filename(header.c_str(), header.c_str()), d.line, d.column);
      }
      std::string const callerFile = root + "/src/main.c";
      for (auto const& caller : d.callers) {
        location = location.addCalledFromLocation(
            U_Location(U_Filename(callerFile.c_str(), callerFile.c_str()), caller.first, caller.second));
      }
      U_BPtr<M_Diagnostic> record(new M_Diagnostic(d.number, location));
      for (std::string const& p : d.parameters) record->addParameter(U_String(p.c_str()));
      writer->writeDiagnostic(*record);
    }
    writer->close();
  }

  velktest::TempDir dir;
  std::string root;
  std::string out;
};

std::string lines(int n, std::string const& prefix) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += prefix + std::to_string(i) + ";\n";
  return text;
}

// Markup in parameters, a file name and a source: every one must stay text.
std::string const kScriptParameter = "<script>document.title='pwned'</script>";
std::string const kImageParameter = "\"><img src=x onerror=\"document.body.dataset.pwned=1\">";
std::string const kHostileSource = "src/<i>odd</i> \"name\" caf\xE9.c";

class HostileProject : public GeneratedProject {
 public:
  HostileProject() {
    source(kHostileSource, "int a;\n<script>document.title='source'</script>\nbad \xFF\xFE byte\r\nctl \x01\x7F end\n" +
                               std::string(3 * zox::kHtmlLineLimit, 'y') + "\xE2\x82\xAC" + "\nlast\n");
    errors(kHostileSource, {{1, 5, 2012, {kScriptParameter}, {}, ""},
                            {2, 1, 3101, {kImageParameter, "</script><script>document.body.dataset.pwned=2</script>"},
                             {}, ""},
                            {3, 5, 2012, {"bad\xFF" "byte \x01 ctl"}, {}, ""},
                            {5, 2, 2012, {"long"}, {}, ""}});
  }
  std::string sources() const { return quote(root + "/" + kHostileSource); }
};

TEST(ZoxHtmlTest, PageIsSelfContainedEscapedAndAdmitsOnlyItsOwnScript) {
  HostileProject const project;
  std::string const page = project.dir.file("report.html");
  ASSERT_EQ(writeReport(project.out, project.root, project.sources(), page), 0);
  std::string const html = velktest::readFile(page);

  EXPECT_TRUE(zox::isValidUtf8(html.data(), html.size()));
  // Markup from parameters, the file name and the source shows as text.
  EXPECT_EQ(count(html, "<img"), 0);
  EXPECT_EQ(count(html, "<i>"), 0);
  EXPECT_NE(html.find("&lt;script&gt;document.title=&#39;pwned&#39;&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("&quot;&gt;&lt;img src=x onerror=&quot;document.body.dataset.pwned=1&quot;&gt;"),
            std::string::npos);
  EXPECT_NE(html.find("<code>&lt;script&gt;document.title=&#39;source&#39;&lt;/script&gt;</code>"),
            std::string::npos);
  EXPECT_NE(html.find("src/&lt;i&gt;odd&lt;/i&gt; &quot;name&quot; caf\xEF\xBF\xBD.c"), std::string::npos);
  // In the data blocks, '<' is escaped so that no text can end them.
  EXPECT_NE(html.find("\"src/\\u003ci\\u003eodd\\u003c/i\\u003e \\\"name\\\" caf\xEF\xBF\xBD.c\""),
            std::string::npos);
  // Ill-formed bytes, carriage returns and control characters in the source.
  EXPECT_NE(html.find("<code>bad \xEF\xBF\xBD\xEF\xBF\xBD byte</code>"), std::string::npos);
  EXPECT_NE(html.find("<code>ctl \xE2\x90\x81\xE2\x90\xA1 end</code>"), std::string::npos);
  // A long line is cut at the limit, on a character boundary.
  EXPECT_NE(html.find("<code>" + std::string(zox::kHtmlLineLimit, 'y') + "<span class=\"cut\">\xE2\x80\xA6 " +
                      std::to_string(2 * zox::kHtmlLineLimit + 3) + " more bytes</span></code>"),
            std::string::npos);

  // Scripts: one data block per file, the metadata and the page's own script, which the policy names by hash.
  EXPECT_EQ(count(html, "<script"), 3);
  EXPECT_EQ(count(html, "<script type=\"application/json\""), 2);
  std::string const script = capture(html, "<script>([\\s\\S]*?)</script>\\s*</body>");
  ASSERT_FALSE(script.empty());
  std::string const hash =
      QCryptographicHash::hash(QByteArray(script.data(), static_cast<int>(script.size())),
                               QCryptographicHash::Sha256).toBase64().toStdString();
  std::string const policy = capture(html, "<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'sha256-" + hash + "';"), std::string::npos) << policy;
  // Nothing is loaded from elsewhere: the only URI is the SVG namespace.
  EXPECT_FALSE(std::regex_search(html, std::regex("<[a-zA-Z][^<>]*\\s(src|srcset|data)=")));
  EXPECT_EQ(count(html, "<link"), 0);
  EXPECT_EQ(count(html, "://"), count(html, "xmlns=\"http://www.w3.org/2000/svg\""));
}

// Sources in another encoding are decoded when it is named; an unknown name is a usage error, and a page that cannot
// be created an output failure.
TEST(ZoxHtmlTest, SourceEncodingAndStatus) {
  GeneratedProject const project;
  std::string const path = project.source("src/latin.c", "char const* s = \"caf\xE9\";\n");
  project.errors("src/latin.c", {{1, 1, 2012, {"s"}, {}, ""}});
  std::string const page = project.dir.file("report.html");
  struct Case {
    std::string extra;
    std::string output;
    int status;
    std::string line;  // the source line as shown; empty: no page
  };
  Case const cases[] = {
      {"", page, 0, "char const* s = &quot;caf\xEF\xBF\xBD&quot;;"},
      {"--source-encoding ISO-8859-1", page, 0, "char const* s = &quot;caf\xC3\xA9&quot;;"},
      {"--source-encoding windows-1252", page, 0, "char const* s = &quot;caf\xC3\xA9&quot;;"},
      {"--source-encoding UTF-8", page, 0, "char const* s = &quot;caf\xEF\xBF\xBD&quot;;"},
      {"--source-encoding no-such-encoding", page, 2, ""},
      {"", project.dir.path() + "/missing/report.html", 4, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.extra + " " + c.output);
    std::remove(page.c_str());
    EXPECT_EQ(writeReport(project.out, project.root, quote(path), c.output, c.extra), c.status);
    std::string const html = velktest::readFile(page);
    if (c.line.empty()) {
      EXPECT_EQ(html, "");
    } else {
      EXPECT_NE(html.find("<code>" + c.line + "</code>"), std::string::npos);
    }
  }
}

// UTF-16 sources are decoded before they are split into lines (the line feed is two bytes there), with or without a
// byte order mark, and a last byte that begins no whole character shows as U+FFFD. Their fingerprints hash the
// decoded line texts: the same as those of the source in UTF-8.
TEST(ZoxHtmlTest, Utf16SourcesAreDecodedBeforeTheyAreSplit) {
  std::string const text = "int a;\nchar const* s = \"caf\xC3\xA9\";\r\nint \xE2\x82\xAC = 3;\nlast\n";
  auto const encode = [&text](bool bigEndian, bool mark) {
    QString const decoded = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (QChar const c : decoded) {
      char const high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  std::vector<std::string> const shown = {"int a;", "char const* s = &quot;caf\xC3\xA9&quot;;", "int \xE2\x82\xAC = 3;",
                                          "last"};
  struct Case {
    char const* encoding;
    std::string bytes;
    std::string tail;  // a last line after "last"; empty: none
  };
  Case const cases[] = {
      {"UTF-16LE", encode(false, false), ""},
      {"UTF-16LE", encode(false, true), ""},
      {"UTF-16BE", encode(true, false), ""},
      {"UTF-16", encode(true, true), ""},
      {"UTF-16LE", encode(false, false) + "x", "\xEF\xBF\xBD"},
  };
  GeneratedProject const project;
  project.errors("src/wide.c", {{2, 1, 2012, {"s"}, {}, ""}, {4, 1, 2012, {"s"}, {}, ""}});
  std::string const page = project.dir.file("report.html");
  auto const fingerprints = [&](std::string const& extra) {
    velktest::CommandRun const run = velktest::runCommand(
        "cd " + quote(project.root) + " && " + quote(kZox) + " report --format json --output-dir " +
        quote(project.out) + " --msg-file " + quote(kMsgFile) + " " + extra + " src/wide.c");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string found;
    for (std::size_t at = run.out.find("\"fingerprint\": \""); at != std::string::npos;
         at = run.out.find("\"fingerprint\": \"", at + 1))
      found += run.out.substr(at + 16, 16) + " ";
    return found;
  };
  project.source("src/wide.c", text);
  std::string const inUtf8 = fingerprints("");
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + (c.tail.empty() ? "" : " with a byte left over"));
    project.source("src/wide.c", c.bytes);
    std::remove(page.c_str());
    ASSERT_EQ(
        writeReport(project.out, project.root, "src/wide.c", page, std::string("--source-encoding ") + c.encoding), 0);
    std::string const html = velktest::readFile(page);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      std::string const id = "f0-L" + std::to_string(i + 1);
      EXPECT_NE(html.find(id + "\">" + std::to_string(i + 1) + "</a><code>" + shown[i] + "</code>"), std::string::npos)
          << shown[i];
    }
    bool const tail = html.find("f0-L5\">5</a><code>" + c.tail + "</code>") != std::string::npos;
    EXPECT_EQ(tail, !c.tail.empty());
    EXPECT_EQ(html.find("f0-L6\""), std::string::npos);
    EXPECT_EQ(fingerprints(std::string("--source-encoding ") + c.encoding), inUtf8);
  }
  // Read byte for byte, the UTF-16 text is other text: other fingerprints.
  EXPECT_NE(fingerprints(""), inUtf8);
}

// A FIFO in place of a source is not opened for reading (it would block the report forever): its section says why
// and still lists the diagnostics.
TEST(ZoxHtmlTest, ASourceThatIsAFifoIsNotRead) {
  GeneratedProject const project;
  std::string const path = project.source("src/pipe.c", "");
  std::remove(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  project.errors("src/pipe.c", {{1, 1, 2012, {"s"}, {}, ""}});
  std::string const page = project.dir.file("report.html");
  EXPECT_EQ(writeReport(project.out, project.root, quote(path), page, "", "timeout 60 "), 0);
  std::string const html = velktest::readFile(page);
  EXPECT_NE(html.find("cannot be read (it is not a regular file)"), std::string::npos);
}

// --output FILE replaces a report only with a complete one: a run that fills the disk leaves the previous file exactly
// as it was and nothing beside it; a run that succeeds replaces it and keeps its permissions.
TEST(ZoxHtmlTest, OutputFileIsReplacedOnlyByACompleteReport) {
  GeneratedProject const project;
  std::string const path = project.source("src/big.c", lines(400, "int v"));
  std::vector<GeneratedProject::Diagnostic> diagnostics;
  for (int i = 1; i <= 400; ++i) diagnostics.push_back({i, 5, 2012, {std::string(100, 'p')}, {}, ""});
  project.errors("src/big.c", diagnostics);

  std::string const kept = project.dir.write("report.html", "previous report\n");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  EXPECT_EQ(writeReport(project.out, project.root, quote(path), kept), 0);
  EXPECT_EQ(velktest::readFile(kept).rfind("<!DOCTYPE html>", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  velktest::SmallDisk const disk(project.dir.file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  std::string const page = disk.file("report.html");
  std::ofstream(page) << "previous report\n";
  EXPECT_EQ(writeReport(project.out, project.root, quote(path), page), 4);
  EXPECT_EQ(velktest::readFile(page), "previous report\n");
  EXPECT_EQ(shell("test $(ls -A " + quote(project.dir.file("disk")) + " | wc -l) -eq 1"), 0);
}

TEST(ZoxHtmlTest, EscapingOfTextsAndScriptData) {
  struct Case {
    std::string in;
    std::string html;
    std::string json;
  };
  Case const cases[] = {
      {"plain", "plain", "\"plain\""},
      {"<a href='x'>&amp;\"</a>", "&lt;a href=&#39;x&#39;&gt;&amp;amp;&quot;&lt;/a&gt;",
       "\"\\u003ca href='x'\\u003e\\u0026amp;\\\"\\u003c/a\\u003e\""},
      {"</script><!--", "&lt;/script&gt;&lt;!--", "\"\\u003c/script\\u003e\\u003c!--\""},
      {"tab\tline\nnul" + std::string(1, '\0') + "del\x7F", "tab\tline\xE2\x90\x8Anul\xE2\x90\x80" "del\xE2\x90\xA1",
       "\"tab\\u0009line\\u000anul\\u0000del\x7F\""},
      {"caf\xE9 \\ \xE2\x82\xAC", "caf\xEF\xBF\xBD \\ \xE2\x82\xAC", "\"caf\xEF\xBF\xBD \\\\ \xE2\x82\xAC\""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(zox::htmlText(c.in), c.html);
    std::string json;
    zox::appendScriptJsonString(json, c.in);
    EXPECT_EQ(json, c.json);
  }
}

class ZoxHtmlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (chromium().empty()) GTEST_SKIP() << "Chromium not installed (scripts/deps.sh installs it)";
  }
};

TEST_F(ZoxHtmlBrowserTest, TheExampleReport) {
  velktest::TempDir temp;
  std::string const page = temp.file("example.html");
  std::string const sources = "src/main.cpp src/shapes.cpp src/legacy.c";
  struct Case {
    std::string extra;
    std::string query;
    int rows;
  };
  // The example reports 13 diagnostics: 10 active, 3 suppressed or hidden.
  Case const cases[] = {{"", "", 10},
                        {"--show-suppressed", "", 13},
                        {"--show-suppressed", "?state=suppressed%20by%20comment", 1},
                        {"--show-suppressed", "?file=shapes", 2},
                        {"", "?level=error", 3},
                        {"", "?size=4&page=3", 2}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.extra + c.query);
    ASSERT_EQ(writeReport(kExampleOut, kProject, sources, page, c.extra), 0);
    std::string const dom = renderedDom(page, c.query);
    EXPECT_EQ(statusCount(dom), c.query.find("size") == std::string::npos ? c.rows : 10);
    EXPECT_EQ(tableRows(dom), c.rows);
  }

  // Sorted by line, descending, in shapes.cpp: line 15 first.
  std::string const dom = renderedDom(page, "?file=shapes.cpp&sort=-line");
  std::string const rows = capture(dom, "<table id=\"diagnostics\"[^>]*>[\\s\\S]*?<tbody>([\\s\\S]*?)</tbody>");
  EXPECT_NE(rows.find("<td><a href=\"#d9\">15</a></td>"), std::string::npos);
  EXPECT_LT(rows.find(">15</a></td>"), rows.find(">5</a></td>"));

  // The division by zero shows right below line 5 of shapes.cpp; its call chain is two steps that link to lines 9
  // and 17 of the same file, whose rows exist with their numbers.
  std::string const shapes = sectionOf(dom, "src/shapes.cpp");
  ASSERT_FALSE(shapes.empty());
  std::string const line5 = "<div class=\"ln\" id=\"" + shapes + "-L5\"><a href=\"#" + shapes + "-L5\">5</a><code>";
  std::size_t const at = dom.find(line5);
  ASSERT_NE(at, std::string::npos);
  std::size_t const diagnostic = dom.find("<div class=\"dg sev-error\"", at);
  EXPECT_EQ(diagnostic, dom.find("</div>\n", at) + 7);
  std::string const block = dom.substr(diagnostic, dom.find("</div>\n", diagnostic) - diagnostic);
  EXPECT_NE(block.find("Division by zero: 'whole' is 0 on this path."), std::string::npos);
  std::regex const step("<li class=\"depth[0-9]\"><a class=\"place\" href=\"#" + shapes +
                        "-L([0-9]+)\">src/shapes.cpp:([0-9]+):[0-9]+</a> <span class=\"msg\">Called from here.");
  std::vector<std::string> targets;
  for (std::sregex_iterator it(block.begin(), block.end(), step), end; it != end; ++it) {
    EXPECT_EQ((*it)[1].str(), (*it)[2].str());
    targets.push_back((*it)[1].str());
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"9", "17"}));
  for (std::string const& line : targets) {
    EXPECT_NE(dom.find("id=\"" + shapes + "-L" + line + "\"><a href=\"#" + shapes + "-L" + line + "\">" + line + "<"),
              std::string::npos);
  }
}

TEST_F(ZoxHtmlBrowserTest, InjectedMarkupStaysText) {
  HostileProject const project;
  std::string const page = project.dir.file("report.html");
  ASSERT_EQ(writeReport(project.out, project.root, project.sources(), page), 0);
  std::string const dom = renderedDom(page);
  EXPECT_EQ(statusCount(dom), 4);
  EXPECT_EQ(tableRows(dom), 4);
  EXPECT_NE(dom.find("<title>zox report</title>"), std::string::npos);
  EXPECT_EQ(dom.find("pwned=\""), std::string::npos);
  EXPECT_EQ(count(dom, "<img"), 0);
  // The table shows the message texts as text, markup included.
  EXPECT_NE(dom.find("<td>Local variable '&lt;script&gt;document.title='pwned'&lt;/script&gt;' is never used.</td>"),
            std::string::npos);
}

// Compared with a baseline: the table has a baseline state per row and a filter by it (also from the query string),
// the baseline's diagnostics that are gone are rows of their own with what the baseline recorded, and their texts
// stay text. The baseline run had, in src/a.c, 2012 'keep', 2012 'fixed' and a 3101 whose parameters are markup,
// and in src/gone.c (not analysed any more) a 6001; the current run has 2012 'keep' and two new ones in src/a.c.
TEST_F(ZoxHtmlBrowserTest, AComparisonFiltersByBaselineStateAndListsAbsentDiagnostics) {
  GeneratedProject const project;
  std::string const a = project.source("src/a.c", lines(20, "int v"));
  project.source("src/gone.c", lines(20, "int g"));
  project.errors("src/a.c", {{3, 5, 2012, {"keep"}, {}, ""},
                             {5, 5, 2012, {"fixed"}, {}, ""},
                             {7, 1, 3101, {kScriptParameter, kImageParameter}, {}, ""}});
  project.errors("src/gone.c", {{9, 2, 6001, {"z"}, {}, ""}});
  std::string const baseline = project.dir.file("baseline.json");
  ASSERT_EQ(shell("cd " + quote(project.root) + " && " + quote(kZox) + " report --format json --output " +
                  quote(baseline) + " --output-dir " + quote(project.out) + " --msg-file " + quote(kMsgFile) +
                  " src/a.c src/gone.c"),
            0);
  project.errors("src/a.c", {{3, 5, 2012, {"keep"}, {}, ""},
                             {11, 5, 2012, {"added"}, {}, ""},
                             {13, 5, 6001, {"w"}, {}, ""}});
  std::string const page = project.dir.file("report.html");
  ASSERT_EQ(writeReport(project.out, project.root, quote(a), page, "--baseline " + quote(baseline)), 0);

  // The page: its policy names its own script and style sheet; the markup of the absent record is data, not markup.
  std::string const html = velktest::readFile(page);
  auto const hash = [](std::string const& text) {
    return "'sha256-" + QCryptographicHash::hash(QByteArray(text.data(), static_cast<int>(text.size())),
                                                 QCryptographicHash::Sha256).toBase64().toStdString() + "'";
  };
  std::string const policy = capture(html, "<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"");
  EXPECT_NE(policy.find("script-src " + hash(capture(html, "<script>([\\s\\S]*?)</script>\\s*</body>")) + ";"),
            std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src " + hash(capture(html, "<style>([\\s\\S]*?)</style>")) + ";"), std::string::npos)
      << policy;
  EXPECT_EQ(count(html, "<img"), 0);
  EXPECT_NE(html.find("\\u003cscript\\u003edocument.title='pwned'\\u003c/script\\u003e"), std::string::npos);
  EXPECT_NE(html.find("<li><b>2</b> new</li><li><b>1</b> unchanged</li><li><b>3</b> absent"), std::string::npos);

  struct Case {
    std::string query;
    int rows;
  };
  Case const cases[] = {{"", 6},
                        {"?baseline=new", 2},
                        {"?baseline=unchanged", 1},
                        {"?baseline=absent", 3},
                        {"?baseline=absent&file=gone", 1},
                        {"?baseline=absent&rule=M2012", 1},
                        {"?state=active", 3},
                        {"?level=error", 2}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.query);
    std::string const dom = renderedDom(page, c.query);
    EXPECT_EQ(statusCount(dom), c.rows);
    EXPECT_EQ(tableRows(dom), c.rows);
  }

  std::string const dom = renderedDom(page, "?baseline=absent");
  EXPECT_NE(dom.find("<title>zox report</title>"), std::string::npos);
  EXPECT_EQ(dom.find("pwned=\""), std::string::npos);
  EXPECT_EQ(count(dom, "<img"), 0);
  std::string const rows = capture(dom, "<table id=\"diagnostics\"[^>]*>[\\s\\S]*?<tbody>([\\s\\S]*?)</tbody>");
  // An absent record of a file with a section links to that section, not to a line; one of a file without a
  // section links nowhere. Its text is the baseline's, markup shown as text.
  std::string const section = sectionOf(dom, "src/a.c");
  ASSERT_FALSE(section.empty());
  EXPECT_NE(rows.find("<tr class=\"sev-warning absent\"><td><a href=\"#" + section +
                      "\">src/a.c</a></td><td>5</td><td>5</td><td>M2012</td><td>warning</td><td></td><td>absent</td>"
                      "<td>Local variable 'fixed' is never used.</td></tr>"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("<tr class=\"sev-error absent\"><td>src/gone.c</td><td>9</td><td>2</td><td>M6001</td>"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("&lt;script&gt;document.title='pwned'&lt;/script&gt;"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\"&gt;&lt;img src=x onerror=\"document.body.dataset.pwned=1\"&gt;"), std::string::npos) << rows;
  // The filter offers the three states with their counts.
  EXPECT_NE(dom.find("<option value=\"absent\">absent (3)</option>"), std::string::npos);
}

TEST_F(ZoxHtmlBrowserTest, AGeneratedProjectWithAMissingSource) {
  // 30 sources of 200 lines with 70 diagnostics each in two rules of two levels; every tenth called from
  // src/main.c (which has no diagnostics of its own), every seventh in a header included at line 2 (the same
  // header diagnostic of several sources folds into one). The last source is deleted after its error file was
  // written.
  GeneratedProject const project;
  project.source("include/h.h", lines(50, "int header"));
  project.source("src/main.c", lines(200, "int caller"));
  int const files = 30;
  int const perFile = 70;
  std::string sources;
  int total = 0;
  int errors = 0;
  for (int f = 0; f < files; ++f) {
    std::string const name = "src/file" + std::to_string(f) + ".c";
    std::string const path = project.source(name, lines(200, "int v"));
    std::vector<GeneratedProject::Diagnostic> diagnostics;
    for (int i = 0; i < perFile; ++i) {
      int const number = i % 3 == 0 ? 6001 : 2012;
      GeneratedProject::Diagnostic d{3 + i * 2, 5, number, {"v" + std::to_string(i)}, {}, ""};
      if (i % 10 == 1) d.callers = {{150, 3}, {180, 7}};
      if (i % 7 == 2) {
        d.includedFrom = "2";
        d.line = 1 + i % 50;
      }
      if (f == 0 || d.includedFrom.empty()) {
        ++total;
        if (number == 6001) ++errors;
      }
      diagnostics.push_back(d);
    }
    project.errors(name, diagnostics);
    sources += " " + quote(path);
  }
  std::remove((project.root + "/src/file29.c").c_str());
  std::string const page = project.dir.file("report.html");
  ASSERT_EQ(writeReport(project.out, project.root, sources, page), 0);

  std::string const dom = renderedDom(page);
  EXPECT_EQ(statusCount(dom), total);
  EXPECT_EQ(tableRows(dom), 100);
  EXPECT_EQ(statusCount(renderedDom(page, "?level=error")), errors);
  EXPECT_EQ(tableRows(renderedDom(page, "?file=src/file7.c&size=1000")), perFile - 10);

  // The missing source says so and still lists its diagnostics at their lines.
  std::string const missing = sectionOf(dom, "src/file29.c");
  ASSERT_FALSE(missing.empty());
  std::size_t const section = dom.find("id=\"" + missing + "\"");
  EXPECT_NE(dom.find("cannot be read (No such file or directory). Its diagnostics are listed by line.", section),
            std::string::npos);
  EXPECT_NE(dom.find("id=\"" + missing + "-L3\"><a href=\"#" + missing + "-L3\">3</a><code class=\"gone\">", section),
            std::string::npos);

  // The header's section shows its source; the step of a header diagnostic links to the include in a source.
  std::string const header = sectionOf(dom, "include/h.h");
  ASSERT_FALSE(header.empty());
  EXPECT_NE(dom.find("id=\"" + header + "-L9\"><a href=\"#" + header + "-L9\">9</a><code>int header9;</code>"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(dom, std::regex("<a class=\"place\" href=\"#(f[0-9]+)-L2\">src/file[0-9]+\\.c:2:1</a> "
                                                "<span class=\"msg\">Included from here\\.</span>")));
  // Call steps lead to src/main.c, which gets a section of its own with its source.
  std::string const callers = sectionOf(dom, "src/main.c");
  ASSERT_FALSE(callers.empty());
  EXPECT_NE(dom.find("<a class=\"place\" href=\"#" + callers + "-L150\">src/main.c:150:3</a>"), std::string::npos);
  EXPECT_NE(dom.find("id=\"" + callers + "-L150\"><a href=\"#" + callers + "-L150\">150</a><code>int caller150;</code>"),
            std::string::npos);

  // Without its script (here: a copy whose policy admits no script; the headless browser cannot dump a page with
  // scripts switched off) the table stays hidden, the page says why, and the file sections hold every diagnostic.
  std::string html = velktest::readFile(page);
  std::string const admitted = capture(html, "script-src ('sha256-[^']*')");
  ASSERT_FALSE(admitted.empty());
  html.replace(html.find(admitted), admitted.size(), "'none'");
  std::string const blocked = project.dir.write("blocked.html", html);
  EXPECT_NE(html.find("<noscript><p class=\"note\">Scripts are off, so this table cannot be shown"), std::string::npos);
  std::string const plain = renderedDom(blocked);
  EXPECT_NE(plain.find("<table id=\"diagnostics\" hidden"), std::string::npos);
  EXPECT_EQ(statusCount(plain), -1);
  EXPECT_EQ(count(plain, "<div class=\"dg "), total);
}

}  // namespace
