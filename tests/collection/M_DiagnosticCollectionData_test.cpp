/*
 * Tests that M_DiagnosticCollectionData turns diagnostics loaded per error file into its indices
 * (error file, expanded, source, syntax, message, cross-module analysis) when aggregate() runs,
 * and that removals, clears, copies and option changes leave indices matching a fresh load. The
 * helpers in the anonymous namespace turn indices into plain handle lists and text so two
 * collections can be compared. The fixture installs the default global options once per suite,
 * because diagnostic ordering reads them, and empties the main-source-file cache before each test.
 * Every test loads with addDiagnostic, then calls aggregate() before reading an index.
 */
#include "collection/M_DiagnosticCollectionData.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/CollectionTestSupport.h"
#include "collection/M_SourceFilenameIndex.h"
#include "options/C_MainSourceFiles.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"

using colltest::diag;
using colltest::file;

namespace {

// The handles of the representatives recorded under a file in an index, in recorded order.
std::vector<void const*> recorded(M_FileIndex const& index, std::string const& path) {
  std::vector<void const*> out;
  // A file that is not a key gives an empty list rather than an error, so tests can assert that a
  // file left no trace.
  auto it = index.find(file(path));
  if (it == index.end()) return out;
  // Each group is identified by its first member's handle, because equal diagnostics are distinct
  // objects and only identity tells which load a group came from.
  for (auto const& g : it->second) out.push_back(g->front().getHandle());
  return out;
}

// Member handles in member order; comparing handles rather than values tells apart equal
// diagnostics that came from different loads.
template <class Diagnostics>
std::vector<void const*> handles(Diagnostics const& ds) {
  std::vector<void const*> out;
  for (auto const& d : ds) out.push_back(d.getHandle());
  return out;
}

// Every index of a collection as comparable data: per key the recorded groups as lists of member handles.
template <class Index>
std::vector<std::pair<std::string, std::vector<std::vector<void const*>>>> dumpIndex(Index const& index) {
  std::vector<std::pair<std::string, std::vector<std::vector<void const*>>>> out;
  for (auto const& entry : index) {
    std::vector<std::vector<void const*>> groups;
    for (auto const& g : entry.second) groups.push_back(handles(*g));
    std::string key;
    // Filename keys become their absolute path, or an empty string when unset; int keys, such as
    // the message index's, become decimal text; any other key type is used as it is.
    if constexpr (std::is_same_v<typename Index::key_type, U_Filename>)
      key = entry.first.isSet() ? entry.first.getAbsPath().str() : std::string();
    else if constexpr (std::is_same_v<typename Index::key_type, int>)
      key = std::to_string(entry.first);
    else
      key = entry.first;
    out.emplace_back(key, groups);
  }
  // Sorting the pairs makes two dumps comparable whatever order an index walks its keys in; the
  // group order within a key is kept.
  std::sort(out.begin(), out.end());
  return out;
}

// Prints pointer values, so two snapshots are only comparable when both collections hold the same
// diagnostic objects, as in the randomised removal test.
std::string snapshot(M_DiagnosticCollectionData const& c) {
  std::ostringstream s;
  // Generic over the dump type, so the same printer serves file-keyed and message-keyed indices.
  auto put = [&s](char const* name, auto const& dump) {
    s << name << ":";
    for (auto const& e : dump) {
      s << " [" << e.first << "]";
      for (auto const& g : e.second) {
        s << " (";
        for (void const* p : g) s << p << ",";
        s << ")";
      }
    }
    s << "\n";
  };
  put("errfile", dumpIndex(c.errFileIndex()));
  put("expanded", dumpIndex(c.expandedErrFileIndex()));
  put("source", dumpIndex(c.sourceFileIndex()));
  put("syntax", dumpIndex(c.syntaxFileIndex()));
  put("message", dumpIndex(c.messageIndex()));
  s << "all:";
  // allGroups is printed unsorted, so the order of the groups must match too, not only their
  // contents.
  for (auto const& g : c.allGroups()) s << " " << g->front().getHandle();
  return s.str();
}

}  // namespace

