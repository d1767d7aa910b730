// Report's walk over the files on two threads against the walk on one: the same files with the same records and
// fingerprints in the same order, the same counts and failures, also when the visitor stops early or throws (the
// exception comes out of forEachFile() as it is). The error files are written here: more files than wait between the
// threads, one of them with more records than the queue takes beside others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/Report.h"
#include "ZoxTestSupport.h"
#include "api/ZOX.h"

namespace {

using VELK::ZOXAPI::ZOXDiagnostic;

int const kSmallFiles = 30;

class ReportThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("project/src/.keep", "");
    dir.write("out/.keep", "");
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string const source = "src/f" + std::to_string(i) + ".c";
      // Every third file holds only even lines, which the preparer below leaves out: a file left without records.
      int const first = i % 3 == 0 ? 2 : 1;
      zoxtest::writeErrorFile(root(), out(), source,
                              {{first + 6, 2012, {"x"}}, {first, 3101, {"m", "S"}}, {first + 2, 2012, {"x"}}});
      sources.push_back(root() + "/" + source);
    }
    std::vector<zoxtest::Diagnostic> many;
    for (std::size_t line = 1; line <= zox::Report::kMaxQueuedRecords + 50; ++line)
      many.push_back({static_cast<int>(line), 5001, {"p" + std::to_string(line % 7)}});
    zoxtest::writeErrorFile(root(), out(), "src/big.c", many);
    sources.insert(sources.begin() + kSmallFiles / 2, root() + "/src/big.c");
  }

  std::string root() const { return dir.path() + "/project"; }
  std::string out() const { return dir.path() + "/out"; }

  // What a walk saw: per visited file its path and records, the summary, and what the visitor threw.
  struct Walk {
    std::vector<std::string> visited;
    std::string summary;
    std::string thrown;
  };

  // Walks the report with the given threads; the visitor stops (returns false) at the visit numbered stopAt and
  // throws at the one numbered throwAt (-1: never).
  Walk walk(int jobs, int stopAt, int throwAt) const {
    VELK::ZOXAPI::ZOX zox;
    zox::Report report(zox);
    report.setJobs(jobs);
    // The fingerprinter runs on the querying thread, the preparer on the worker: each file's fingerprints must
    // reach the preparer and the visitor with its records.
    report.setFingerprinter([](zox::FileReport& file) {
      for (ZOXDiagnostic const* d : file.diagnostics) {
        zox::Fingerprint f;
        f.value = static_cast<std::uint64_t>(d->line);
        file.fingerprints.push_back(f);
      }
    });
    report.setPreparer([](zox::FileReport& file) {
      std::vector<ZOXDiagnostic*> odd;
      std::vector<zox::Fingerprint> oddFingerprints;
      for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
        if (file.diagnostics[i]->line % 2 == 0) continue;
        odd.push_back(file.diagnostics[i]);
        oddFingerprints.push_back(file.fingerprints.at(i));
      }
      file.diagnostics = odd;
      file.fingerprints = oddFingerprints;
    });
    report.load(sources, out(), VELK::ZOXAPI::ZOX_LANGUAGE_0, nullptr);
    Walk w;
    int visits = 0;
    try {
      report.forEachFile([&](zox::FileReport const& file) {
        if (visits == throwAt) throw std::runtime_error("visit " + std::to_string(visits) + " of " + file.path);
        std::string seen = file.path;
        for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
          ZOXDiagnostic const* d = file.diagnostics[i];
          seen += " " + std::to_string(d->line) + ":" + std::to_string(d->messageNumber) + "#" +
                  std::to_string(file.fingerprints.at(i).value);
        }
        w.visited.push_back(seen);
        return visits++ != stopAt;
      });
    } catch (std::runtime_error const& e) {
      w.thrown = e.what();
    }
    zox::Summary const& s = report.summary();
    w.summary = std::to_string(s.files) + " files, " + std::to_string(s.diagnostics) + " diagnostics, " +
                std::to_string(s.active) + " active, " + std::to_string(s.syntaxErrors) + " syntax errors";
    return w;
  }

  velktest::TempDir dir;
  std::vector<std::string> sources;
};

TEST_F(ReportThreads, TwoThreadsWalkAsOne) {
  Walk const whole = walk(1, -1, -1);
  // Two thirds of the small files keep records after the preparer, and so does the large one.
  ASSERT_EQ(whole.visited.size(), std::size_t(kSmallFiles * 2 / 3 + 1));
  EXPECT_EQ(whole.visited.front().rfind(root() + "/src/big.c 1:5001#1 3:5001#3 5:5001#5 ", 0), 0u);
  EXPECT_EQ(whole.visited.back(), root() + "/src/f8.c 1:3101#1 3:2012#3 7:2012#7");
  struct Case {
    char const* name;
    int stopAt;
    int throwAt;
  };
  Case const cases[] = {
      {"the whole walk", -1, -1},          {"stops at the first file", 0, -1}, {"stops in the middle", 7, -1},
      {"throws at the first file", -1, 0}, {"throws in the middle", -1, 7},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Walk const one = walk(1, c.stopAt, c.throwAt);
    Walk const two = walk(2, c.stopAt, c.throwAt);
    EXPECT_EQ(two.visited, one.visited);
    EXPECT_EQ(two.summary, one.summary);
    EXPECT_EQ(two.thrown, one.thrown);
    EXPECT_EQ(one.thrown.empty(), c.throwAt < 0);
  }
}

}  // namespace
