/*
 * Tests the ZOX results facade against error files that the tests write themselves through
 * M_OutputRavedi into a temporary output directory. The usual path is writeErrorFile, then add()
 * to load a source's error file in a language, then aggregate() to publish it, then per-file
 * queries whose returned records a Records value frees. getCLIDiagnostics and getErrorDiagnostics
 * read an error file directly, without add(). Several tests also look inside the
 * M_DiagnosticManager singleton (history, collection, tuCollection, suppression) to check what a
 * call stored or left behind. Because that state outlives a single ZOX, ZOXTest builds a new ZOX
 * for each test, and other tests make their own sessions.
 */
#include "api/ZOX.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/DiagnosticParamVistor.h"
#include "api/M_DiagnosticManager.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_InputRavedi.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "options/C_MainSourceFiles.h"
#include "message/M_SuppressionRecord.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Filename.h"

using namespace VELK::ZOXAPI;

namespace {

// Both U_Filename arguments get the same text. Every location in these tests names its file this
// way, so fileName in a query result can be compared with the src() string.
U_Filename file(std::string const& path) { return U_Filename(path.c_str(), path.c_str()); }

U_BPtr<M_Diagnostic> diag(U_Location const& loc, int msg, std::vector<std::string> const& params = {}) {
  U_BPtr<M_Diagnostic> d(new M_Diagnostic(msg, loc));
  for (auto const& p : params) d->addParameter(U_String(p.c_str()));
  return d;
}

// The start location is passed twice, and the tag and comment texts are fixed. Kinds as these
// tests use them: 1 with an end location gives ZOX_SUPPRESSED_BY_COMMENT over that line range, 2
// with an empty end gives ZOX_SUPPRESSED_BY_BASELINE at that spot, and 3 is ignored.
U_BPtr<M_SuppressionRecord> record(unsigned kind, U_Location const& start, U_Location const& end,
                                   std::string const& from, std::string const& to = "") {
  // One (from, to) pair. An empty `to` makes it a single message number rather than a range.
  std::vector<std::pair<U_String, U_String>> messages{{U_String(from.c_str()), U_String(to.c_str())}};
  return U_BPtr<M_SuppressionRecord>(
      new M_SuppressionRecord(kind, start, U_String("tag"), U_String("comment"), messages, start, end));
}

// Owns the records a query returned.
struct Records {
  // The query fills this vector, and the struct owns whatever ends up in it.
  std::vector<ZOXDiagnostic*> v;
  // Freeing in the destructor still releases a query's records when an ASSERT leaves the test
  // early.
  ~Records() { ZOXDeleteDiagnostics(v); }
  // Keeps the order the query returned, so tests that check sorting can compare this list
  // directly.
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (auto* r : v) out.push_back(r->messageNumber);
    return out;
  }
};

// A project directory with an output directory for error files; no ZOX of its own.
class ErrorFilesTest : public ::testing::Test {
 protected:
  // Writing a placeholder file makes the output directory exist before any error file is written
  // or looked up in it.
  void SetUp() override {
    out = dir.path() + "/out";
    dir.write("out/.keep", "");
  }

  // Only error files are ever written. The source files these paths name never exist on disk.
  std::string src(std::string const& name) const { return dir.path() + "/" + name; }

  // Writes the error file of source `name` into the output directory.
  void writeErrorFile(std::string const& name, std::vector<U_BPtr<M_Diagnostic>> const& diags,
                      std::vector<U_BPtr<M_SuppressionRecord>> const& supps = {}) {
    // Uses the same name add() looks for. In LastLoadFailureSaysWhy, source good.c maps to out +
    // "/good.c.err".
    QL_String errFile =
        M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8(src(name).c_str()));
    // If the writer is not created, ASSERT_TRUE returns from this helper only, and the test goes
    // on without the file.
    U_BPtr<M_OutputRavedi> w = M_OutputRavedi::create(errFile);
    ASSERT_TRUE(w.isSet());
    // Order is session start, then diagnostics, then suppression records. close() finishes the
    // file before any add() reads it.
    w->writeSessionStart();
    for (auto const& d : diags) w->writeDiagnostic(*d);
    for (auto const& s : supps) w->writeSuppression(*s);
    w->close();
  }

  // A results client needs no analyser installation.
  velktest::EnvGuard noBinDir{"ZOCPPBIN"};
  // Holds both the sources' directory and out.
  velktest::TempDir dir;
  // Filled in by SetUp and used by every add and query.
  std::string out;
};

class ZOXTest : public ErrorFilesTest {
 protected:
  void SetUp() override {
    ErrorFilesTest::SetUp();
    zox.reset(new ZOX());  // a new session: nothing of an earlier test remains
  }
  // Resetting here destroys the session before the base fixture's members. Destroying the last ZOX
  // clears the manager's state, as ANewSessionSeesNothingOfThePreviousOne shows.
  void TearDown() override { zox.reset(); }

  // A unique_ptr, so a test can replace the session partway through, as LastLoadFailureSaysWhy
  // does.
  std::unique_ptr<ZOX> zox;
};

