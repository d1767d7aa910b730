// The suppression model: matching answers through the collection, the quiet-file filter of populate, and the tag
// registry with every query.
#include "suppression/M_Suppression.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "SuppressionFixtures.h"
#include "options/C_CmdArgs.h"
#include "options/C_MainSourceFiles.h"
#include "options/C_OrphanHandler.h"
#include "support/TestSupport.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"

namespace {

using supptest::diagnostic;
using supptest::file;
using supptest::record;

typedef std::vector<U_String> Texts;

TEST(Suppression, MatchingAndHardErrors) {
  U_Filename const f = file("/supp/model/a.c");
  M_Suppression s;
  U_BPtr<M_SuppressionRecord> const comment = record(1, {{"9", ""}}, U_Location(f, 2, 1), U_Location(f, 4, 0));
  U_BPtr<M_SuppressionRecord> const baseline = record(2, {{"9", ""}}, U_Location(f, 8, 2), U_Location());
  s.addSuppressionRecord(comment);
  s.addSuppressionRecord(baseline);
  // This record covers every case's line, yet no case expects a match from it. So a kind 3 record
  // takes no part in matching.
  s.addSuppressionRecord(record(3, {{"9", ""}}, U_Location(f, 1, 1), U_Location(f, 99, 0)));

  struct Case {
    char const* what;
    int line, column;
    bool hard;
    bool byComment, byBaseline;
  };
  Case const cases[] = {
      {"inside the region", 3, 5, false, true, false},          {"baseline position", 8, 2, false, false, true},
      {"kind 3 region only", 50, 1, false, false, false},       {"hard error in the region", 3, 5, true, false, false},
      {"hard error at the baseline", 8, 2, true, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The third argument marks the diagnostic as a hard error. Both hard cases sit at positions
    // that match for the soft diagnostic, so only the flag changes the answer.
    U_BPtr<M_Diagnostic> const d = diagnostic(9, U_Location(f, c.line, c.column), c.hard);
    EXPECT_EQ(s.isSuppressedByComment(d), c.byComment);
    EXPECT_EQ(s.isSuppressedByBaseline(d), c.byBaseline);
    EXPECT_EQ(s.isSuppressed(d), c.byComment || c.byBaseline);
    M_SuppressionRecordSet expected;
    if (c.byComment) expected.insert(comment);
    if (c.byBaseline) expected.insert(baseline);
    // Passing true returns both the comment and the baseline records. Passing false returns only
    // the comment record, so the "baseline position" case gets an empty set on the next line.
    EXPECT_EQ(s.getSuppressionRecordsForDiagnostic(d, true), expected);
    EXPECT_TRUE(s.getSuppressionRecordsForDiagnostic(d, false).size() == (c.byComment ? 1u : 0u));
  }

  // reset empties the matching only.
  s.insert("tag", "mk", "ek");
  // The tag inserted just before this call must survive it. Matching at 3:5 stops, while size()
  // stays 1 and the message-key map keeps its one key.
  s.reset();
  EXPECT_FALSE(s.isSuppressed(diagnostic(9, U_Location(f, 3, 5))));
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.msgSupTags().map().size(), 1u);
}

// The list ends with a null record, and populate must take it without a match being added.
TEST(Suppression, PopulateSelectsKinds) {
  U_Filename const f = file("/supp/model/populate.c");
  U_BPtr<M_SuppressionRecord> const records[] = {
      record(1, {{"1", ""}}, U_Location(f, 1, 1), U_Location()),
      record(2, {{"2", ""}}, U_Location(f, 2, 1), U_Location()),
      record(3, {{"3", ""}}, U_Location(f, 3, 1), U_Location()),
      U_BPtr<M_SuppressionRecord>(),
  };
  for (bool includeBaseline : {false, true}) {
    SCOPED_TRACE(includeBaseline);
    M_Suppression s;
    // The flag decides only kind 2. Kind 1 is entered in both passes and kind 3 in neither.
    s.populate(std::begin(records), std::end(records), includeBaseline);
    EXPECT_TRUE(s.isSuppressedByComment(diagnostic(1, U_Location(f, 1, 1))));
    EXPECT_EQ(s.isSuppressedByBaseline(diagnostic(2, U_Location(f, 2, 1))), includeBaseline);
    EXPECT_FALSE(s.isSuppressed(diagnostic(3, U_Location(f, 3, 1))));
  }
}

// Records whose tag or start lies below a quiet directory are not entered; the main source file never is quiet.
TEST(Suppression, PopulateSkipsQuietFiles) {
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCBIN", dir.path());
  // The trailing slash makes the option name the lib directory under the temporary directory.
  std::string const quiet = dir.file("lib") + "/";
  char const* const words[] = {"-quiet", quiet.c_str()};
  U_BPtr<C_CmdArgs> args(new C_CmdArgs("ruv", 2, words));
  C_OrphanStringHandler orphans;
  args->process(orphans);
  // The current global options are kept so that they can be put back at the end. Without that,
  // later tests would run with -quiet set.
  U_BPtr<C_CmdArgs> const savedGlobal = C_CmdArgs::getGlobalPtr();
  args->assignToGlobalOptions();
  // Both caches are cleared after the new options are assigned, so quietness and main-file answers
  // are worked out again from this test's setup. They are cleared again before the global options
  // are restored.
  C_resetSuppressedFileCache();
  C_clearMainSourceFileCache();

  auto real = [&dir](char const* name) { return QL_Filename::create(QL_String::createUTF8(dir.file(name))); };
  U_Filename const src = real("src/a.c");
  U_Filename const lib = real("lib/a.h");
  U_Filename const mainInLib = real("lib/main.c");
  // This file lies below the quiet directory but is registered as a main source file, so record 5
  // must still be entered.
  C_addMainSourceFile(mainInLib);
  auto make = [](unsigned int kind, int message, U_Location const& tag, U_Location const& start) {
    return U_BPtr<M_SuppressionRecord>(
        new M_SuppressionRecord(kind, tag, "T", "", {{std::to_string(message), ""}}, start, U_Location()));
  };
  // Trace: record 1 is all in src and is kept. Record 2 has its tag in lib and is skipped. Record
  // 3 starts in lib and is skipped. Record 4 has an empty tag location and starts in src, so it is
  // kept. Record 5 is in the main file and is kept.
  std::vector<U_BPtr<M_SuppressionRecord>> const records{
      make(1, 1, U_Location(src, 1, 1), U_Location(src, 1, 1)),
      make(1, 2, U_Location(lib, 1, 1), U_Location(src, 2, 1)),
      make(1, 3, U_Location(src, 3, 1), U_Location(lib, 3, 1)),
      make(1, 4, U_Location(), U_Location(src, 4, 1)),
      make(1, 5, U_Location(mainInLib, 5, 1), U_Location(mainInLib, 5, 1)),
  };
  M_Suppression s;
  s.populate(records.begin(), records.end(), true);
  EXPECT_TRUE(s.isSuppressed(diagnostic(1, U_Location(src, 1, 1))));
  EXPECT_FALSE(s.isSuppressed(diagnostic(2, U_Location(src, 2, 1))));
  EXPECT_FALSE(s.isSuppressed(diagnostic(3, U_Location(lib, 3, 1))));
  EXPECT_TRUE(s.isSuppressed(diagnostic(4, U_Location(src, 4, 1))));
  EXPECT_TRUE(s.isSuppressed(diagnostic(5, U_Location(mainInLib, 5, 1))));

  C_clearMainSourceFileCache();
  C_resetSuppressedFileCache();
  C_CmdArgs::getGlobalPtr() = savedGlobal;
}

// Registry: message 10 selected by keys m1 and m2, entity keys e1 (location), e2 (range), e3 (file).
class TagRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    s.insert("alpha", "m1", "e1");
    s.insert("beta", "m1", "e2");
    s.insert("gamma", "m2", "e3");
    s.insert("delta", "m2", "e1");
    s.insert("alpha", "m2", "e3");
    s.insertMessage("m1", 10);
    s.insertMessage("m2", 10);
    s.insertMessage("m2", 11);
    s.insertLocation("e1", U_Location(f, 5, 3));
    s.insertRange("e2", std::make_pair(U_Location(f, 5, 1), U_Location(f, 7, 0)));
    s.insertRange("e1", std::make_pair(U_Location(f, 6, 0), U_Location(f, 6, 9)));
    s.insertRange("e3", std::make_pair(U_Location(g, 5, 1), U_Location(g, 5, 2)));
    s.insertFilename("e3", QL_Filename(f));
  }

  U_Filename const f = file("/supp/tags/f.c");
  U_Filename const g = file("/supp/tags/g.c");
  M_Suppression s;
};