class DiagnosticCollectionTest : public ::testing::Test {
 protected:
  // Runs once per suite: diagnostics are ordered using the global options, so they must exist
  // before any collection sorts.
  static void SetUpTestSuite() { colltest::installGlobalOptions(); }
  // Tests that register a main source file would otherwise leave it registered for the tests after
  // them.
  void SetUp() override { C_clearMainSourceFileCache(); }
  // Passed as the first argument of every addDiagnostic call in these tests.
  U_String none{""};
};

TEST_F(DiagnosticCollectionTest, LoadingAFileTwiceRecordsItsGroupsOnce) {
  M_DiagnosticCollectionData c;
  for (int load = 0; load < 2; ++load) {
    c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 1, 1, 7));
    c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 2, 1, 7));
  }
  c.aggregate();
  EXPECT_EQ(recorded(c.errFileIndex(), "/p/a.c").size(), 2u);
  // Two groups, not four: reloading a.c with equal diagnostics adds members to existing groups
  // without recording them again under a.c.
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 2u);
  EXPECT_EQ(c.groupCount(), 2u);
}

TEST_F(DiagnosticCollectionTest, EqualDiagnosticOfAnotherFileJoinsTheFirstFilesGroup) {
  M_DiagnosticCollectionData c;
  auto fromA = diag("/p/h.h", 4, 2, 9);
  auto fromB = diag("/p/h.h", 4, 2, 9);
  c.addDiagnostic(none, file("/p/a.c"), fromA);
  c.addDiagnostic(none, file("/p/b.c"), fromB);
  c.aggregate();
  // Equal diagnostics from two error files form one group, recorded under the file that loaded
  // first.
  EXPECT_EQ(recorded(c.errFileIndex(), "/p/a.c"), std::vector<void const*>{fromA.getHandle()});
  EXPECT_TRUE(recorded(c.errFileIndex(), "/p/b.c").empty());
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticTotal(&c), 1u);
  // The one group holds both objects, one from each error file.
  EXPECT_EQ(c.count_duplicates(fromA), 2u);

  // Removing a: the group survives through b's member and is now b's.
  c.removeErrFileDiagnostics(file("/p/a.c"));
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticTotal(&c), 0u) << "indices stay empty until the next aggregation";
  c.aggregate();
  // After a.c is removed and the collection aggregated again, b's member is the group's first
  // member and the group is recorded under b.c.
  EXPECT_EQ(recorded(c.errFileIndex(), "/p/b.c"), std::vector<void const*>{fromB.getHandle()});
  auto r = M_SourceFilenameIndex::getDiagnostics(file("/p/h.h"), &c);
  ASSERT_FALSE(r.first == r.second);
  EXPECT_EQ((*r.first).getHandle(), fromB.getHandle());
}