// The (line, flags) of each record, sorted by line.
std::vector<std::pair<int, unsigned>> lineFlags(std::vector<ZOXDiagnostic*> const& records) {
  std::vector<std::pair<int, unsigned>> got;
  for (auto* d : records) got.emplace_back(d->line, d->flags);
  // Sorting makes the comparison independent of the order the query returned records in. Equal
  // lines are ordered by flags.
  std::sort(got.begin(), got.end());
  return got;
}

}  // namespace

// In this test a missing error file gives 1 from add(). A query given an output vector gives 2, a
// query given nullptr gives 1, and the vector stays empty.
TEST_F(ZOXTest, MissingErrorFileGivesTheResultCodes) {
  Records r;
  EXPECT_EQ(zox->add(src("none.c"), out, ZOX_LANGUAGE_0), 1);
  EXPECT_EQ(zox->getErrorDiagnostics(src("none.c"), out, ZOX_LANGUAGE_0, &r.v), 2);
  EXPECT_EQ(zox->getCLIDiagnostics(src("none.c"), out, ZOX_LANGUAGE_0, &r.v), 2);
  EXPECT_EQ(zox->getErrorDiagnostics(src("none.c"), out, ZOX_LANGUAGE_0, nullptr), 1);
  EXPECT_EQ(zox->getCLIDiagnostics(src("none.c"), out, ZOX_LANGUAGE_0, nullptr), 1);
  EXPECT_EQ(zox->getDiagnostics(src("none.c"), nullptr), 1);
  EXPECT_EQ(zox->getAllFiles(nullptr), 1);
  EXPECT_TRUE(r.v.empty());
}

namespace {

// The text of the innermost exception nested in `thrown`.
std::string innermostText(std::exception_ptr thrown) {
  // Each pass rethrows the current level and keeps its what(). If that level is a
  // std::nested_exception, the pass moves on to its nested pointer. The loop ends at a level that
  // nests nothing, so text holds the deepest message.
  std::string text;
  while (thrown) {
    std::exception_ptr inner;
    try {
      std::rethrow_exception(thrown);
    } catch (std::exception const& e) {
      text = e.what();
      if (auto const* nested = dynamic_cast<std::nested_exception const*>(&e)) inner = nested->nested_ptr();
    }
    thrown = inner;
  }
  return text;
}

}  // namespace

// add() keeps its result code; lastLoadFailure() tells why the error file was unusable, naming an errno only where
// a system call failed.
TEST_F(ZOXTest, LastLoadFailureSaysWhy) {
  // The good file is the base for the damaged ones. Dropping its last three bytes ends it inside a
  // record, and appending one byte adds a record of unknown type.
  writeErrorFile("good.c", {diag(U_Location(file(src("good.c")), 1, 1), 5)});
  std::string const good = velktest::readFile(out + "/good.c.err");
  dir.write("out/cut.c.err", good.substr(0, good.size() - 3));
  dir.write("out/record.c.err", good + "\x7f");
  // An eight-byte header that the reader rejects for its version, as the case table below expects.
  dir.write("out/version.c.err", std::string("\x00\x97\x00\x00\x00\x00\x00\x00", 8));
  // Writing a file inside the error file's name makes that name a directory.
  dir.write("out/directory.c.err/.keep", "");
  // A named pipe fails as ZOX_LOAD_NOT_REGULAR_FILE with no errno.
  ASSERT_EQ(::mkfifo((out + "/fifo.c.err").c_str(), 0600), 0);
  // A symlink pointing to itself makes opening the file fail with ELOOP.
  ASSERT_EQ(::symlink("loop.c.err", (out + "/loop.c.err").c_str()), 0);
  struct Case {
    char const* source;
    ZOXLoadFailureKind kind;
    int systemError;
    std::string message;
  } const cases[] = {
      {"missing.c", ZOX_LOAD_MISSING, ENOENT,
       out + "/missing.c.err: missing (" + std::strerror(ENOENT) + ")"},
      {"directory.c", ZOX_LOAD_NOT_READABLE, 0, out + "/directory.c.err: a directory"},
      {"loop.c", ZOX_LOAD_NOT_READABLE, ELOOP, out + "/loop.c.err: not readable (" + std::strerror(ELOOP) + ")"},
      {"fifo.c", ZOX_LOAD_NOT_REGULAR_FILE, 0, out + "/fifo.c.err: not a regular file"},
      {"version.c", ZOX_LOAD_UNKNOWN_VERSION, 0, "Error file has incorrect version: 9700. Expected: 9600"},
      {"cut.c", ZOX_LOAD_DAMAGED, 0, "Problems reading binary file. The input ends inside a record."},
      {"record.c", ZOX_LOAD_DAMAGED, 0, "unknown error record type in error file"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    errno = ENOENT;  // left over from an earlier call: it must not show up as the cause
    // Captures std::cerr so the test can check that no errno text was printed for these failures.
    velktest::StreamCapture err(std::cerr);
    EXPECT_EQ(zox->add(src(c.source), out, ZOX_LANGUAGE_0), 1);
    ZOXLoadFailure const failure = zox->lastLoadFailure();
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.systemError, c.systemError);
    EXPECT_EQ(failure.message, c.message);
    // The failure names the file it tried, derived from the source as ZOXErrorFileName derives it.
    EXPECT_EQ(failure.errorFile, out + "/" + c.source + ".err");
    ASSERT_TRUE(failure.exception != nullptr);
    // The failure message must start the innermost nested exception's text, so a caller that
    // unwinds the exception sees the same cause.
    EXPECT_EQ(innermostText(failure.exception).find(c.message), 0u) << "the cause is nested in the exception";
    EXPECT_EQ(err.text().find("errno"), std::string::npos) << err.text();

    Records r;
    // A query that loads the same file fails with 2 and records the same kind of failure as add().
    EXPECT_EQ(zox->getErrorDiagnostics(src(c.source), out, ZOX_LANGUAGE_0, &r.v), 2);
    EXPECT_EQ(zox->lastLoadFailure().kind, c.kind);
  }

  // A successful add() sets the kind back to ZOX_LOAD_OK and clears the message.
  EXPECT_EQ(zox->add(src("good.c"), out, ZOX_LANGUAGE_0), 0);
  EXPECT_EQ(zox->lastLoadFailure().kind, ZOX_LOAD_OK);
  EXPECT_TRUE(zox->lastLoadFailure().message.empty());
  EXPECT_EQ(zox->add(src("missing.c"), out, ZOX_LANGUAGE_0), 1);
  // Replacing the session after a failed add() checks that the failure does not carry over.
  zox.reset(new ZOX());
  EXPECT_EQ(zox->lastLoadFailure().kind, ZOX_LOAD_OK) << "a new session starts without a failure";
}