TEST_F(TagRegistry, InsertAndSize) {
  // Five insertions name four distinct tags, because alpha appears twice.
  EXPECT_EQ(s.size(), 4u);
  // A tag that is already present gives false, even with new keys. Only a new tag such as omega
  // raises the count.
  EXPECT_FALSE(s.insert("alpha", "m9", "e9").second);
  EXPECT_TRUE(s.insert("omega", "m9", "e9").second);
  EXPECT_EQ(s.size(), 5u);
  EXPECT_FALSE(s.insertMessage("m1", 10).second);
  // The returned iterator points at the entity key just entered.
  EXPECT_EQ(*s.insertLocation("e4", U_Location(f, 5, 3)).first, "e4");
  EXPECT_EQ(s.msgSupTags().map().at("m2"), (std::set<U_String>{"alpha", "delta", "gamma"}));
  EXPECT_EQ(s.entitySupTags().map().at("e3"), (std::set<U_String>{"alpha", "gamma"}));
}

TEST_F(TagRegistry, Queries) {
  // m1 gives alpha and beta, and m2 gives alpha, delta and gamma. The lists are joined in key
  // order with the repeated alpha kept.
  EXPECT_EQ(s.messageSuppressionTags(10), (Texts{"alpha", "beta", "alpha", "delta", "gamma"}));
  EXPECT_EQ(s.messageSuppressionTags(11), (Texts{"alpha", "delta", "gamma"}));
  EXPECT_TRUE(s.messageSuppressionTags(12).empty());

  EXPECT_EQ(s.locationSuppressionTags(U_Location(f, 5, 3)), (Texts{"alpha", "delta"}));
  EXPECT_EQ(s.locationSuppressionTags(U_Location(U_Location(g, 1, 1), f, 5, 3)), (Texts{"alpha", "delta"}));
  EXPECT_TRUE(s.locationSuppressionTags(U_Location(f, 5, 4)).empty());
  EXPECT_TRUE(s.locationSuppressionTags(U_Location(g, 5, 3)).empty());

  // Only e3 names file f, and its tags are alpha and gamma.
  EXPECT_EQ(s.filenameSuppressionTags(QL_Filename(f)), (Texts{"alpha", "gamma"}));
  EXPECT_TRUE(s.filenameSuppressionTags(QL_Filename(g)).empty());

  // Every range starting in the location's file before the next line, whatever its end; sorted and unique.
  struct Case {
    char const* what;
    U_Location location;
    Texts expected;
  };
  // e2's range starts at f:5, giving beta. e1's range starts at f:6, giving alpha and delta. e3's
  // range starts in g, giving alpha and gamma.
  Case const cases[] = {
      {"before the first range's line", U_Location(f, 4, 9), {}},
      {"range starting on the line", U_Location(f, 5, 1), {"beta"}},
      {"start column is not compared", U_Location(f, 5, 0), {"beta"}},
      {"line of the second range", U_Location(f, 6, 0), {"alpha", "beta", "delta"}},
      {"ends are not compared", U_Location(f, 100, 0), {"alpha", "beta", "delta"}},
      {"last possible line", U_Location(f, INT_MAX, 0), {"alpha", "beta", "delta"}},
      {"other file", U_Location(g, 5, 0), {"alpha", "gamma"}},
      {"no location data", U_Location(), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.locationRangeSuppressionTags(c.location), c.expected);
  }
}