// After any sequence of loads, removals and aggregations, every index equals that of a fresh collection loaded
// with the loads still present, in their order.
TEST_F(DiagnosticCollectionTest, RemovalLeavesTheIndicesOfAFreshLoad) {
  // A fixed seed makes a failure reproducible from the step number the assertion prints.
  std::mt19937 rng(12345);
  std::vector<std::string> files{"/p/a.c", "/p/b.c", "/p/c.c", "/p/d.c"};
  auto makeLoad = [&](std::string const& f) {
    std::vector<U_BPtr<M_Diagnostic>> ds;
    // Each load holds 1 to 6 diagnostics.
    int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      // Shared header positions make groups span files; hard errors exercise the syntax rule.
      bool inHeader = rng() % 2 == 0;
      U_Location incl(file(f), 1 + static_cast<int>(rng() % 3), 0);
      U_Location loc = inHeader ? U_Location(incl, file("/p/common.h"), 1 + static_cast<int>(rng() % 4), 1)
                                : U_Location(file(f), 1 + static_cast<int>(rng() % 4), 1);
      // Messages 1 to 3 and a single parameter letter, a or b, keep the value space small, so
      // equal diagnostics across loads, and shared groups, are frequent.
      auto d = diag(loc, 1 + static_cast<int>(rng() % 3), {std::string(1, static_cast<char>('a' + rng() % 2))});
      // About one diagnostic in four is a hard error.
      d->hardError = rng() % 4 == 0;
      ds.push_back(d);
    }
    return ds;
  };

  M_DiagnosticCollectionData live;
  std::vector<std::pair<std::string, std::vector<U_BPtr<M_Diagnostic>>>> loads;
  for (int step = 0; step < 300; ++step) {
    std::string const& f = files[rng() % files.size()];
    // One step in three removes a file, which may never have been loaded; the rest load it again.
    if (rng() % 3 == 0) {
      live.removeErrFileDiagnostics(file(f));
      // The reference list drops every load of the removed file, matching what
      // removeErrFileDiagnostics should leave.
      loads.erase(std::remove_if(loads.begin(), loads.end(), [&](auto const& l) { return l.first == f; }),
                  loads.end());
    } else {
      auto ds = makeLoad(f);
      for (auto const& d : ds) live.addDiagnostic(none, file(f), d);
      loads.emplace_back(f, ds);
    }
    live.aggregate();

    // Rebuilt from scratch each step from the surviving loads, in their original order, with the
    // same diagnostic objects, so handles compare directly.
    M_DiagnosticCollectionData fresh;
    for (auto const& l : loads)
      for (auto const& d : l.second) fresh.addDiagnostic(none, file(l.first), d);
    // Both collections aggregate with the same reserve.
    fresh.setReserve(live.getReserve());
    fresh.aggregate();
    // The step number in the message, together with the fixed seed, pins down the failing
    // sequence.
    ASSERT_EQ(snapshot(live), snapshot(fresh)) << "after step " << step;
  }
}

// Re-adding creates new diagnostic objects, so handles cannot match; only the keys and the number
// of groups under each key are compared.
TEST_F(DiagnosticCollectionTest, RemoveThenReAddRestoresTheResults) {
  M_DiagnosticCollectionData c;
  auto load = [&](std::string const& f) {
    c.addDiagnostic(none, file(f), diag(f, 1, 1, 3, {"p"}));
    c.addDiagnostic(none, file(f), diag(f, 5, 2, 4));
  };
  load("/p/a.c");
  load("/p/b.c");
  c.aggregate();
  auto before = dumpIndex(c.sourceFileIndex());
  c.removeErrFileDiagnostics(file("/p/a.c"));
  c.aggregate();
  // After removal and aggregation, nothing is left under a.c in the source index, although b.c's
  // equal diagnostics are still loaded.
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 0u);
  load("/p/a.c");
  c.aggregate();
  auto after = dumpIndex(c.sourceFileIndex());
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].first, after[i].first);
    EXPECT_EQ(before[i].second.size(), after[i].second.size());
  }
}

TEST_F(DiagnosticCollectionTest, ExpandedMessagesShowUpWhereTheirSubDiagnosticsAre) {
  M_DiagnosticCollectionData c;
  // A repeated message number is kept once.
  c.setExpandMessages(std::vector<int>{1500, 1500});
  EXPECT_EQ(c.getExpandMessages().size(), 1u);

  auto parent = diag("/p/a.c", 10, 1, 1500, {"p"});
  M_DiagnosticMsgList subs;
  subs.push_back(diag("/p/x.h", 3, 4, 1570));
  subs.push_back(diag("/p/y.h", 5, 6, 1570));
  parent->addParameter(subs);
  parent->location.setArchiveId(77);
  auto noList = diag("/p/a.c", 11, 1, 1500);
  auto notExpanded = diag("/p/a.c", 12, 1, 1501);
  notExpanded->addParameter(subs);

  // A listed message with no sub-diagnostic list expands to nothing, and so does a message outside
  // the expand list even when it carries one.
  EXPECT_TRUE(c.expandMessage(noList).empty());
  EXPECT_TRUE(c.expandMessage(notExpanded).empty());
  M_DiagnosticMsgList expanded = c.expandMessage(parent);
  ASSERT_EQ(expanded.size(), 2u);
  EXPECT_EQ(expanded[0]->msgId, 1500);
  EXPECT_EQ(expanded[0]->location.getLine(), 3);
  EXPECT_EQ(expanded[0]->location.getArchiveId(), 77u);
  EXPECT_EQ(expanded[1]->location.getFilename(), file("/p/y.h"));

  c.addDiagnostic(none, file("/p/a.c"), parent);
  c.aggregate();
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 1u);
  // The expanded copies make the parent visible under x.h and y.h as well as under a.c.
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/x.h")), 1u);
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/y.h")), 1u);
  EXPECT_EQ(recorded(c.expandedErrFileIndex(), "/p/a.c").size(), 2u);
  EXPECT_EQ(c.messageIndex().at(1500).size(), 1u) << "the expanded pass fills only the file indices";
}