TEST_F(ZOXTest, AddAggregateAndQueryWithHeadersAndLanguageBands) {
  std::string const a = src("a.c"), h = src("a.h");
  U_Location include(file(a), 2, 0);
  writeErrorFile("a.c", {diag(U_Location(file(a), 5, 3), 123, {"x", "y"}),
                         diag(U_Location(include, file(h), 7, 1), 456)});

  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_0), 0);
  Records before;
  // Before aggregate() the query succeeds with 0 but returns no records, and the count is 0 as
  // well.
  EXPECT_EQ(zox->getDiagnostics(a, &before.v), 0);
  EXPECT_TRUE(before.v.empty()) << "nothing is visible before aggregate";
  EXPECT_EQ(zox->getDiagnosticCount(a), 0);

  // Publishes what add() loaded. From here on, queries see both files.
  zox->aggregate();
  Records inA, inH;
  ASSERT_EQ(zox->getDiagnostics(a, &inA.v), 0);
  ASSERT_EQ(zox->getDiagnostics(h, &inH.v), 0);
  ASSERT_EQ(inA.v.size(), 1u);
  EXPECT_EQ(inA.v[0]->language, ZOX_LANGUAGE_0);
  EXPECT_EQ(inA.v[0]->messageNumber, 123);
  EXPECT_EQ(inA.v[0]->fileName, a);
  EXPECT_EQ(inA.v[0]->line, 5);
  EXPECT_EQ(inA.v[0]->column, 3);
  EXPECT_EQ(inA.v[0]->parameters, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(inA.v[0]->flags, 0u);
  ASSERT_EQ(inH.v.size(), 1u);
  EXPECT_EQ(inH.v[0]->messageNumber, 456);
  ASSERT_FALSE(inH.v[0]->subDiagnostics.empty()) << "the include history becomes a sub-record";

  std::vector<std::string> files;
  ASSERT_EQ(zox->getAllFiles(&files), 0);
  // getAllFiles makes no promise about order, so the list is sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{a, h}));
  // The total counts across all files: one in a.c and one in a.h.
  EXPECT_EQ(zox->getDiagnosticTotal(), 2);
  EXPECT_EQ(zox->getDiagnosticCount(h), 1);
  // Flags are 0 with no suppression record, so the one diagnostic in a.c is active.
  EXPECT_EQ(zox->getActiveCount(a), 1);
}

TEST_F(ZOXTest, EveryLanguageReadsBackWithItsOwnNumber) {
  struct Case {
    ZOXSourceLanguage language;
    int loadedAs;
  };
  // The loaded number is the written number plus the language's base. For example, ZOX_LANGUAGE_2
  // gives 17 + 30000 = 30017, and ZOX_LANGUAGE_4 adds nothing.
  Case const cases[] = {{ZOX_LANGUAGE_0, 10017}, {ZOX_LANGUAGE_1, 20017}, {ZOX_LANGUAGE_2, 30017},
                        {ZOX_LANGUAGE_3, 40017}, {ZOX_LANGUAGE_4, 17}};
  for (auto const& tc : cases) {
    SCOPED_TRACE(tc.language);
    EXPECT_EQ(17 + M_DiagnosticManager::languageBase(tc.language), tc.loadedAs);
    // std::to_string turns the enum into its number, giving each language its own file, such as
    // lang2.c.
    std::string const name = "lang" + std::to_string(tc.language) + ".c";
    writeErrorFile(name, {diag(U_Location(file(src(name)), 1, 1), 17)});
    ASSERT_EQ(zox->add(src(name), out, tc.language), 0);
  }
  zox->aggregate();
  for (auto const& tc : cases) {
    SCOPED_TRACE(tc.language);
    Records r;
    // Queries return the number as written, 17, with the band moved into the language field.
    zox->getDiagnostics(src("lang" + std::to_string(tc.language) + ".c"), &r.v);
    ASSERT_EQ(r.v.size(), 1u);
    EXPECT_EQ(r.v[0]->language, tc.language);
    EXPECT_EQ(r.v[0]->messageNumber, 17);
  }
}

