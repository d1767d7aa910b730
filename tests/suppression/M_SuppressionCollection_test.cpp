// Suppression matching on records and diagnostics: region rules, include chains, other files, record kinds, hard
// errors, suppressedBy and the collection's tables.
#include "suppression/M_SuppressionCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SuppressionFixtures.h"
#include "suppression/M_MessageKey.h"

// Counts every allocation of this test program, so a test can show that a query allocates nothing.
static std::size_t g_allocations = 0;

// Replaces the global operator new so that g_allocations counts every allocation in the program. A
// zero-size request asks malloc for 1 byte so that the result is not null.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms call free, which pairs them with the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using supptest::diagnostic;
using supptest::file;
using supptest::Messages;
using supptest::record;

// One region and one query position. sl/sc are the start line and column and el/ec the end line
// and column. hasEnd false means the record has no end location.
struct RegionCase {
  char const* what;
  int sl, sc;
  bool hasEnd;
  int el, ec;
  int line, column;
  bool byComment;   // a kind-1 record over the region suppresses message 1234 at (line, column)
  bool byBaseline;  // a kind-2 record over the region does
};

TEST(SuppressionCollection, RegionTable) {
  // The rows give the rules. With end column 0 the end line is outside; with end column 5 it is
  // inside up to column 5. A single-line region covers its whole line for comments. A baseline
  // record matches only its exact start position. A region that ends before it starts matches
  // nothing.
  RegionCase const cases[] = {
      {"eol0: first line", 10, 3, true, 12, 0, 10, 1, true, false},
      {"eol0: middle line", 10, 3, true, 12, 0, 11, 80, true, false},
      {"eol0: end line is outside", 10, 3, true, 12, 0, 12, 0, false, false},
      {"eol0: before the region", 10, 3, true, 12, 0, 9, 3, false, false},
      {"ec5: end line column 5", 10, 3, true, 12, 5, 12, 5, true, false},
      {"ec5: end line column 6", 10, 3, true, 12, 5, 12, 6, false, false},
      {"single line: before start column", 10, 4, true, 10, 8, 10, 1, true, false},
      {"single line: after end column", 10, 4, true, 10, 8, 10, 99, true, false},
      {"single line: other line", 10, 4, true, 10, 8, 11, 5, false, false},
      {"start position", 20, 3, true, 20, 3, 20, 3, true, true},
      {"baseline: next column", 20, 3, true, 20, 3, 20, 4, true, false},
      {"baseline: next line", 20, 3, true, 20, 3, 21, 3, false, false},
      {"no end: start position", 20, 3, false, 0, 0, 20, 3, true, true},
      {"no end: whole start line for comments", 20, 3, false, 0, 0, 20, 50, true, false},
      {"no end: next line", 20, 3, false, 0, 0, 21, 3, false, false},
      {"baseline start after end line", 20, 3, true, 19, 7, 20, 3, false, false},
  };
  U_Filename const f = file("/supp/coll/region.c");
  for (RegionCase const& c : cases) {
    SCOPED_TRACE(c.what);
    U_Location const start(f, c.sl, c.sc);
    U_Location const end = c.hasEnd ? U_Location(f, c.el, c.ec) : U_Location();
    U_BPtr<M_Diagnostic> const d = diagnostic(1234, U_Location(f, c.line, c.column));
    U_BPtr<M_Diagnostic> const other = diagnostic(1235, U_Location(f, c.line, c.column));
    // Each kind gets a fresh collection, so comment and baseline answers cannot mix within one
    // case.
    for (unsigned int kind : {1u, 2u}) {
      M_SuppressionCollection coll;
      coll.processSuppressionRecord(record(kind, {{"1234", ""}}, start, end));
      bool const expected = kind == 1 ? c.byComment : c.byBaseline;
      // All five views (isSuppressed, the two kind checks and both flags) must agree on one
      // answer.
      EXPECT_EQ(coll.isSuppressed(d), expected) << "kind " << kind;
      EXPECT_EQ(coll.isSuppressedByComment(d), kind == 1 && expected);
      EXPECT_EQ(coll.isSuppressedByBaseline(d), kind == 2 && expected);
      EXPECT_EQ(coll.suppressionFlags(d).byComment, kind == 1 && expected);
      EXPECT_EQ(coll.suppressionFlags(d).byBaseline, kind == 2 && expected);
      // The same position with message 1235 is never suppressed, because the key lists only 1234.
      EXPECT_FALSE(coll.isSuppressed(other));
      // With true, suppressedBy returns the one matching record, so its size is 1 exactly when the
      // query is suppressed.
      EXPECT_EQ(coll.suppressedBy(d, true).size(), expected ? 1u : 0u);
    }
  }
}