// Removing a file whose expanded messages created groups: after the next aggregation nothing of the file is left
// in any index (the expanded-message list included), and every index reads as after loading only the files still
// present. Expanded copies are new objects in every collection, so the indices are compared by what their groups
// hold rather than by member identity.
TEST_F(DiagnosticCollectionTest, RemovalTakesAFilesExpandedMessagesOutOfEveryIndex) {
  // Describes each group by file, line, message number and size, because expanded copies are new
  // objects in each collection and handles would never match.
  auto describe = [](M_DiagnosticCollectionData const& c) {
    std::ostringstream s;
    auto groups = [&s](M_GroupIterVector const& list) {
      for (auto const& g : list) {
        U_Location const& at = g->front()->location;
        s << " " << at.getFilename().getAbsPath().str() << ":" << at.getLine() << "#" << g->front()->msgId << "x"
          << g->size();
      }
    };
    auto files = [&](char const* name, M_FileIndex const& index) {
      s << name << ":";
      for (auto const& entry : index) {
        s << " [" << entry.first.getAbsPath().str() << "]";
        groups(entry.second);
      }
      s << "\n";
    };
    files("errfile", c.errFileIndex());
    files("expanded", c.expandedErrFileIndex());
    files("source", c.sourceFileIndex());
    s << "message:";
    for (auto const& entry : c.messageIndex()) {
      s << " [" << entry.first << "]";
      groups(entry.second);
    }
    s << "\nall:";
    groups(c.allGroups());
    return s.str();
  };
  // A message-1500 diagnostic at `at` whose message list points into x.h and y.h.
  auto expanding = [](std::string const& at) {
    auto d = diag(at, 4, 1, 1500, {"p"});
    M_DiagnosticMsgList subs;
    subs.push_back(diag("/p/x.h", 3, 4, 1570));
    subs.push_back(diag("/p/y.h", 5, 6, 1570));
    d->addParameter(subs);
    return d;
  };
  struct Case {
    char const* name;
    std::vector<U_BPtr<M_Diagnostic>> fromA;
    std::vector<U_BPtr<M_Diagnostic>> fromB;
    std::size_t groupsBefore;
  } const cases[] = {
      {"expanded groups only the removed file made", {expanding("/p/a.c"), diag("/p/a.c", 9, 1, 7)},
       {diag("/p/b.c", 2, 1, 7)}, 5},
      {"expanded groups another file shares", {expanding("/p/h.h")}, {expanding("/p/h.h"), diag("/p/b.c", 2, 1, 7)},
       4},
  };
  for (auto const& tc : cases) {
    SCOPED_TRACE(tc.name);
    M_DiagnosticCollectionData live;
    M_DiagnosticCollectionData fresh;
    // Both collections need the same expand list, since expansion happens during aggregation and
    // depends on it.
    for (M_DiagnosticCollectionData* c : {&live, &fresh}) c->setExpandMessages(std::vector<int>{1500});
    for (auto const& d : tc.fromA) live.addDiagnostic(none, file("/p/a.c"), d);
    for (auto const& d : tc.fromB) live.addDiagnostic(none, file("/p/b.c"), d);
    live.aggregate();
    ASSERT_EQ(live.groupCount(), tc.groupsBefore);
    // Both expanded copies are recorded under a.c before the removal.
    ASSERT_EQ(recorded(live.expandedErrFileIndex(), "/p/a.c").size(), 2u);
    live.removeErrFileDiagnostics(file("/p/a.c"));
    live.aggregate();
    // The fresh collection is loaded with b.c's diagnostics only, the state the removal should
    // reproduce.
    for (auto const& d : tc.fromB) fresh.addDiagnostic(none, file("/p/b.c"), d);
    fresh.aggregate();
    EXPECT_EQ(describe(live), describe(fresh));
    EXPECT_EQ(live.errFileIndex().count(file("/p/a.c")), 0u);
    EXPECT_EQ(live.expandedErrFileIndex().count(file("/p/a.c")), 0u);
    EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&live, file("/p/a.c")), 0u);
  }
}

