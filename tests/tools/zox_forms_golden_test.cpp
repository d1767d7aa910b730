// Every output of zox, byte for byte: zox run as a process in each form (text, JSON, SARIF, HTML) on the bundled
// example project and on a generated project compared with a baseline of an earlier run, with suppressed diagnostics
// shown, filters, statistics, the gate, a missing error file, the dump, the usage and the usage errors. Each run's
// exit status, standard error and standard output are compared with the expected file tests/tools/golden/NAME.txt.
// Only what must vary between machines is normalised before comparing: the source and build directories, the
// temporary directory and the version of zox.
//
// To write the expected files from the current zox instead of comparing (after a deliberate change of an output):
//   VELK_ZOX_GOLDEN_UPDATE=1 build-test/tests/velk_tools_tests --gtest_filter='ZoxFormsGolden*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ZoxTestSupport.h"
#include "support/TestSupport.h"

namespace {

using zoxtest::quote;

std::string const kSourceDir = VELK_SOURCE_DIR;
std::string const kGoldenDir = kSourceDir + "/tests/tools/golden";
std::string const kExampleOut = VELK_EXAMPLE_OUT;
std::string const kProject = kSourceDir + "/examples/project";
std::string const kMsgFile = kSourceDir + "/examples/config/duver.msg";
std::string const kSources = "src/main.cpp src/shapes.cpp src/legacy.c";

// Replaces every occurrence of from in text by to.
void replaceAll(std::string& text, std::string const& from, std::string const& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The run as one text: exit status, standard error, standard output, with the machine-dependent parts named. The
// longer paths are replaced first: the build directory may lie inside the source directory.
std::string normalised(zoxtest::Run const& run, std::string const& tempDir) {
  std::string text =
      "exit " + std::to_string(run.status) + "\n--- stderr\n" + run.err + "--- stdout\n" + run.out;
  replaceAll(text, kExampleOut, "@EXAMPLE_OUT@");
  replaceAll(text, tempDir, "@TMP@");
  replaceAll(text, kSourceDir, "@SOURCE@");
  replaceAll(text, VELK_ZOX_VERSION, "@VERSION@");
  return text;
}

// Compares the run with golden/name.txt, or writes that file when VELK_ZOX_GOLDEN_UPDATE is set. A difference is
// shown as the first line that differs, since whole outputs (HTML) are long.
void expectGolden(std::string const& name, std::string const& actual) {
  std::string const path = kGoldenDir + "/" + name + ".txt";
  if (std::getenv("VELK_ZOX_GOLDEN_UPDATE")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::string const expected = velktest::readFile(path);
  ASSERT_FALSE(expected.empty()) << "no expected file " << path;
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::size_t const lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  std::size_t const from = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::size_t const line = static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + from, '\n')) + 1;
  ADD_FAILURE() << path << " differs at line " << line << " (byte " << at << ")\n  expected: "
                << expected.substr(from, expected.find('\n', from) - from)
                << "\n  actual:   " << actual.substr(from, actual.find('\n', from) - from);
}

// The analyser's directories would supply a message file where none is named: every run here goes without them.
struct WithoutProductDirectories {
  velktest::EnvGuard cpp{"ZOCPPBIN"};
  velktest::EnvGuard c{"ZOCBIN"};
};

struct Case {
  char const* name;
  char const* arguments;  // shell words after "zox"; {OUT} {MSG} {SOURCES} {BASE} are filled in
};

std::string filled(std::string arguments, std::string const& out, std::string const& sources,
                   std::string const& base = "") {
  replaceAll(arguments, "{OUT}", quote(out));
  replaceAll(arguments, "{MSG}", quote(kMsgFile));
  replaceAll(arguments, "{SOURCES}", sources);
  replaceAll(arguments, "{BASE}", base);
  return arguments;
}

// The example project: every form, suppressed diagnostics shown, filters, statistics, the gate and the usage.
TEST(ZoxFormsGoldenTest, TheExampleProjectInEveryForm) {
  Case const cases[] = {
      {"example_text", "report --output-dir {OUT} --msg-file {MSG} {SOURCES}"},
      {"example_text_suppressed", "report --output-dir {OUT} --msg-file {MSG} --show-suppressed {SOURCES}"},
      {"example_text_stats", "report --output-dir {OUT} --msg-file {MSG} --stats {SOURCES}"},
      {"example_json", "report --output-dir {OUT} --msg-file {MSG} --format json {SOURCES}"},
      {"example_json_stats_jobs", "report --output-dir {OUT} --msg-file {MSG} --format json --stats --jobs 2 {SOURCES}"},
      {"example_sarif", "report --output-dir {OUT} --msg-file {MSG} --format sarif {SOURCES}"},
      {"example_sarif_stats", "report --output-dir {OUT} --msg-file {MSG} --format sarif --stats {SOURCES}"},
      {"example_html", "report --output-dir {OUT} --msg-file {MSG} --format html {SOURCES}"},
      {"example_html_suppressed_stats",
       "report --output-dir {OUT} --msg-file {MSG} --format html --show-suppressed --stats {SOURCES}"},
      {"example_filters_text",
       "report --output-dir {OUT} --msg-file {MSG} --include 'src/**' --exclude '**/legacy.c' --rule 2012,5000-6999 "
       "--show-suppressed {SOURCES}"},
      {"example_filters_json",
       "report --output-dir {OUT} --msg-file {MSG} --format json --min-level 3 --include 'src/*' --stats {SOURCES}"},
      {"example_gate", "report --output-dir {OUT} --msg-file {MSG} --fail-on-level 4 {SOURCES}"},
      {"example_missing_error_file", "report --output-dir {OUT} --msg-file {MSG} {SOURCES} src/none.c"},
      {"example_unmatched_include",
       "report --output-dir {OUT} --msg-file {MSG} --include 'nowhere/**' --allow-unmatched --format json {SOURCES}"},
      {"example_no_message_file", "report --output-dir {OUT} --msg-file '' --format sarif src/shapes.cpp"},
      {"usage_help", "--help"},
      {"usage_report_help", "report --help"},
      {"usage_dump_help", "dump --help"},
      {"usage_version", "--version"},
      {"usage_no_subcommand", ""},
      {"usage_unknown_subcommand", "list"},
      {"usage_no_sources", "report --output-dir {OUT} --msg-file {MSG}"},
      {"usage_new_only_without_baseline", "report --output-dir {OUT} --msg-file {MSG} --new-only {SOURCES}"},
      {"usage_bad_rule", "report --output-dir {OUT} --msg-file {MSG} --rule 9-3 {SOURCES}"},
      {"usage_bad_format", "report --output-dir {OUT} --format xml {SOURCES}"},
      {"usage_unmatched_include", "report --output-dir {OUT} --msg-file {MSG} --include 'nowhere/**' {SOURCES}"},
  };
  WithoutProductDirectories environment;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    zoxtest::Run const run = zoxtest::runZox(filled(c.arguments, kExampleOut, kSources), kProject);
    expectGolden(c.name, normalised(run, kExampleOut));
  }
}