TEST_F(ZOXTest, BackslashesNameTheSameFileButDotSlashDoesNot) {
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 1, 1), 5)});
  std::string backslashed = a;
  // Every slash becomes a backslash, so the whole absolute path is written the Windows way.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  ASSERT_EQ(zox->add(backslashed, out, ZOX_LANGUAGE_0), 0);
  zox->aggregate();
  // Both spellings find the one diagnostic. A "./" segment is not removed, so that path names no
  // known file and gives 0.
  EXPECT_EQ(zox->getDiagnosticCount(backslashed), 1);
  EXPECT_EQ(zox->getDiagnosticCount(a), 1);
  EXPECT_EQ(zox->getDiagnosticCount(dir.path() + "/./a.c"), 0);
}

TEST_F(ZOXTest, RemoveEmptiesEveryQueryUntilTheNextAggregate) {
  std::string const a = src("a.c"), b = src("b.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 1, 1), 5)});
  writeErrorFile("b.c", {diag(U_Location(file(b), 1, 1), 5)});
  zox->add(a, out, ZOX_LANGUAGE_0);
  zox->add(b, out, ZOX_LANGUAGE_0);
  zox->aggregate();
  // After remove(), every query is empty until the next aggregate(), even for b, which was not
  // removed.
  EXPECT_EQ(zox->remove(a), 0);
  EXPECT_EQ(zox->getDiagnosticCount(b), 0);
  zox->aggregate();
  // Re-aggregating drops a and brings back b.
  EXPECT_EQ(zox->getDiagnosticCount(a), 0);
  EXPECT_EQ(zox->getDiagnosticCount(b), 1);
}

TEST_F(ZOXTest, ErrorFileSuppressionsSetTheFlagsOnceAndHardErrorsStayActive) {
  std::string const a = src("a.c");
  auto suppressedByComment = diag(U_Location(file(a), 11, 2), 100);
  auto suppressedByBaseline = diag(U_Location(file(a), 20, 3), 200);
  // Same message and line range as the comment-suppressed diagnostic, but hardError keeps it
  // active.
  auto hard = diag(U_Location(file(a), 11, 4), 100);
  hard->hardError = true;
  auto active = diag(U_Location(file(a), 30, 1), 100);
  writeErrorFile("a.c", {suppressedByComment, suppressedByBaseline, hard, active},
                 {record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0), "100"),
                  record(2, U_Location(file(a), 20, 3), U_Location(), "200")});
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_1), 0);
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_1), 0);  // a second load stores no second copy
  // Two records, one per suppression record in the file. The second add() does not add two more.
  EXPECT_EQ(M_DiagnosticManager::getInstance()->history().size(), 2u);
  zox->aggregate();

  Records r;
  zox->getDiagnostics(a, &r.v);
  std::vector<std::pair<int, unsigned>> got;
  for (auto* d : r.v) got.emplace_back(d->line * 100 + d->column, d->flags);
  std::sort(got.begin(), got.end());
  std::vector<std::pair<int, unsigned>> expected{
      {1102, ZOX_SUPPRESSED_BY_COMMENT}, {1104, 0}, {2003, ZOX_SUPPRESSED_BY_BASELINE}, {3001, 0}};
  EXPECT_EQ(got, expected);
  // The active ones are the hard error at 1104 and the unsuppressed one at 3001. Only the hard
  // error counts as an error diagnostic.
  EXPECT_EQ(zox->getActiveCount(a), 2);
  EXPECT_EQ(zox->getErrorDiagnosticCount(a), 1);
  EXPECT_TRUE(zox->hasErrorDiagnostics(a));
}

// The active count of a file is the number of its records whose flags are 0, whatever set the others': comment
// and baseline suppressions, pragma-hidden diagnostics; a hard error inside a suppressed range and diagnostics in
// an included header count as they are flagged.
TEST_F(ZOXTest, ActiveCountIsTheNumberOfRecordsWithoutFlags) {
  std::string const a = src("a.c");
  std::string const h = src("a.h");
  auto pragmaHidden = diag(U_Location(file(a), 30, 1), 300);
  pragmaHidden->pragmaHidden = true;
  auto hard = diag(U_Location(file(a), 11, 4), 100);
  hard->hardError = true;
  U_Location const include(file(a), 1, 0);
  writeErrorFile("a.c",
                 {diag(U_Location(file(a), 11, 2), 100), diag(U_Location(file(a), 20, 3), 200), hard, pragmaHidden,
                  diag(U_Location(file(a), 40, 1), 100), diag(U_Location(file(a), 41, 1), 400),
                  diag(U_Location(include, file(h), 3, 1), 100), diag(U_Location(include, file(h), 9, 1), 500)},
                 {record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0), "100"),
                  record(2, U_Location(file(a), 20, 3), U_Location(), "200"),
                  record(1, U_Location(file(h), 1, 0), U_Location(file(h), 5, 0), "100")});
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_1), 0);
  zox->aggregate();

  struct Case {
    std::string file;
    int active;
  };
  Case const cases[] = {{a, 3}, {h, 1}, {src("none.c"), 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    Records r;
    ASSERT_EQ(zox->getDiagnostics(c.file, &r.v), 0);
    int const unflagged =
        static_cast<int>(std::count_if(r.v.begin(), r.v.end(), [](ZOXDiagnostic const* d) { return d->flags == 0; }));
    EXPECT_EQ(zox->getActiveCount(c.file), unflagged);
    EXPECT_EQ(unflagged, c.active);
  }
}

