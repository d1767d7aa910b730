// The run store's subcommands of zox (runs, triage, history, diff), run as processes on both engines: a SQLite file
// and a database of the throwaway PostgreSQL server (StoreTestSupport.h). The runs are stored through the store's
// library here; the commands then read them as a user would: listings, comparisons, review statuses shown in every
// form, the history page in headless Chromium, hostile texts, and bad input refused with status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "store/RunReference.h"

namespace storetest {
namespace {

using zox::store::Diagnostic;
using zox::store::DiagnosticState;
using zox::store::StoredRun;
using Json = nlohmann::json;

// text as one shell word.
std::string shellWord(std::string const& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Runs zox with arguments, each a word of its own.
velktest::CommandRun zox(std::vector<std::string> const& arguments) {
  std::string command = shellWord(VELK_ZOX_EXE);
  for (std::string const& argument : arguments) command += " " + shellWord(argument);
  return velktest::runCommand(command);
}

int count(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Headless Chromium: VELK_CHROMIUM, else chromium on the PATH; empty when there is none.
std::string chromium() {
  char const* named = std::getenv("VELK_CHROMIUM");
  if (named && *named) return named;
  for (char const* candidate : {"chromium", "chromium-browser"}) {
    if (std::system((std::string("command -v ") + candidate + " >/dev/null 2>&1").c_str()) == 0) return candidate;
  }
  return "";
}

// The document as Chromium has it after loading the page, serialised.
std::string renderedDom(std::string const& page) {
  velktest::TempDir profile;
  velktest::CommandRun const run = velktest::runCommand(
      "timeout 120 " + shellWord(chromium()) +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-extensions --user-data-dir=" +
      shellWord(profile.path()) + " --dump-dom " + shellWord("file://" + page) + " 2>/dev/null");
  EXPECT_EQ(run.status, 0);
  return run.out;
}

class ZoxStoreCommandsTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    m_database = std::make_unique<TestDatabase>(GetParam());
    if (!m_database->available()) GTEST_SKIP() << "no PostgreSQL server is installed";
    m_store = m_database->open();
  }

  std::string const& db() const { return m_database->db(); }

  // Three runs of "main" (tags v1, v2, v3) and one of "pr-7":
  //   v1: a, b, c (c suppressed by comment);  v2: a, b, d;  v3: a, d, e;  pr-7: a, f.
  void storeSeries() {
    m_runs.push_back(storeRun(*m_store, "main",
                              {makeDiagnostic("aaaa"), makeDiagnostic("bbbb", "src/b.c", 2, 7),
                               makeDiagnostic("cccc", "src/c.c", 3, 5, DiagnosticState::kSuppressedByComment)},
                              "v1"));
    m_runs.push_back(storeRun(*m_store, "main",
                              {makeDiagnostic("aaaa"), makeDiagnostic("bbbb", "src/b.c", 2, 7), makeDiagnostic("dddd")},
                              "v2"));
    m_runs.push_back(storeRun(*m_store, "main",
                              {makeDiagnostic("aaaa"), makeDiagnostic("dddd"), makeDiagnostic("eeee", "src/e.c", 9, 9)},
                              "v3"));
    m_runs.push_back(storeRun(*m_store, "pr-7", {makeDiagnostic("aaaa"), makeDiagnostic("ffff")}));
  }

  std::unique_ptr<TestDatabase> m_database;
  std::unique_ptr<zox::store::RunStore> m_store;
  std::vector<StoredRun> m_runs;
};

TEST_P(ZoxStoreCommandsTest, RunsListsTheRunsNewestFirstWithTheirCounts) {
  storeSeries();
  velktest::CommandRun text = zox({"runs", "--db", db()});
  ASSERT_EQ(text.status, 0) << text.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.out.size();) {
    std::size_t end = text.out.find('\n', at);
    lines.push_back(text.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << text.out;
  EXPECT_EQ(lines[0].rfind("run 4 (pr-7, ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("2 diagnostics (2 active, 0 suppressed by comment"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("first of its series"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("run 3 (main, tag v3, ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("1 new and 1 fixed against run 2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("1 suppressed by comment"), std::string::npos) << lines[3];

  velktest::CommandRun json = zox({"runs", "--db", db(), "--run", "main", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  Json const runs = Json::parse(json.out)["runs"];
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]["id"], 3);
  EXPECT_EQ(runs[0]["tag"], "v3");
  EXPECT_EQ(runs[0]["previous"], 2);
  EXPECT_EQ(runs[0]["new"], 1);
  EXPECT_EQ(runs[0]["fixed"], 1);
  EXPECT_EQ(runs[2]["previous"], nullptr);
  EXPECT_EQ(runs[2]["counts"]["diagnostics"], 3);
  EXPECT_EQ(runs[2]["counts"]["suppressedByComment"], 1);
}

TEST_P(ZoxStoreCommandsTest, DiffShowsNewUnchangedAndFixedBetweenAnyTwoRuns) {
  storeSeries();
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;  // fingerprint: change, in the order shown
  };
  Case const cases[] = {
      {{"run:main@v1", "main"}, {"aaaa:unchanged", "dddd:new", "eeee:new", "bbbb:fixed", "cccc:fixed"}},
      {{"1", "run:3", "--new-only"}, {"dddd:new", "eeee:new"}},
      {{"main@v1", "run:main", "--fixed-only"}, {"bbbb:fixed", "cccc:fixed"}},
      {{"main", "pr-7"}, {"aaaa:unchanged", "ffff:new", "dddd:fixed", "eeee:fixed"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    std::vector<std::string> arguments = {"diff", "--db", db(), "--format", "json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    velktest::CommandRun run = zox(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    Json const diff = Json::parse(run.out);
    std::vector<std::string> shown;
    for (Json const& d : diff["diagnostics"]) {
      shown.push_back(d["fingerprint"].get<std::string>() + ":" + d["change"].get<std::string>());
    }
    EXPECT_EQ(shown, c.shown);
  }

  // The text form: one line a diagnostic with its change (and its state when not active), then the complete counts.
  velktest::CommandRun text = zox({"diff", "--db", db(), "main@v1", "main", "--new-only"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "src/a.c:1:3: level 5: message of dddd [M0005] [new]\n"
            "src/e.c:9:3: level 9: message of eeee [M0005] [new]\n"
            "Compared run 1 (main, tag v1, " +
                zox::store::formatTime(m_runs[0].timeMs) + ") with run 3 (main, tag v3, " +
                zox::store::formatTime(m_runs[2].timeMs) + "): 2 new, 1 unchanged, 2 fixed\n");
  velktest::CommandRun fixed = zox({"diff", "--db", db(), "1", "2", "--fixed-only"});
  EXPECT_EQ(fixed.out.substr(0, fixed.out.find('\n')),
            "src/c.c:3:3: level 5: message of cccc [M0005] [fixed] [suppressed by comment]");
  EXPECT_EQ(zox({"diff", "--db", db(), "1", "2", "--new-only", "--fixed-only"}).status, 2);
}

TEST_P(ZoxStoreCommandsTest, TriagedDiagnosticsAreSuppressedByReviewInEveryCommand) {
  storeSeries();
  velktest::CommandRun triage = zox({"triage", "--db", db(), "dddd", "eeee", "--status", "false-positive", "--reason",
                                     "checked by hand: the index is bounded", "--author", "Ana"});
  ASSERT_EQ(triage.status, 0) << triage.err;
  EXPECT_EQ(triage.out, "Set 2 fingerprints to false-positive (suppressed by review)\n");
  ASSERT_EQ(zox({"triage", "--db", db(), "aaaa", "--status", "confirmed", "--reason", "real"}).status, 0);

  velktest::CommandRun text = zox({"diff", "--db", db(), "main@v1", "main"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("message of dddd [M0005] [new] [suppressed by review] [false-positive by Ana at "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(": checked by hand: the index is bounded]\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("message of aaaa [M0005] [unchanged] [confirmed by "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(": 2 new, 1 unchanged, 2 fixed; suppressed by review: 2 new, 0 unchanged, 0 fixed\n"),
            std::string::npos)
      << text.out;

  Json const diff = Json::parse(zox({"diff", "--db", db(), "main@v1", "main", "--format", "json"}).out);
  EXPECT_EQ(diff["counts"]["suppressedByReview"]["new"], 2);
  for (Json const& d : diff["diagnostics"]) {
    SCOPED_TRACE(d["fingerprint"].get<std::string>());
    bool const reviewed = d["fingerprint"] == "dddd" || d["fingerprint"] == "eeee";
    EXPECT_EQ(d["state"], reviewed                     ? "suppressed-by-review"
                          : d["fingerprint"] == "cccc" ? "suppressed-by-comment"
                                                       : "active");
    if (reviewed) {
      EXPECT_EQ(d["review"]["status"], "false-positive");
      EXPECT_EQ(d["review"]["author"], "Ana");
      EXPECT_EQ(d["review"]["reason"], "checked by hand: the index is bounded");
    }
  }

  // SARIF: an external suppression with the reason as justification; fixed diagnostics are absent results.
  velktest::CommandRun sarifRun = zox({"diff", "--db", db(), "main@v1", "main", "--format", "sarif"});
  ASSERT_EQ(sarifRun.status, 0) << sarifRun.err;
  Json const sarif = Json::parse(sarifRun.out);
  std::map<std::string, Json> results;
  for (Json const& r : sarif["runs"][0]["results"]) results[r["partialFingerprints"]["zoxDiagnostic/v2"]] = r;
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results["dddd"]["baselineState"], "new");
  EXPECT_EQ(results["dddd"]["suppressions"],
            Json::parse(R"([{"kind": "external", "status": "accepted", "justification":
                             "checked by hand: the index is bounded", "properties": {"reviewStatus":
                             "false-positive", "author": "Ana", "time": ")" +
                        zox::store::formatTime(m_store->triage("dddd")->timeMs) + R"("}}])"));
  EXPECT_EQ(results["aaaa"].count("suppressions"), 0u);
  EXPECT_EQ(results["cccc"]["baselineState"], "absent");
  EXPECT_EQ(results["cccc"]["suppressions"][0]["kind"], "inSource");
  EXPECT_EQ(sarif["runs"][0]["properties"]["comparison"]["suppressedByReview"]["new"], 2);

  velktest::TempDir dir;
  velktest::CommandRun htmlRun =
      zox({"diff", "--db", db(), "main@v1", "main", "--format", "html", "--output", dir.file("diff.html")});
  ASSERT_EQ(htmlRun.status, 0) << htmlRun.err;
  std::string const html = velktest::readFile(dir.file("diff.html"));
  EXPECT_NE(html.find("<tr class=\"new\" data-fingerprint=\"dddd\"><td>new</td><td>src/a.c</td>"), std::string::npos);
  EXPECT_EQ(count(html, "<td>suppressed by review</td>"), 2);
  EXPECT_NE(html.find("id=\"counts\" data-new=\"2\" data-unchanged=\"1\" data-fixed=\"2\""), std::string::npos);

  Json const history = Json::parse(zox({"history", "--db", db(), "--run", "main", "--format", "json"}).out);
  int reviewed = 0;
  for (Json const& d : history["diagnostics"]) reviewed += d["state"] == "suppressed-by-review";
  EXPECT_EQ(reviewed, 2);

  // Back to unreviewed: the state is the stored one again.
  ASSERT_EQ(zox({"triage", "--db", db(), "dddd", "eeee", "--status", "unreviewed", "--reason", "reopened"}).status, 0);
  velktest::CommandRun after = zox({"diff", "--db", db(), "main@v1", "main", "--new-only"});
  EXPECT_EQ(count(after.out, "suppressed by review"), 0) << after.out;
  EXPECT_EQ(m_store->triageHistory("dddd").size(), 2u);
}

TEST_P(ZoxStoreCommandsTest, HistoryShowsEachRunAndWhenEachDiagnosticCameAndWent) {
  storeSeries();
  velktest::CommandRun text = zox({"history", "--db", db(), "--run", "main"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "History of the series 'main': 3 runs");
  EXPECT_NE(text.out.find("3 diagnostics (level 5: 1 active, 1 suppressed by comment; level 7: 1 active), first of "
                          "its series\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("message of bbbb [M0005] first seen in run 1, last seen in run 2, gone in run 3\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("message of eeee [M0005] first seen in run 3, present\n"), std::string::npos) << text.out;

  velktest::CommandRun json = zox({"history", "--db", db(), "--run", "main", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  Json const history = Json::parse(json.out);
  EXPECT_EQ(history["series"], "main");
  ASSERT_EQ(history["runs"].size(), 3u);
  EXPECT_EQ(history["runs"][0]["id"], 1);
  EXPECT_EQ(history["runs"][2]["new"], 1);
  EXPECT_EQ(history["levels"][0].size(), 3u);  // (5, active), (5, suppressed by comment), (7, active)
  std::map<std::string, std::pair<Json, Json>> spans;
  for (Json const& d : history["diagnostics"]) spans[d["fingerprint"]] = {d["firstSeen"], d["gone"]};
  EXPECT_EQ(spans.size(), 5u);
  EXPECT_EQ(spans["aaaa"], std::make_pair(Json(1), Json(nullptr)));
  EXPECT_EQ(spans["cccc"], std::make_pair(Json(1), Json(2)));
  EXPECT_EQ(spans["dddd"], std::make_pair(Json(2), Json(nullptr)));
}

TEST_P(ZoxStoreCommandsTest, TheHistoryPageIsOneOfflinePageWithChartsAndTables) {
  storeSeries();
  // A run whose texts hold markup, controls and bytes that are not UTF-8.
  Diagnostic hostile = makeDiagnostic("hhhh", "src/<b>x</b>.c", 4);
  hostile.message = "</td><script>alert(1)</script>\x01\xff";
  storeRun(*m_store, "main", {makeDiagnostic("aaaa"), hostile}, "v4<i>");
  velktest::TempDir dir;
  std::string const page = dir.file("history.html");
  velktest::CommandRun run = zox({"history", "--db", db(), "--run", "main", "--format", "html", "--output", page});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string const html = velktest::readFile(page);
  EXPECT_EQ(count(html, "<svg "), 3);
  EXPECT_EQ(count(html, "<script"), 0);
  EXPECT_EQ(count(html, "<i>"), 0);
  EXPECT_NE(html.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;\xe2\x90\x81\xef\xbf\xbd"), std::string::npos);
  EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-"), std::string::npos);
  EXPECT_EQ(html.find("http:"), html.find("http://www.w3.org/2000/svg"));  // nothing loaded from outside

  if (chromium().empty()) GTEST_SKIP() << "Chromium not installed (scripts/deps.sh installs it)";
  std::string const dom = renderedDom(page);
  std::smatch match;
  std::string const runs =
      std::regex_search(dom, match, std::regex("<table id=\"runs\">[\\s\\S]*?<tbody>([\\s\\S]*?)</tbody>"))
          ? match[1].str()
          : "";
  EXPECT_EQ(count(runs, "<tr"), 4);
  std::string const diagnostics =
      std::regex_search(dom, match, std::regex("<table id=\"diagnostics\">[\\s\\S]*?<tbody>([\\s\\S]*?)</tbody>"))
          ? match[1].str()
          : "";
  EXPECT_EQ(count(diagnostics, "<tr"), 6);
  EXPECT_EQ(count(dom, "<polyline"), 5 + 2 + 3);  // states; new and fixed; levels 5, 7, 9
  EXPECT_NE(dom.find("<title>active, 5: 2</title>"), std::string::npos);
  EXPECT_EQ(count(dom, "<script"), 0);
}

TEST_P(ZoxStoreCommandsTest, RefusesBadInputWithStatus2AndAClearMessage) {
  storeSeries();
  velktest::TempDir dir;
  std::string const notSqlite = dir.write("notes.txt", "just some notes, long enough to be read as a header....\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  Case const cases[] = {
      {{"runs", "--db", dir.file("missing.db")}, "there is no run store"},
      {{"runs", "--db", notSqlite}, "is not a SQLite database"},
      {{"history", "--db", notSqlite, "--run", "main"}, "is not a SQLite database"},
      {{"diff", "--db", db(), "main@v9", "main"}, "holds no run named 'main' tagged 'v9'"},
      {{"diff", "--db", db(), "run:99", "main"}, "99"},
      {{"diff", "--db", db(), "run:", "main"}, "names no run"},
      {{"history", "--db", db(), "--run", "nightly"}, "nightly"},
      {{"runs", "--db", db(), "--run", "nightly"}, "holds no run of the series 'nightly'"},
      {{"runs", "--db", db(), "--run", "bad\xff"}, "UTF-8"},
      {{"history", "--db", db(), "--run", "line\nbreak"}, "control"},
      {{"triage", "--db", db(), "aaaa", "bad\x01", "--status", "intentional", "--reason", "r"}, "control"},
      {{"triage", "--db", db(), "aaaa", "--status", "wontfix", "--reason", "r"}, "wontfix"},
      {{"triage", "--db", db(), "aaaa", "--status", "intentional"}, "--reason"},
      {{"runs", "--db", "postgres://zox:secret-word@127.0.0.1:1/runs?connect_timeout=5"}, "cannot connect"},
      {{"diff", "--db", "postgresql://nobody:secret-word@/runs?host=" + dir.path(), "1", "2"}, "cannot connect"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2]);
    velktest::CommandRun run = zox(c.arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(count(run.err, "\n"), run.err.find("Run 'zox") == std::string::npos ? 1 : 2) << run.err;
    EXPECT_EQ(run.err.find("secret-word"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // Nothing was triaged by the refused commands; the missing file was not created.
  EXPECT_FALSE(m_store->triage("aaaa").has_value());
  EXPECT_NE(::access(dir.file("missing.db").c_str(), F_OK), 0);
}

TEST_P(ZoxStoreCommandsTest, NamesWithQuotesAndSqlTextAreKeptAsTheyAre) {
  std::string const series = "it's \"main\"; DROP TABLE zox_runs; --";
  storeRun(*m_store, series, {makeDiagnostic("aaaa")}, "tag 'x' OR 1=1");
  storeRun(*m_store, series, {makeDiagnostic("bbbb")});
  velktest::CommandRun runs = zox({"runs", "--db", db(), "--run", series, "--format", "json"});
  ASSERT_EQ(runs.status, 0) << runs.err;
  Json const list = Json::parse(runs.out)["runs"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["series"], series);
  EXPECT_EQ(list[1]["tag"], "tag 'x' OR 1=1");
  velktest::CommandRun diff = zox({"diff", "--db", db(), "run:" + series + "@tag 'x' OR 1=1", "run:" + series});
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_NE(diff.out.find(": 1 new, 0 unchanged, 1 fixed\n"), std::string::npos) << diff.out;
  EXPECT_EQ(zox({"history", "--db", db(), "--run", series}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ZoxStoreCommandsTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](::testing::TestParamInfo<Engine> const& info) { return engineName(info.param); });

}  // namespace
}  // namespace storetest