TEST_F(DiagnosticCollectionTest, HeaderDiagnosticsAreVisibleUnderTheMainFileOnlyForOneTranslationUnit) {
  // Registering main.c here is undone by the fixture's SetUp before the next test.
  C_addMainSourceFile(file("/p/main.c"));
  U_Location incl(file("/p/main.c"), 3, 0);
  for (bool srcTU : {false, true}) {
    SCOPED_TRACE(srcTU);
    M_DiagnosticCollectionData c;
    c.setIsSrcTU(srcTU);
    c.addDiagnostic(none, file("/p/main.c"), diag(U_Location(incl, file("/p/h.h"), 8, 1), 5));
    c.aggregate();
    EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/h.h")), 1u);
    // The header diagnostic always counts under h.h; under main.c it counts only when the
    // collection is marked as a source translation unit.
    EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/main.c")), srcTU ? 1u : 0u);
  }
}

TEST_F(DiagnosticCollectionTest, SyntaxRuleKeepsTheEarliestFilesHardErrorsPerTranslationUnit) {
  U_Location includeAt5(file("/p/main.c"), 5, 0);
  auto hard = [](U_Location const& loc, int msg) {
    auto d = diag(loc, msg);
    d->hardError = true;
    return d;
  };
  struct Case {
    char const* name;
    std::vector<U_BPtr<M_Diagnostic>> diags;
    std::vector<int> expectedMessages;  // recorded under main.c, in load order
  };
  Case cases[] = {
      {"two in the same file are both kept",
       {hard(U_Location(file("/p/main.c"), 9, 1), 1), hard(U_Location(file("/p/main.c"), 2, 1), 2)},
       {1, 2}},
      {"an earlier one in another file replaces them",
       {hard(U_Location(includeAt5, file("/p/h.h"), 1, 1), 1), hard(U_Location(includeAt5, file("/p/h.h"), 2, 1), 2),
        hard(U_Location(file("/p/main.c"), 4, 1), 3)},
       {3}},
      {"a later one in another file is ignored",
       {hard(U_Location(file("/p/main.c"), 4, 1), 3), hard(U_Location(includeAt5, file("/p/h.h"), 1, 1), 1)},
       {3}},
  };
  for (auto const& tc : cases) {
    SCOPED_TRACE(tc.name);
    M_DiagnosticCollectionData c;
    for (auto const& d : tc.diags) c.addDiagnostic(none, file("/p/main.c"), d);
    c.aggregate();
    std::vector<int> got;
    // No syntax entry for main.c yields an empty list, which no case expects.
    auto it = c.syntaxFileIndex().find(file("/p/main.c"));
    if (it != c.syntaxFileIndex().end())
      for (auto const& g : it->second) got.push_back(g->front()->msgId);
    EXPECT_EQ(got, tc.expectedMessages);
  }
}

TEST_F(DiagnosticCollectionTest, LoadingAFileTwiceDoesNotDoubleItsSyntaxErrors) {
  M_DiagnosticCollectionData c;
  for (int load = 0; load < 2; ++load) {
    // A new but equal object each load; the two join one group, so the syntax list holds one
    // entry.
    auto d = diag("/p/main.c", 3, 1, 1);
    d->hardError = true;
    c.addDiagnostic(none, file("/p/main.c"), d);
  }
  c.aggregate();
  EXPECT_EQ(c.syntaxFileIndex().at(file("/p/main.c")).size(), 1u);
}