TEST_F(ZOXTest, ExtremeMessageNumbersAndBoundsAreCappedNotOverflowed) {
  // An error file may hold any 32-bit message number and any bound text; shifting by the language base saturates.
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 1, 1), INT_MAX), diag(U_Location(file(a), 5, 1), INT_MIN)},
                 {record(1, U_Location(file(a), 1, 0), U_Location(file(a), 2, 0), "99999999999999999999")});
  // Language 3 has base 40000. Adding it to INT_MAX saturates at INT_MAX.
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_3), 0);
  auto const stored =
      M_DiagnosticManager::getInstance()->history().getRecords(M_DiagnosticManager::convertToFilename(a));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0]->getMessages().at(0).first.c_str()), std::to_string(INT_MAX));
  zox->aggregate();
  Records r;
  ASSERT_EQ(zox->getDiagnostics(a, &r.v), 0);
  ASSERT_EQ(r.v.size(), 2u);
  // Sorted by line, since query order is not part of the contract.
  std::sort(r.v.begin(), r.v.end(), [](ZOXDiagnostic* x, ZOXDiagnostic* y) { return x->line < y->line; });
  EXPECT_EQ(r.v[0]->language, ZOX_LANGUAGE_3);
  // The number, saturated at INT_MAX, loses the 40000 base on the way out. The capped bound then
  // still matches it, so the record flags it.
  EXPECT_EQ(r.v[0]->messageNumber, INT_MAX - 40000);
  EXPECT_EQ(r.v[0]->flags, static_cast<unsigned>(ZOX_SUPPRESSED_BY_COMMENT)) << "capped number, capped bound";
  // INT_MIN + 40000 lies below every band, so it comes back as language 4 with the number as
  // loaded.
  EXPECT_EQ(r.v[1]->language, ZOX_LANGUAGE_4);
  EXPECT_EQ(r.v[1]->messageNumber, INT_MIN + 40000);
}

TEST_F(ZOXTest, AddSuppAppliesUntilTheNextAggregate) {
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 4, 1), 7)});
  // Language 4 has no base, so the record text "7" matches message 7 unshifted.
  zox->add(a, out, ZOX_LANGUAGE_4);
  zox->aggregate();
  auto* manager = M_DiagnosticManager::getInstance();
  // Records added straight to the manager affect queries at once, without aggregate().
  manager->addSupp(record(3, U_Location(file(a), 4, 1), U_Location(), "7"));
  EXPECT_EQ(zox->getActiveCount(a), 1) << "kind 3 is ignored";
  manager->addSupp(record(2, U_Location(file(a), 4, 1), U_Location(), "7"));
  EXPECT_EQ(zox->getActiveCount(a), 0);
  // aggregate() rebuilds from what add() loaded, so the directly added record no longer applies.
  zox->aggregate();
  EXPECT_EQ(zox->getActiveCount(a), 1);
}

TEST_F(ZOXTest, CLIDiagnosticsAreSortedAndDeduplicatedAndLeaveNothingBehind) {
  std::string const a = src("a.c");
  // The two line-9 diagnostics with the same parameter collapse into one. The baseline record
  // flags the line-2 diagnostic.
  writeErrorFile("a.c", {diag(U_Location(file(a), 9, 1), 3, {"p"}), diag(U_Location(file(a), 2, 1), 4),
                         diag(U_Location(file(a), 9, 1), 3, {"p"})},
                 {record(2, U_Location(file(a), 2, 1), U_Location(), "4")});
  // Running twice shows that a CLI query leaves nothing in the scratch collection that would
  // double the next result.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    Records r;
    ASSERT_EQ(zox->getCLIDiagnostics(a, out, ZOX_LANGUAGE_0, &r.v), 0);
    EXPECT_EQ(r.numbers(), (std::vector<int>{4, 3}));
    ASSERT_EQ(r.v.size(), 2u);
    EXPECT_EQ(r.v[0]->flags, static_cast<unsigned>(ZOX_SUPPRESSED_BY_BASELINE));
    EXPECT_EQ(M_DiagnosticManager::getInstance()->tuCollection().groupCount(), 0u);
  }
  // getCLIDiagnostics never called add(), so history and the published collection stay empty.
  EXPECT_TRUE(M_DiagnosticManager::getInstance()->history().empty()) << "the loaded project's history is untouched";
  EXPECT_EQ(zox->getDiagnosticTotal(), 0) << "the persistent collection is untouched";
}

