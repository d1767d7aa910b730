// End to end: the zox executable reporting the generated project (BenchProject.h) at 100k and 1M diagnostics in
// each output form, its output written to a file.
//
//   ZoxReport/<form>/<n>: one run of `zox report --jobs 1 --format <form> --sources-from LIST` in the project
//   folder; ZoxReport/<form>/jobs2/<n> the same with --jobs 2 (a second thread writes while the first queries).
//   The time is the wall time of the process (manual time); counters: peak_rss_MB (the process's peak resident
//   memory, from wait4), cpu_s (its user and system time) and output_MB. The one-thread text form is the floor of
//   the others. The HTML page's source views read the generated project's (empty) source files.
//
//   ZoxHtmlBrowser/<n>: headless Chromium opens the HTML page of ZoxReport/html (written first when missing) with a
//   filter and a sort in its query string and dumps the document when its script is done. The time is the
//   browser's wall time; counters from the page's own clock: loaded_ms (navigation start to the table drawn: the
//   whole page parsed, its data read, filtered, sorted and the first page drawn), data_ms (reading the data
//   blocks), filter_ms (filtering and sorting all rows), render_ms (drawing one page of rows). Skipped without
//   Chromium.
// Items are top-level diagnostics.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchProject.h"
#include "BenchSupport.h"

namespace {

char const* const kForms[] = {"text", "json", "sarif", "html"};

struct ProcessRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakResidentMB = 0;
  int status = -1;
};

// Runs zox in dir with its standard output in outputFile and its standard error discarded.
ProcessRun runZox(std::string const& dir, std::string const& outputFile, char const* const* arguments) {
  auto const start = std::chrono::steady_clock::now();
  pid_t const child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int const out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const null = ::open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(VELK_ZOX_EXE, const_cast<char* const*>(arguments));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  ProcessRun run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakResidentMB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void BM_ZoxReport(benchmark::State& state, char const* form, char const* jobs) {
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)));
  std::string const list = project.root + "/sources.txt";
  if (!velkbench::fileExists(list)) {
    std::ofstream out(list);
    for (std::string const& source : project.sources) out << source << "\n";
  }
  std::string const output = project.root + "/report." + form;
  std::string const msgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";
  char const* const arguments[] = {"zox",
                                   "report",
                                   "--output-dir",
                                   project.outputDirectory.c_str(),
                                   "--msg-file",
                                   msgFile.c_str(),
                                   "--format",
                                   form,
                                   "--jobs",
                                   jobs,
                                   "--sources-from",
                                   list.c_str(),
                                   nullptr};
  ProcessRun run;
  for (auto _ : state) {
    run = runZox(project.root, output, arguments);
    state.SetIterationTime(run.wallSeconds);
  }
  if (run.status != 0) state.SkipWithError("zox report failed");
  if (std::string(form) == "text" && std::string(jobs) == "1") state.SetLabel("floor");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(project.diagnostics));
  state.counters["peak_rss_MB"] = run.peakResidentMB;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["output_MB"] = double(velkbench::fileSize(output)) / 1e6;
}

// A counter the page's script left on the table element (data-NAME="value"); -1 when absent.
double pageCounter(std::string const& dom, std::string const& name) {
  std::string const key = "data-" + name + "=\"";
  std::size_t const at = dom.find(key);
  return at == std::string::npos ? -1 : std::atof(dom.c_str() + at + key.size());
}

void BM_ZoxHtmlBrowser(benchmark::State& state) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    state.SkipWithError("chromium not installed");
    return;
  }
  velkbench::BenchProject const& project = velkbench::benchProject(std::size_t(state.range(0)));
  std::string const page = project.root + "/report.html";
  std::string const list = project.root + "/sources.txt";
  std::string const msgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";
  if (!velkbench::fileExists(page)) {
    std::ofstream out(list);
    for (std::string const& source : project.sources) out << source << "\n";
    out.close();
    char const* const arguments[] = {"zox",        "report",          "--output-dir", project.outputDirectory.c_str(),
                                     "--msg-file", msgFile.c_str(),   "--format",     "html",
                                     "--sources-from", list.c_str(),  nullptr};
    if (runZox(project.root, page, arguments).status != 0) {
      state.SkipWithError("zox report failed");
      return;
    }
  }
  std::string const profile = project.root + "/chromium-profile";
  std::string const dom = project.root + "/report.dom";
  std::string const command = "rm -rf '" + profile + "' && chromium --headless --no-sandbox --disable-gpu --disable-quic "
                              "--no-first-run --disable-background-networking --disable-component-update "
                              "--disable-sync --disable-extensions --user-data-dir='" + profile + "' --dump-dom "
                              "'file://" + page + "?level=warning&sort=-rule' >'" + dom + "' 2>/dev/null";
  for (auto _ : state) {
    auto const start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("chromium failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::ifstream in(dom);
  std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  state.counters["loaded_ms"] = pageCounter(text, "loaded-ms");
  state.counters["data_ms"] = pageCounter(text, "parse-ms");
  state.counters["filter_ms"] = pageCounter(text, "filter-ms");
  state.counters["render_ms"] = pageCounter(text, "render-ms");
  state.counters["page_MB"] = double(velkbench::fileSize(page)) / 1e6;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(project.diagnostics));
}

bool const registered = [] {
  benchmark::RegisterBenchmark("ZoxHtmlBrowser", BM_ZoxHtmlBrowser)
      ->Arg(100000)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  for (char const* form : kForms) {
    for (char const* jobs : {"1", "2"}) {
      std::string const name = std::string("ZoxReport/") + form + (std::string(jobs) == "1" ? "" : "/jobs2");
      benchmark::RegisterBenchmark(name.c_str(), BM_ZoxReport, form, jobs)
          ->Arg(100000)
          ->Arg(1000000)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