// The cross-module analysis index follows the option as it is now, also after the option named another file.
TEST_F(DiagnosticCollectionTest, CrossModuleAnalysisIndexFollowsTheOptionWhenItChanges) {
  // Error-file names are built from normalised paths, the form the option's file is compared
  // against.
  auto errFile = [](char const* path) {
    return QL_Filename::create(QL_FileStat::getNormalisedFilename(QL_String::createUTF8(path)));
  };
  M_DiagnosticCollectionData c;
  c.addDiagnostic(none, errFile("/p/one.cma"), diag("/p/a.c", 1, 1, 7));
  c.addDiagnostic(none, errFile("/p/two.cma"), diag("/p/b.c", 2, 1, 8));
  struct Case {
    char const* words;  // the option set, one argument a line
    std::vector<std::string> indexed;
  } cases[] = {
      {"-cmaf\n/p/one.cma\n", {"/p/a.c"}},
      {"-cmaf\n/p/two.cma\n", {"/p/b.c"}},
      {"", {}},
      {"-cmaf\n/p/other.cma\n", {}},
      {"-cmaf\n/p/one.cma\n", {"/p/a.c"}},
  };
  // The same loaded collection is aggregated again after each option change, so the index must be
  // rebuilt from the current option, not kept from the previous case.
  for (Case const& k : cases) {
    SCOPED_TRACE(k.words);
    // An empty string or a file with no loaded diagnostics leaves the index empty; the last case
    // shows a return to one.cma restores a.c.
    colltest::installGlobalOptions(k.words);
    c.aggregate();
    std::vector<std::string> indexed;
    for (auto const& entry : c.cmaFileIndex()) indexed.push_back(entry.first.getAbsPath().str());
    EXPECT_EQ(indexed, k.indexed);
  }
  // Puts the default options back so later tests do not inherit the last case's option.
  colltest::installGlobalOptions();
}

TEST_F(DiagnosticCollectionTest, AFilesListGivesBackItsSparePlacesWhenTheNextFileLoads) {
  M_DiagnosticCollectionData c;
  for (int i = 0; i < 33; ++i) c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", i + 1, 1, 1));
  // The reference is read again after b.c loads, so the checks observe the same list being trimmed
  // and then appended to.
  M_GroupIterVector const& a = c.errFileIndex().at(file("/p/a.c"));
  ASSERT_EQ(a.size(), 33u);
  EXPECT_GT(a.capacity(), 40u);  // grown by doubling while a.c loads
  c.addDiagnostic(none, file("/p/b.c"), diag("/p/b.c", 1, 1, 1));
  // Starting b.c's load trims a.c's finished list to exactly its 33 entries.
  EXPECT_EQ(a.capacity(), 33u);
  EXPECT_EQ(recorded(c.errFileIndex(), "/p/a.c").size(), 33u);
  // A later load of a.c appends to its trimmed list.
  c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 40, 1, 1));
  EXPECT_EQ(a.size(), 34u);
  EXPECT_EQ(c.errFileIndex().at(file("/p/b.c")).size(), 1u);
}

TEST_F(DiagnosticCollectionTest, SourceAndMessageListsHaveNoSparePlaces) {
  // Header diagnostics are recorded under the header and under the main file. The counts are those a list grown
  // place by place would hold with a spare place or two (15 of 16, 23 of 24 with the reserve of 3 places).
  C_addMainSourceFile(file("/p/main.c"));
  U_Location incl(file("/p/main.c"), 3, 0);
  M_DiagnosticCollectionData c;
  c.setIsSrcTU(true);
  for (int i = 0; i < 15; ++i) c.addDiagnostic(none, file("/p/main.c"), diag("/p/main.c", i + 1, 1, 1));
  for (int i = 0; i < 23; ++i)
    c.addDiagnostic(none, file("/p/main.c"), diag(U_Location(incl, file("/p/h.h"), i + 1, 1), 2));
  c.aggregate();
  // The reserve is the average of groups per file over a tenth: 38 groups in one error file gives
  // 38 / 1 / 10 = 3.
  ASSERT_EQ(c.getReserve(), 3);
  // 15 diagnostics in main.c plus the 23 header diagnostics, recorded under main.c because the
  // collection is a source translation unit.
  ASSERT_EQ(recorded(c.sourceFileIndex(), "/p/main.c").size(), 38u);
  ASSERT_EQ(recorded(c.sourceFileIndex(), "/p/h.h").size(), 23u);
  // Each source-file list ends with its capacity equal to its size, whatever the reserve.
  for (auto const& entry : c.sourceFileIndex()) EXPECT_EQ(entry.second.capacity(), entry.second.size());
  ASSERT_EQ(c.messageIndex().size(), 2u);
  for (auto const& entry : c.messageIndex()) EXPECT_EQ(entry.second.capacity(), entry.second.size());
}