TEST_F(ZOXTest, ErrorDiagnosticsAreTheTranslationUnitsSyntaxErrors) {
  std::string const a = src("a.c");
  auto hard = diag(U_Location(file(a), 3, 1), 9);
  hard->hardError = true;
  writeErrorFile("a.c", {diag(U_Location(file(a), 1, 1), 8), hard});
  Records r;
  ASSERT_EQ(zox->getErrorDiagnostics(a, out, ZOX_LANGUAGE_0, &r.v), 0);
  EXPECT_EQ(r.numbers(), std::vector<int>{9});
  EXPECT_EQ(M_DiagnosticManager::getInstance()->tuCollection().groupCount(), 0u);

  // A damaged error file fails with code 2 and leaves the scratch collection empty as well.
  std::string damaged = out + "/b.c.err";
  {
    // Raw bytes that the reader rejects as damaged.
    std::string bytes("\x00\x96\x00\x00\x00\x00\x00\x00\x02\x7f", 10);
    std::FILE* f = std::fopen(damaged.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  Records none;
  EXPECT_EQ(zox->getErrorDiagnostics(src("b.c"), out, ZOX_LANGUAGE_0, &none.v), 2);
  EXPECT_EQ(M_DiagnosticManager::getInstance()->tuCollection().groupCount(), 0u);
}

TEST_F(ZOXTest, DiagnosticsWithoutLocationAreListedAndQueriedUnderTheEmptyPath) {
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 1, 1), 5)});
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_0), 0);
  // A diagnostic without location data, added the way a loader adds one.
  M_DiagnosticManager::getInstance()->collection().addDiagnostic(U_String(""), file(a), diag(U_Location(), 10006));
  zox->aggregate();
  std::vector<std::string> files;
  zox->getAllFiles(&files);
  // The empty path appears among the files, standing for diagnostics without location.
  ASSERT_NE(std::find(files.begin(), files.end(), std::string()), files.end());
  Records r;
  ASSERT_EQ(zox->getDiagnostics("", &r.v), 0);
  ASSERT_EQ(r.v.size(), 1u);
  EXPECT_EQ(r.v[0]->messageNumber, 6);
  EXPECT_EQ(r.v[0]->fileName, "");
  EXPECT_EQ(r.v[0]->line, 0);
}

TEST(DiagnosticParamVistorTest, ConvertsBandsFlagsParametersAndSubRecords) {
  // The same default-constructed suppression model is passed to every conversion below.
  M_Suppression suppression;
  struct Case {
    int loaded;
    ZOXSourceLanguage language;
    int number;
  };
  // Bands map 10000 to 19999 to language 0, 20000s to 1, 30000s to 2, 40000s to 3, and numbers
  // below 10000 to 4. For example, 45000 becomes language 3, number 5000.
  Case const cases[] = {{20317, ZOX_LANGUAGE_1, 317}, {9999, ZOX_LANGUAGE_4, 9999}, {10000, ZOX_LANGUAGE_0, 0},
                        {45000, ZOX_LANGUAGE_3, 5000}, {30001, ZOX_LANGUAGE_2, 1}};
  for (auto const& tc : cases) {
    SCOPED_TRACE(tc.loaded);
    ZOXDiagnostic* r = DiagnosticParamVistor::convertMDiagToZOXDiag(diag(U_Location(), tc.loaded), suppression);
    EXPECT_EQ(r->language, tc.language);
    EXPECT_EQ(r->messageNumber, tc.number);
    EXPECT_EQ(r->fileName, "") << "a diagnostic without location data has no file";
    EXPECT_EQ(r->line, 0);
    ZOXDeleteDiagnostic(r);
  }

  auto d = diag(U_Location(file("/p/a.c"), 1, 1), 10005, {"s"});
  d->pragmaHidden = true;
  d->macroHidden = true;
  // A list parameter: the empty element is dropped and the rest are joined, giving "b, c".
  d->addParameter(M_createParamType(std::vector<U_String>{U_String(""), U_String("b"), U_String("c")}));
  // An unqualified entity display name comes out as an empty parameter.
  d->addParameter(U_getObjectDisplayName(U_String("entity")), M_ParamQualified(false));
  M_DiagnosticMsgList subs;
  subs.push_back(diag(U_Location(file("/p/b.c"), 2, 2), 10006));
  subs.push_back(diag(U_Location(file("/p/c.c"), 3, 3), 10007));
  // A sub-diagnostic list shows as "<subdiags>" and also becomes subDiagnostics, with each entry's
  // band removed (10006 becomes 6).
  d->addParameter(subs);
  ZOXDiagnostic* r = DiagnosticParamVistor::convertMDiagToZOXDiag(d, suppression);
  EXPECT_EQ(r->flags, static_cast<unsigned>(ZOX_PRAGMA_HIDDEN | ZOX_MACRO_HIDDEN));
  EXPECT_EQ(r->parameters, (std::vector<std::string>{"s", "b, c", "", "<subdiags>"}));
  ASSERT_EQ(r->subDiagnostics.size(), 2u);
  EXPECT_EQ(r->subDiagnostics[0]->messageNumber, 6);
  EXPECT_EQ(r->subDiagnostics[1]->fileName, "/p/c.c");
  ZOXDeleteDiagnostic(r);

  // A null pointer still converts, to a record with number 0 and no parameters.
  ZOXDiagnostic* empty = DiagnosticParamVistor::convertMDiagToZOXDiag(U_BPtr<M_Diagnostic>(), suppression);
  EXPECT_EQ(empty->messageNumber, 0);
  EXPECT_TRUE(empty->parameters.empty());
  ZOXDeleteDiagnostic(empty);
}