// The dump of the example's error files.
TEST(ZoxFormsGoldenTest, TheDumpOfTheExample) {
  std::string const files = quote(kExampleOut + "/main.cpp.err") + " " + quote(kExampleOut + "/legacy.c.err");
  zoxtest::Run const run = zoxtest::runZox("dump " + files, kProject);
  expectGolden("example_dump", normalised(run, kExampleOut));
}

// A generated project analysed twice: the second run has diagnostics removed, added, moved down and renamed, texts
// with markup, control characters and bytes that are not UTF-8, and a Latin-1 source. The first run's JSON and
// SARIF reports are the baselines of the second.
class ZoxFormsGoldenProject : public ::testing::Test {
 protected:
  void SetUp() override {
    using zoxtest::writeErrorFile;
    for (int run = 1; run <= 2; ++run) {
      dir.write(runDir(run) + "/out/.keep", "");
      std::string lines;
      for (int i = 1; i <= 45; ++i) lines += "int line" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
      dir.write(runDir(run) + "/project/src/a.c", (run == 2 ? std::string(5, '\n') : "") + lines);
      dir.write(runDir(run) + "/project/src/b.c", "int <b>\xe9t\xe9</b> = 1;\n\tx = y & z;\n" + lines);
      dir.write(runDir(run) + "/project/lib/c.c", lines);
    }
    writeErrorFile(root(1), out(1), "src/a.c",
                   {{3, 2012, {"x"}}, {10, 2012, {"y"}}, {20, 3101, {"m", "S"}}, {30, 2012, {"x"}}});
    writeErrorFile(root(1), out(1), "src/b.c", {{1, 5001, {"<p>&\"'"}}, {8, 6001, {"z"}}});
    writeErrorFile(root(1), out(1), "src/old.c", {{4, 2301, {"f"}}});
    writeErrorFile(root(1), out(1), "lib/c.c", {{2, 3010, {"q", "r"}}});
    writeErrorFile(
        root(2), out(2), "src/a.c",
        {{8, 2012, {"x"}}, {12, 5020, {"arr", "i"}}, {25, 3101, {"m", "S"}}, {35, 2012, {"x"}}, {40, 2012, {"x"}}});
    writeErrorFile(root(2), out(2), "src/b.c",
                   {{1, 5001, {"<p>&\"'"}}, {2, 2012, {"bad\xff\xfe bytes \x01\x1b[31m\ttab"}}});
    writeErrorFile(root(2), out(2), "src/new.c", {{4, 2301, {"f"}}});
    writeErrorFile(root(2), out(2), "lib/c.c", {{2, 3010, {"q", "r"}}});
    for (std::string const form : {"json", "sarif"}) {
      zoxtest::Run const first = run(1, "--format " + form);
      ASSERT_EQ(first.status, 0) << first.err;
      dir.write("base." + form, first.out);
      expectGolden("project_first_" + form, normalised(first, dir.path()));
    }
  }