TEST_F(DiagnosticCollectionTest, ReserveIsATenthOfTheAverageGroupsPerFile) {
  M_DiagnosticCollectionData empty;
  empty.aggregate();
  // With no groups the reserve is 0.
  EXPECT_EQ(empty.getReserve(), 0);

  M_DiagnosticCollectionData c;
  for (int i = 0; i < 60; ++i) c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", i + 1, 1, 1));
  for (int i = 0; i < 40; ++i) c.addDiagnostic(none, file("/p/b.c"), diag("/p/b.c", i + 1, 1, 1));
  c.aggregate();
  EXPECT_EQ(c.getReserve(), 5);  // (100 groups / 2 files) / 10

  // clear() drops the loaded diagnostics as well as the reserve.
  c.clear();
  EXPECT_EQ(c.getReserve(), 0);
  EXPECT_EQ(c.groupCount(), 0u);

  // One analysed file reporting in many files: the reserve is large, but what each new key reserves is capped, so
  // the reserved memory does not grow with the square of the number of groups.
  for (int i = 0; i < 2000; ++i)
    c.addDiagnostic(none, file("/p/a.c"), diag("/p/h" + std::to_string(i) + ".h", 1, 1, 1));
  c.aggregate();
  // 2000 groups from one error file give 2000 / 1 / 10 = 200.
  EXPECT_EQ(c.getReserve(), 200);
  ASSERT_EQ(c.sourceFileIndex().size(), 2000u);
  // 2000 new keys each get at most 64 places despite a reserve of 200.
  for (auto const& entry : c.sourceFileIndex()) ASSERT_LE(entry.second.capacity(), 64u);

  // A negative reserve makes the creation of a new key fail.
  M_DiagnosticCollectionData negative;
  negative.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 1, 1, 1));
  negative.setReserve(-1);
  // The negative reserve is set after loading and only fails when aggregation creates a key.
  EXPECT_THROW(negative.aggregate(), std::length_error);
}

TEST_F(DiagnosticCollectionTest, ClearIndicesKeepsTheLoadedDiagnostics) {
  M_DiagnosticCollectionData c;
  c.addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 1, 1, 1));
  c.aggregate();
  // clear_indices empties the indices but keeps the loaded diagnostics, so the next aggregate
  // rebuilds them.
  c.clear_indices();
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 0u);
  c.aggregate();
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 1u);
  c.setIsSrcTU(true);
  // The test expects a count of 0 for a.c right after the flag changes, before any new
  // aggregation.
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&c, file("/p/a.c")), 0u);
}

TEST_F(DiagnosticCollectionTest, ACopyRefersToItsOwnGroups) {
  auto* c = new M_DiagnosticCollectionData();
  c->addDiagnostic(none, file("/p/a.c"), diag("/p/a.c", 1, 1, 1));
  c->aggregate();
  // The copy is taken from an aggregated collection whose original is then deleted, so its indices
  // must refer to the copy's own groups.
  M_DiagnosticCollectionData copy(*c);
  delete c;
  EXPECT_EQ(M_SourceFilenameIndex::diagnosticCount(&copy, file("/p/a.c")), 1u);
  // Aggregating the copy again must still find the diagnostic, now read through the iterator
  // range.
  copy.aggregate();
  auto r = M_SourceFilenameIndex::getDiagnostics(file("/p/a.c"), &copy);
  ASSERT_FALSE(r.first == r.second);
  EXPECT_EQ((*r.first)->location.getLine(), 1);
}