// A session ends with the last ZOX: after the analyser rewrote the error file without its suppression comment, the
// next session must not apply the old comment region (the fixture's resetAllContainers() call would hide it).
TEST_F(ErrorFilesTest, ANewSessionSeesNothingOfThePreviousOne) {
  std::string const a = src("a.c");
  auto* manager = M_DiagnosticManager::getInstance();
  U_Location const inRegion(file(a), 11, 2);
  {
    writeErrorFile("a.c", {diag(inRegion, 100)},
                   {record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0), "100")});
    ZOX zox;
    ASSERT_EQ(zox.add(a, out, ZOX_LANGUAGE_0), 0);
    zox.aggregate();
    Records r;
    zox.getDiagnostics(a, &r.v);
    EXPECT_EQ(lineFlags(r.v), (std::vector<std::pair<int, unsigned>>{{11, ZOX_SUPPRESSED_BY_COMMENT}}));
    // While the session is alive, a is registered as a main source file.
    EXPECT_TRUE(C_isMainSourceFile(M_DiagnosticManager::convertToFilename(a)));
  }
  // Destroying the last ZOX left nothing behind.
  EXPECT_TRUE(manager->history().empty());
  EXPECT_EQ(manager->collection().groupCount(), 0u);
  // Registration ends with the session as well.
  EXPECT_FALSE(C_isMainSourceFile(M_DiagnosticManager::convertToFilename(a)));

  // Rewritten without the region, as the analyser's next run would write it.
  writeErrorFile("a.c", {diag(inRegion, 100)});
  ZOX zox;
  ASSERT_EQ(zox.add(a, out, ZOX_LANGUAGE_0), 0);
  zox.aggregate();
  Records r;
  zox.getDiagnostics(a, &r.v);
  EXPECT_EQ(lineFlags(r.v), (std::vector<std::pair<int, unsigned>>{{11, 0}})) << "the region is gone";
  EXPECT_EQ(zox.getActiveCount(a), 1);
}