  static std::string runDir(int run) { return "run" + std::to_string(run); }
  std::string root(int run) const { return dir.path() + "/" + runDir(run) + "/project"; }
  std::string out(int run) const { return dir.path() + "/" + runDir(run) + "/out"; }

  // zox report on one run, from its source root; the second run lists its sources in another order.
  zoxtest::Run run(int run, std::string const& extra) const {
    std::string const sources = run == 1 ? "src/a.c src/b.c src/old.c lib/c.c" : "lib/c.c src/new.c src/b.c src/a.c";
    return zoxtest::runZox(
        filled("report --output-dir {OUT} --msg-file {MSG} " + extra + " {SOURCES}", out(run), sources), root(run));
  }

  WithoutProductDirectories environment;
  velktest::TempDir dir;
};

TEST_F(ZoxFormsGoldenProject, TheSecondRunAgainstTheFirstInEveryForm) {
  Case const cases[] = {
      {"project_text", "--show-suppressed"},
      {"project_text_baseline", "--baseline {BASE}.json --stats"},
      {"project_text_new_only", "--baseline {BASE}.sarif --new-only --fail-on-level 1"},
      {"project_json_baseline", "--format json --baseline {BASE}.json --stats"},
      {"project_json_baseline_filtered", "--format json --baseline {BASE}.sarif --exclude 'lib/**' --rule 2000-2999"},
      {"project_sarif_baseline", "--format sarif --baseline {BASE}.sarif"},
      {"project_sarif_absent_results", "--format sarif --baseline {BASE}.json --sarif-absent-results --stats"},
      {"project_html_baseline", "--format html --baseline {BASE}.json --source-encoding ISO-8859-1 --stats"},
      {"project_html_new_only", "--format html --baseline {BASE}.sarif --new-only --show-suppressed --jobs 2"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const extra = filled(c.arguments, "", "", quote(dir.path() + "/base"));
    expectGolden(c.name, normalised(run(2, extra), dir.path()));
  }
}

}  // namespace