// main.c includes h.h at line 5; a diagnostic in h.h is suppressed by a region of main.c around line 5.
class IncludeChain : public ::testing::Test {
 protected:
  U_Filename const mainFile = file("/supp/coll/main.c");
  U_Filename const header = file("/supp/coll/h.h");
  U_Filename const otherFile = file("/supp/coll/other.c");
  U_Location const include{mainFile, 5, 1};
  // inHeader has include as its include location, so queries walk from h.h 100:7 out to main.c
  // 5:1.
  U_Location const inHeader{include, header, 100, 7};
};

TEST_F(IncludeChain, RegionAroundIncludeCoversHeader) {
  struct Case {
    char const* what;
    U_Location start, end;
    bool suppressed;
  };
  // Only the first and third regions contain a position on the chain: main.c 5:1 lies in 4:1..6:0,
  // and h.h 100:7 lies in 100:1..101:0. The others cover other lines or another file.
  Case const cases[] = {
      {"region around the #include", U_Location(mainFile, 4, 1), U_Location(mainFile, 6, 0), true},
      {"region after the #include", U_Location(mainFile, 6, 1), U_Location(mainFile, 9, 0), false},
      {"region in the header itself", U_Location(header, 100, 1), U_Location(header, 101, 0), true},
      {"same lines in another file", U_Location(otherFile, 100, 1), U_Location(otherFile, 101, 0), false},
      {"region in main.c at the header's lines", U_Location(mainFile, 100, 1), U_Location(mainFile, 101, 0), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    M_SuppressionCollection coll;
    coll.processSuppressionRecord(record(1, {{"77", ""}}, c.start, c.end));
    EXPECT_EQ(coll.isSuppressedByComment(diagnostic(77, inHeader)), c.suppressed);
    // The overload that takes a message number and a location must answer the same as the
    // diagnostic overload.
    EXPECT_EQ(coll.isSuppressedByComment(77, inHeader), c.suppressed);
  }
  // A baseline position at the #include line accepts the header's diagnostic too.
  M_SuppressionCollection coll;
  // A baseline record without an end, starting exactly at the include position 5:1.
  coll.processSuppressionRecord(record(2, {{"77", ""}}, include, U_Location()));
  EXPECT_TRUE(coll.isSuppressedByBaseline(diagnostic(77, inHeader)));
  // That baseline match does not count as a comment suppression.
  EXPECT_FALSE(coll.isSuppressedByComment(diagnostic(77, inHeader)));
}

// Both flags from one walk, for records added between queries (the collection keeps the last file looked up) and
// after a reset.
TEST_F(IncludeChain, FlagsFollowLaterRecords) {
  // Packs both flags into a pair so that one check compares them together.
  auto flags = [](M_SuppressionCollection const& coll, U_BPtr<M_Diagnostic> const& d) {
    M_SuppressionCollection::Flags const f = coll.suppressionFlags(d);
    return std::make_pair(f.byComment, f.byBaseline);
  };
  U_BPtr<M_Diagnostic> const d = diagnostic(77, inHeader);
  M_SuppressionCollection coll;
  EXPECT_EQ(flags(coll, d), std::make_pair(false, false));
  coll.processSuppressionRecord(record(2, {{"77", ""}}, include, U_Location()));
  EXPECT_EQ(flags(coll, d), std::make_pair(false, true));
  coll.processSuppressionRecord(record(1, {{"77", ""}}, U_Location(header, 100, 1), U_Location(header, 101, 0)));
  EXPECT_EQ(flags(coll, d), std::make_pair(true, true));
  // Message 78 matches neither key.
  EXPECT_EQ(flags(coll, diagnostic(78, inHeader)), std::make_pair(false, false));
  // The same message and position, built with true as third argument, gets neither flag.
  EXPECT_EQ(flags(coll, diagnostic(77, inHeader, true)), std::make_pair(false, false));
  // A null diagnostic gives both flags false.
  EXPECT_EQ(flags(coll, U_BPtr<M_Diagnostic>()), std::make_pair(false, false));
  // reset drops every record, so the earlier matches are gone.
  coll.reset();
  EXPECT_EQ(flags(coll, d), std::make_pair(false, false));
}

TEST_F(IncludeChain, SuppressedByWalksTheWholeChain) {
  M_SuppressionCollection coll;
  U_BPtr<M_SuppressionRecord> const inMain = record(1, {{"70", "80"}}, U_Location(mainFile, 1, 1), U_Location());
  U_BPtr<M_SuppressionRecord> const around =
      record(1, {{"77", ""}}, U_Location(mainFile, 4, 1), U_Location(mainFile, 6, 0));
  U_BPtr<M_SuppressionRecord> const inHdr =
      record(1, {{"1", "1000"}}, U_Location(header, 90, 1), U_Location(header, 110, 0));
  U_BPtr<M_SuppressionRecord> const baseline = record(2, {{"77", ""}}, include, U_Location());
  U_BPtr<M_SuppressionRecord> const sameRegionBaseline =
      record(2, {{"77", ""}}, U_Location(mainFile, 4, 1), U_Location(mainFile, 6, 0));
  U_BPtr<M_SuppressionRecord> const elsewhere =
      record(1, {{"77", ""}}, U_Location(otherFile, 1, 1), U_Location(otherFile, 500, 0));
  // around is entered twice, yet it appears once in each result set.
  for (auto const& r : {inMain, around, around, inHdr, baseline, sameRegionBaseline, elsewhere}) {
    coll.processSuppressionRecord(r);
  }

  M_SuppressionRecordSet const comments = coll.suppressedBy(diagnostic(77, inHeader), false);
  EXPECT_EQ(comments, (M_SuppressionRecordSet{around, inHdr}));
  // The baseline record sharing the comment region is filed under the same record-index run but is of the other
  // kind, and its start is not the diagnostic's position: it never suppresses.
  EXPECT_EQ(coll.suppressedBy(diagnostic(77, inHeader), true), (M_SuppressionRecordSet{around, inHdr, baseline}));
  // A header without records of its own still reaches the region around its #include.
  U_Location const inBareHeader(include, file("/supp/coll/bare.h"), 3, 1);
  // The chain from bare.h leads to main.c 5:1, which around and baseline both match.
  EXPECT_EQ(coll.suppressedBy(diagnostic(77, inBareHeader), true), (M_SuppressionRecordSet{around, baseline}));
  // Message 1001 is past inHdr's upper bound of 1000 and outside the other keys.
  EXPECT_EQ(coll.suppressedBy(diagnostic(1001, inHeader), true), M_SuppressionRecordSet());
  EXPECT_TRUE(coll.suppressedBy(diagnostic(77, inHeader, true), true).empty());
  // An empty location gives an empty set.
  EXPECT_TRUE(coll.suppressedBy(77, U_Location(), true).empty());
}

TEST(SuppressionCollection, KindsHardErrorsAndTables) {
  U_Filename const f = file("/supp/coll/kinds.c");
  U_Location const start(f, 1, 1), end(f, 50, 0), at(f, 10, 1);
  M_SuppressionCollection coll;
  // These four inputs are all ignored, and no table gains an entry: kind 3, kind 0, a null record
  // and a record without a start location.
  coll.processSuppressionRecord(record(3, {{"5", ""}}, start, end));
  coll.processSuppressionRecord(record(0, {{"5", ""}}, start, end));
  coll.processSuppressionRecord(U_BPtr<M_SuppressionRecord>());
  coll.processSuppressionRecord(record(1, {{"5", ""}}, U_Location(), end));
  EXPECT_FALSE(coll.isSuppressed(diagnostic(5, at)));
  EXPECT_TRUE(coll.startFiles().empty());
  EXPECT_TRUE(coll.commentTable().empty());
  EXPECT_TRUE(coll.recordIndex().empty());

  // The pair {0, 9} is dropped for its zero lower bound, as in the key tests. That leaves {5, 5}
  // and {1, 2000000000}.
  U_BPtr<M_SuppressionRecord> const r = record(1, {{"5", ""}, {"1", "2000000000"}, {"0", "9"}}, start, end);
  coll.processSuppressionRecord(r);
  // Entering r twice adds its entries twice, as the table sizes below show.
  coll.processSuppressionRecord(r);
  coll.processSuppressionRecord(record(2, {{"5", ""}}, start, end));
  EXPECT_TRUE(coll.isSuppressed(diagnostic(5, at)));
  EXPECT_TRUE(coll.isSuppressed(diagnostic(1999999999, at)));
  // 2000000001 lies past the upper bound 2000000000.
  EXPECT_FALSE(coll.isSuppressed(diagnostic(2000000001, at)));
  // Built with true as third argument, the same message is suppressed by neither kind.
  EXPECT_FALSE(coll.isSuppressed(diagnostic(5, at, true)));
  EXPECT_FALSE(coll.isSuppressedByComment(diagnostic(5, at, true)));
  EXPECT_FALSE(coll.isSuppressed(U_BPtr<M_Diagnostic>()));
  // The baseline record starts at 1:1, not 10:1, so only r is returned.
  EXPECT_EQ(coll.suppressedBy(diagnostic(5, at), true), M_SuppressionRecordSet{r});

  // One region, one file; the two message keys once each; every entering adds its table entries again.
  EXPECT_EQ(coll.startFiles().size(), 1u);
  EXPECT_EQ(coll.locationRanges().size(), 1u);
  EXPECT_EQ(coll.fileRanges().size(), 1u);
  EXPECT_EQ(coll.rangeIndex().size(), 1u);
  EXPECT_EQ(coll.messageKeys().size(), 2u);
  // Four comment entries: r entered twice, with two keys each time. Add the one baseline entry and
  // the record index holds five.
  EXPECT_EQ(coll.commentTable().size(), 4u);
  EXPECT_EQ(coll.baselineTable().size(), 1u);
  EXPECT_EQ(coll.recordIndex().size(), 5u);
  EXPECT_TRUE(coll.thirdTable().empty());

  // The table search with the other rule, and with the table no operation fills.
  EXPECT_TRUE(coll.isSuppressed(coll.commentTable(), 5, start, true));
  EXPECT_FALSE(coll.isSuppressed(coll.commentTable(), 5, at, true));
  EXPECT_TRUE(coll.isSuppressed(coll.baselineTable(), 5, at, false));
  EXPECT_FALSE(coll.isSuppressed(coll.thirdTable(), 5, at, false));

  // reset empties the keys, the record index and the start files along with the matches.
  coll.reset();
  EXPECT_FALSE(coll.isSuppressed(diagnostic(5, at)));
  EXPECT_TRUE(coll.messageKeys().empty());
  EXPECT_TRUE(coll.recordIndex().empty());
  EXPECT_TRUE(coll.startFiles().empty());
}

// Many records in one file: after the first query, queries up an include chain allocate nothing.
TEST(SuppressionCollection, QueriesAllocateNothing) {
  U_Filename const mainFile = file("/supp/coll/big.c"), header = file("/supp/coll/big.h");
  M_SuppressionCollection coll;
  for (int i = 0; i < 2000; ++i) {
    std::string const from = std::to_string(1000 + i % 50), to = std::to_string(1000 + i % 50 + i % 7);
    coll.processSuppressionRecord(record(1 + i % 2, {{from, to}}, U_Location(mainFile, 10 * i, 1 + i % 3),
                                         U_Location(mainFile, 10 * i + i % 4, i % 5)));
  }
  U_Location const include(mainFile, 15001, 2);
  std::vector<U_BPtr<M_Diagnostic>> queries;
  for (int line = 0; line < 50; ++line) {
    queries.push_back(diagnostic(1000 + line, U_Location(include, header, line, 1)));
    queries.push_back(diagnostic(1000 + line, U_Location(mainFile, 20 * line + 1, 1)));
  }
  std::size_t suppressed = 0;
  // The first pass is kept out of the count, because it builds the indices; later passes must
  // reuse them.
  for (auto const& d : queries) suppressed += coll.isSuppressed(d);  // the first query builds the indices
  std::size_t const before = g_allocations;
  std::size_t again = 0;
  for (int round = 0; round < 20; ++round) {
    for (auto const& d : queries) again += coll.isSuppressed(d);
  }
  EXPECT_EQ(g_allocations, before);
  // Every one of the 20 rounds must repeat the first pass's answers.
  EXPECT_EQ(again, 20 * suppressed);
  // The queries include both suppressed and unsuppressed answers, so a constant answer would fail.
  EXPECT_GT(suppressed, 0u);
  EXPECT_LT(suppressed, queries.size());
}

// The answers of a plain scan over every record entered, walking the include chain: the reference the collection's
// grouped entries and interval indices must agree with.
struct PlainModel {
  std::vector<U_BPtr<M_SuppressionRecord>> records;

  // Matches one record at one position without the include chain. It needs the same start file and
  // a key pair that contains message. It then applies the comment rule for kind 1 and the baseline
  // rule for any other kind.
  static bool covers(U_BPtr<M_SuppressionRecord> const& r, int message, U_Location const& at) {
    if (!(r->getStartLocation().getFilename() == at.getFilename())) return false;
    M_MessageKey key;
    key.constructFromString(r->getMessages());
    if (!std::any_of(key.begin(), key.end(), [&](M_MessageKey::Range const& k) {
          return k.first <= message && message <= k.second;
        })) {
      return false;
    }
    U_Location const& s = r->getStartLocation();
    U_Location const& e = r->getEndLocation();
    // A record without an end location gets its start position as both ends of its range.
    M_SuppressionRange const range(std::make_pair(s.getLine(), s.getColumn()),
                                   e.hasData() ? std::make_pair(e.getLine(), e.getColumn())
                                               : std::make_pair(s.getLine(), s.getColumn()));
    return r->getKind() == 1 ? M_matchesCommentRule(range, at.getLine(), at.getColumn())
                             : M_matchesBaselineRule(range, at.getLine(), at.getColumn());
  }
  M_SuppressionRecordSet suppressedBy(int message, U_Location location) const {
    M_SuppressionRecordSet out;
    // Walks from the location out through each include location until one has no data, collecting
    // every record that matches at any level.
    for (U_Location at = location; at.hasData(); at = at.getInclLocation()) {
      for (auto const& r : records)
        if (covers(r, message, at)) out.insert(r);
    }
    return out;
  }
};

// Records arrive in rounds, each followed by queries, so that entries are added after a query, files go from a
// scanned handful of entries to indexed groups, and many records share message keys and regions (equal keys,
// the same record entered twice). Every answer equals the plain scan's.
TEST(SuppressionCollection, AgreesWithAPlainScanWhileRecordsArrive) {
  U_Filename const files[] = {file("/supp/grow/a.c"), file("/supp/grow/b.c"), file("/supp/grow/h.h")};
  U_Location const include(files[0], 7, 1);  // a.c includes h.h at line 7
  // A fixed seed makes every run draw the same records and the same queries.
  std::mt19937 random(20261213);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  M_SuppressionCollection coll;
  PlainModel plain;
  // Batch sizes double, 63 records in all, so records keep arriving after the collection has been
  // queried.
  int const rounds[] = {1, 2, 4, 8, 16, 32};  // records added before each round of queries
  for (int added : rounds) {
    SCOPED_TRACE(added);
    for (int i = 0; i < added; ++i) {
      U_BPtr<M_SuppressionRecord> r;
      // About one record in six re-enters a record already entered, which tests duplicates.
      if (!plain.records.empty() && pick(6) == 0) {
        r = plain.records[std::size_t(pick(int(plain.records.size())))];  // the same record again
      } else {
        U_Filename const& f = files[pick(3)];
        int const line = 1 + pick(12);
        U_Location const start(f, line, pick(4));
        // About one record in four has no end location. The others end up to two lines after their
        // start.
        U_Location const end = pick(4) == 0 ? U_Location() : U_Location(f, line + pick(3), pick(5));
        std::string const from = std::to_string(1 + pick(6));
        Messages messages{{from, pick(2) ? std::to_string(1 + pick(6)) : ""}};
        if (pick(3) == 0) messages.push_back({std::to_string(1 + pick(6)), ""});
        r = record(1 + unsigned(pick(2)), messages, start, end);
      }
      coll.processSuppressionRecord(r);
      plain.records.push_back(r);
    }
    for (int message = 0; message <= 7; ++message) {
      for (int line = 0; line <= 16; ++line) {
        for (int column = 0; column <= 5; ++column) {
          for (U_Location const& at : {U_Location(files[0], line, column), U_Location(files[1], line, column),
                                       U_Location(include, files[2], line, column)}) {
            M_SuppressionRecordSet const expected = plain.suppressedBy(message, at);
            // The expected flags follow from the kinds of the matching records.
            bool const byComment = std::any_of(expected.begin(), expected.end(), [](auto const& r) {
              return r->getKind() == 1;
            });
            bool const byBaseline = std::any_of(expected.begin(), expected.end(), [](auto const& r) {
              return r->getKind() == 2;
            });
            ASSERT_EQ(coll.suppressedBy(message, at, true), expected) << message << " at " << line << ":" << column;
            ASSERT_EQ(coll.isSuppressedByComment(message, at), byComment);
            ASSERT_EQ(coll.isSuppressedByBaseline(message, at), byBaseline);
            M_SuppressionCollection::Flags const flags = coll.suppressionFlags(message, at);
            ASSERT_EQ(std::make_pair(flags.byComment, flags.byBaseline), std::make_pair(byComment, byBaseline));
          }
        }
      }
    }
  }
  // The sizes must add up: the record index has one entry for each entry of the comment and
  // baseline tables.
  EXPECT_EQ(coll.commentTable().size() + coll.baselineTable().size(), coll.recordIndex().size());
}

// Records of both kinds sharing message keys and regions, in files entered out of order, after a query.
TEST(SuppressionCollection, EqualKeysAndRegionsAcrossKindsAndFiles) {
  U_Filename const a = file("/supp/equal/a.c"), b = file("/supp/equal/b.c");
  U_Location const start(a, 5, 2), end(a, 5, 9);
  M_SuppressionCollection coll;
  EXPECT_FALSE(coll.isSuppressed(diagnostic(3, start)));  // a query before any record
  U_BPtr<M_SuppressionRecord> const comment = record(1, {{"3", ""}, {"1", "4"}}, start, end);
  U_BPtr<M_SuppressionRecord> const sameComment = record(1, {{"3", ""}}, start, end);
  U_BPtr<M_SuppressionRecord> const baseline = record(2, {{"3", ""}}, start, end);
  U_BPtr<M_SuppressionRecord> const inB = record(1, {{"3", ""}}, U_Location(b, 5, 2), U_Location(b, 5, 9));
  // inB is entered first although its file is b.c, and comment is entered twice.
  for (auto const& r : {inB, comment, baseline, sameComment, comment}) coll.processSuppressionRecord(r);

  struct Case {
    char const* what;
    int message;
    U_Location at;
    M_SuppressionRecordSet expected;
  };
  // The baseline record matches only at the exact start 5:2. 5:9 is the end column of a
  // single-line region, so it is still inside for comments. Message 4 is in comment's {1, 4} key
  // only.
  Case const cases[] = {
      {"start position: both kinds", 3, start, {comment, sameComment, baseline}},
      {"inside the region: comments only", 3, U_Location(a, 5, 9), {comment, sameComment}},
      {"wider key only", 4, U_Location(a, 5, 9), {comment}},
      {"other file, same position", 3, U_Location(b, 5, 2), {inB}},
      {"outside every key", 5, start, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(coll.suppressedBy(c.message, c.at, true), c.expected);
  }
  // Each distinct pair is kept once: {3, 3} is shared by four records and {1, 4} belongs to
  // comment alone.
  EXPECT_EQ(coll.messageKeys(), (std::vector<M_SuppressionCollection::MessageRange>{{1, 4}, {3, 3}}));
  EXPECT_EQ(coll.startFiles().size(), 2u);
  // addFilename adds a start file without entries. Repeating b.c or c.c adds nothing.
  coll.addFilename(b);
  coll.addFilename(file("/supp/equal/c.c"));
  coll.addFilename(file("/supp/equal/c.c"));
  EXPECT_EQ(coll.startFiles().size(), 3u);  // each file once, with or without entries
  // Two location ranges, one for each of the two files whose regions span the same 5:2..5:9.
  EXPECT_EQ(coll.locationRanges().size(), 2u);
  // Six comment entries: comment entered twice with two keys each (4), plus sameComment and inB.
  // The one baseline record gives one baseline entry.
  EXPECT_EQ(coll.commentTable().size(), 6u);
  EXPECT_EQ(coll.baselineTable().size(), 1u);
}

}  // namespace