// The error file's records are applied in the band its diagnostics were loaded into, whatever loaded the file
// before in another language.
TEST_F(ErrorFilesTest, RecordsFollowTheLanguageOfEachLoad) {
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 11, 2), 100), diag(U_Location(file(a), 30, 1), 100)},
                 {record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0), "100")});
  std::vector<std::pair<int, unsigned>> const flagged{{11, ZOX_SUPPRESSED_BY_COMMENT}, {30, 0}};
  // A step is an action and its language. 'a' steps also aggregate.
  typedef std::pair<char, ZOXSourceLanguage> Step;  // 'c': getCLIDiagnostics, 'a': add
  struct Case {
    char const* what;
    std::vector<Step> steps;
    std::vector<ZOXSourceLanguage> projectLanguages;  // of the records getDiagnostics returns, in line order
  };
  // A CLI query leaves no trace, so whatever its order relative to the add, only the add's
  // language shows. Two adds give four records, each flagged in its own band.
  Case const cases[] = {
      {"CLI in language 0, then add in language 1", {{'c', ZOX_LANGUAGE_0}, {'a', ZOX_LANGUAGE_1}},
       {ZOX_LANGUAGE_1, ZOX_LANGUAGE_1}},
      {"add in language 1, then CLI in language 0", {{'a', ZOX_LANGUAGE_1}, {'c', ZOX_LANGUAGE_0}},
       {ZOX_LANGUAGE_1, ZOX_LANGUAGE_1}},
      {"add in language 0 and in language 1", {{'a', ZOX_LANGUAGE_0}, {'a', ZOX_LANGUAGE_1}},
       {ZOX_LANGUAGE_0, ZOX_LANGUAGE_1, ZOX_LANGUAGE_0, ZOX_LANGUAGE_1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ZOX zox;
    for (Step const& step : c.steps) {
      if (step.first == 'a') {
        ASSERT_EQ(zox.add(a, out, step.second), 0);
        zox.aggregate();
      } else {
        Records cli;
        ASSERT_EQ(zox.getCLIDiagnostics(a, out, step.second, &cli.v), 0);
        EXPECT_EQ(lineFlags(cli.v), flagged) << "the CLI records";
        for (auto* d : cli.v) EXPECT_EQ(d->language, step.second);
      }
    }
    Records r;
    zox.getDiagnostics(a, &r.v);
    // A stable sort by (line, language), so each line lists its languages in enum order.
    std::stable_sort(r.v.begin(), r.v.end(), [](ZOXDiagnostic* x, ZOXDiagnostic* y) {
      return std::make_pair(x->line, x->language) < std::make_pair(y->line, y->language);
    });
    std::vector<ZOXSourceLanguage> languages;
    for (auto* d : r.v) {
      languages.push_back(d->language);
      EXPECT_EQ(d->flags, d->line == 11 ? static_cast<unsigned>(ZOX_SUPPRESSED_BY_COMMENT) : 0u)
          << "line " << d->line << ", language " << d->language;
    }
    EXPECT_EQ(languages, c.projectLanguages);
  }
}

// The records stored for a load carry the bounds of its band: shifted copies in a banded language, the records as
// read where the shift changes nothing (no base, or bounds that are no positive number, or a bound already at the
// cap). Loading the file in the unshifted language first leaves its stored records untouched by a later shifted
// load, and every load's diagnostics are flagged in its own band.
TEST_F(ErrorFilesTest, StoredRecordsAreShiftedCopiesOrTheRecordsAsRead) {
  std::string const a = src("a.c");
  typedef M_SuppressionRecord::MessageList Messages;
  struct Case {
    char const* what;
    std::string from, to;
    Messages unshifted, shifted;  // stored for a load in language 4, then in language 1
    bool suppressed;              // the diagnostic of message 100 at line 11, in each band
  };
  // Language 1 has base 20000, so "100" is stored as "20100". Text that is not a number, a zero,
  // or INT_MAX stays as read. In the zero and cap cases, nothing is suppressed.
  Case const cases[] = {
      {"a number", "100", "", {{"100", ""}}, {{"20100", ""}}, true},
      {"a range", "90", "120", {{"90", "120"}}, {{"20090", "20120"}}, true},
      {"no number", "x", "", {{"x", ""}}, {{"x", ""}}, false},
      {"zero, then a number", "0", "100", {{"0", "100"}}, {{"0", "20100"}}, false},
      {"at the cap", "2147483647", "", {{"2147483647", ""}}, {{"2147483647", ""}}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    U_BPtr<M_SuppressionRecord> const written = record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0),
                                                       c.from, c.to);
    writeErrorFile("a.c", {diag(U_Location(file(a), 11, 2), 100)}, {written});
    ZOX zox;
    // The unshifted load comes first, so stored[0] is the record as read and stored[1] is the
    // shifted copy.
    ASSERT_EQ(zox.add(a, out, ZOX_LANGUAGE_4), 0);
    ASSERT_EQ(zox.add(a, out, ZOX_LANGUAGE_1), 0);
    zox.aggregate();
    std::vector<U_BPtr<M_SuppressionRecord>> const stored =
        M_DiagnosticManager::getInstance()->history().getRecords(M_DiagnosticManager::convertToFilename(a));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->getMessages(), c.unshifted);
    EXPECT_EQ(stored[1]->getMessages(), c.shifted);
    EXPECT_TRUE(*stored[1] == *stored[0]);  // everything but the message list is as read
    EXPECT_EQ(stored[1]->getTag(), written->getTag());
    Records r;
    zox.getDiagnostics(a, &r.v);
    // One diagnostic per load, each in its own band.
    ASSERT_EQ(r.v.size(), 2u);
    for (auto* d : r.v) {
      EXPECT_EQ(d->flags, c.suppressed ? static_cast<unsigned>(ZOX_SUPPRESSED_BY_COMMENT) : 0u)
          << "language " << d->language;
    }
  }
}

// resetAllContainers drops what add() loaded and the records it stored; the suppression model keeps its records
// until the next aggregate(), and the main source files stay registered.
TEST_F(ZOXTest, ResetAllContainersDropsTheLoadedProjectOnly) {
  std::string const a = src("a.c");
  writeErrorFile("a.c", {diag(U_Location(file(a), 11, 2), 100)},
                 {record(1, U_Location(file(a), 10, 0), U_Location(file(a), 12, 0), "100")});
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_0), 0);
  zox->aggregate();
  auto* manager = M_DiagnosticManager::getInstance();
  // resetAllContainers clears history and the collection, but keeps the suppression model and the
  // registration.
  zox->resetAllContainers();
  EXPECT_TRUE(manager->history().empty());
  EXPECT_EQ(manager->collection().groupCount(), 0u);
  EXPECT_EQ(zox->getDiagnosticCount(a), 0);
  // 10100 is message 100 in band 0. The region is still applied until aggregate() rebuilds the
  // model.
  EXPECT_TRUE(manager->suppression().isSuppressed(diag(U_Location(file(a), 11, 2), 10100)));
  EXPECT_TRUE(C_isMainSourceFile(M_DiagnosticManager::convertToFilename(a)));

  // Loaded again, the file's records are stored again.
  ASSERT_EQ(zox->add(a, out, ZOX_LANGUAGE_0), 0);
  // A new add() stores the file's single record again.
  EXPECT_EQ(manager->history().size(), 1u);
  zox->aggregate();
  Records r;
  zox->getDiagnostics(a, &r.v);
  EXPECT_EQ(lineFlags(r.v), (std::vector<std::pair<int, unsigned>>{{11, ZOX_SUPPRESSED_BY_COMMENT}}));
}