// The inputs may be unsorted and hold repeats. The expected output holds each tag found in both
// lists once, in sorted order.
TEST_F(TagRegistry, CommonTagsAndSuppressionTags) {
  struct Case {
    Texts a, b, expected;
  };
  Case const cases[] = {
      {{}, {"a"}, {}},
      {{"a"}, {}, {}},
      {{"a", "b", "c"}, {"b", "c", "d"}, {"b", "c"}},
      {{"a", "a", "b"}, {"a", "b"}, {"a", "b"}},
      {{"x"}, {"y"}, {}},
      // Lists concatenated over several keys: any order, repeats; the result is each common tag once, sorted.
      {{"z", "a"}, {"a", "z"}, {"a", "z"}},
      {{"c", "b", "a"}, {"a", "c"}, {"a", "c"}},
      {{"b", "a", "b"}, {"b", "b", "c", "a"}, {"a", "b"}},
      {{"q", "m"}, {"z", "m", "a"}, {"m"}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(s.commonTags(c.a, c.b), c.expected);
  }

  // Message 10 at f:5:3: location tags alpha, delta; range tags beta; file tags alpha, gamma. The message's list
  // (alpha beta alpha delta gamma) is intersected as it is, unsorted.
  EXPECT_EQ(s.suppressionTags(diagnostic(10, U_Location(f, 5, 3))),
            (Texts{"alpha", "delta", "beta", "alpha", "gamma"}));
  // Message 11 (alpha delta gamma) at f:6:0: location none; ranges alpha, delta; file alpha, gamma.
  EXPECT_EQ(s.suppressionTags(diagnostic(11, U_Location(f, 6, 0))), (Texts{"alpha", "delta", "alpha", "gamma"}));
  // A hard diagnostic gets no tags, even though message 11 at f:6:0 does for the soft one.
  EXPECT_TRUE(s.suppressionTags(diagnostic(11, U_Location(f, 6, 0), true)).empty());
  EXPECT_TRUE(s.suppressionTags(diagnostic(12, U_Location(f, 6, 0))).empty());
  // A null diagnostic gives an empty list rather than failing.
  EXPECT_TRUE(s.suppressionTags(U_BPtr<M_Diagnostic>()).empty());
}

// A message selected by two keys whose tags sort the other way round than the keys ("k1" -> "z", "k2" -> "a") lists
// its tags as [z, a]; every place that carries both tags must report both.
TEST(TagRegistryOrder, EveryTagOfMessageAndPlaceApplies) {
  U_Filename const f = file("/supp/order/f.c");
  U_Location const at(f, 3, 4);
  struct Case {
    char const* what;
    std::function<void(M_Suppression&)> place;
    Texts expected;
  };
  Case const cases[] = {
      {"location", [&](M_Suppression& m) { m.insertLocation("place", at); }, {"a", "z"}},
      {"range", [&](M_Suppression& m) { m.insertRange("place", {U_Location(f, 3, 1), U_Location(f, 3, 9)}); },
       {"a", "z"}},
      {"file", [&](M_Suppression& m) { m.insertFilename("place", QL_Filename(f)); }, {"a", "z"}},
      {"location and file",
       [&](M_Suppression& m) {
         m.insertLocation("place", at);
         m.insertFilename("place", QL_Filename(f));
       },
       {"a", "z", "a", "z"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    M_Suppression m;
    // Both tags select the same entity key "place" but different message keys. Tag z sorts after
    // tag a, whereas key k1 sorts before key k2.
    m.insert("z", "k1", "place");
    m.insert("a", "k2", "place");
    m.insertMessage("k1", 5);
    m.insertMessage("k2", 5);
    // Tags are listed in message-key order, not tag order, so a result that relied on sorted input
    // would lose one of them.
    ASSERT_EQ(m.messageSuppressionTags(5), (Texts{"z", "a"}));
    c.place(m);
    // Each place kind adds both tags in sorted order. In the last case, location and file each
    // contribute a and z, so both appear twice.
    EXPECT_EQ(m.suppressionTags(diagnostic(5, at)), c.expected);
    EXPECT_TRUE(m.suppressionTags(diagnostic(6, at)).empty()) << "no tag selects message 6";
  }
}

}  // namespace
