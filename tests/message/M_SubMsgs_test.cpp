// Message creation from labelled parameters, the sub-message catalogue and the sub-message trees built from
// location histories.
#include "message/M_SubMsgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "message/M_CreateDiagnosticMsgInfo.h"
#include "message/MessageTestSupport.h"
#include "util/U_Identifier.h"

using velktest::fileOf;
using velktest::locOf;

namespace {

using Diag = U_BPtr<M_Diagnostic>;
using ParamInfo = M_CreateDiagnosticMsgInfo::ParamInfo;

// Gives an entity whose plain name is name and whose qualified name is "q::" plus name, so the
// expected texts show which form each message renders: most show the plain name in both places,
// while the base class of getDerivedHere shows the qualified "q::B".
U_BPtr<U_EntityDisplayName> entity(char const* name) {
  return U_getObjectDisplayName(U_String(name), U_String(std::string("q::") + name));
}

// Parameters and representations are rendered with the global options that the fixture provides.
class SubMsgTest : public velktest::GlobalOptionsTest {
 protected:
  // Renders every parameter of d in slot order through M_getParamAsString, so a whole diagnostic
  // can be compared with one vector of expected strings.
  std::vector<std::string> texts(M_Diagnostic const& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.parameters(); ++i) out.push_back(M_getParamAsString(options(), true, d.parameter(i)));
    return out;
  }
  // Joins the representations of the list with a newline after each one; an empty list gives the
  // empty string, which is what the cases without a sub-message tree expect.
  std::string representations(M_DiagnosticMsgList const& list) {
    std::string out;
    for (Diag const& d : list) out += d->getRepresentation(options()) + "\n";
    return out;
  }
};

// Parameters are matched to the info's slots by label. Slot "a" has no entry in the map, so it
// renders as the missing-parameter placeholder. The extra label "unused" matches no slot and is
// dropped.
TEST_F(SubMsgTest, CreateDiagnosticFillsSlotsByLabel) {
  M_CreateDiagnosticMsgInfo const info(321, true, {ParamInfo("a"), ParamInfo("b", false, M_ParamQualified(true))});
  U_BPtr<M_ParamType> const b = M_createParamType(U_String("bee"));
  std::map<U_String, U_BPtr<M_ParamType>> const params{{"b", b}, {"unused", M_createParamType(U_String("u"))}};
  U_Location const at = locOf("/velk-no-dir/c.c", 4, 2);
  // The diagnostic's number comes from info (321), not from the 999 passed here, and the
  // hard-error flag also comes from info.
  Diag const d = M_createDiagnostic(999, at, params, info);
  EXPECT_EQ(d->msgId, 321);
  EXPECT_TRUE(d->hardError);
  // The diagnostic shares the given location's data rather than holding a separate copy of it.
  EXPECT_TRUE(d->location.isSameMemory(at));
  ASSERT_EQ(d->parameters(), 2);
  EXPECT_EQ(texts(*d), (std::vector<std::string>{"<missing expected parameter>", "bee"}));
  // The map's parameter object itself is placed in slot 1; no copy is made.
  EXPECT_EQ(d->params[1].pointer(), b.pointer());
  EXPECT_TRUE(info.getParamSeq()[1].isEntityDisplayName());
  EXPECT_TRUE(info.getParamSeq()[1].isParamQualified());
  EXPECT_FALSE(info.getParamSeq()[0].isEntityDisplayName());
}

// Every sub-message factory makes a soft diagnostic at the given location, with a fixed number and
// fixed parameter texts and kinds.
TEST_F(SubMsgTest, Catalogue) {
  // A location-less diagnostic with number 5, used as the nested list of getViablePath; it renders
  // as "nofile.cc:0: Msg=5 #params=0" inside "MsgList={...}".
  M_DiagnosticMsgList const paths{Diag(new M_Diagnostic(5))};
  struct Case {
    char const* name;
    std::function<Diag(U_Location const&)> make;
    int number;
    std::vector<std::string> texts;  // "Entity={...}" marks an entity parameter
  };
  // The cases are listed in ascending number order, so the loop can check that they run without
  // gaps. The 4000000000u case is above the signed 32-bit range and is expected to print
  // unchanged.
  Case const cases[] = {
      {"getThreadBlockedHere",
       [](U_Location const& l) { return M_SubMsgs::getThreadBlockedHere(l, entity("t"), entity("a"), entity("b")); },
       1568,
       {"Entity={t,t}", "Entity={a,a}", "Entity={b,b}"}},
      {"getIssueFoundHere",
       [](U_Location const& l) { return M_SubMsgs::getIssueFoundHere(l, 4000000000u); },
       1569,
       {"4000000000"}},
      {"getCalledFrom", [](U_Location const& l) { return M_SubMsgs::getCalledFrom(l); }, 1570, {}},
      {"getLoopDefinite", [](U_Location const& l) { return M_SubMsgs::getLoopDefinite(l, "3"); }, 1571, {"3"}},
      {"getReturnStmtHere", [](U_Location const& l) { return M_SubMsgs::getReturnStmtHere(l); }, 1572, {}},
      {"getEndUnreachable", [](U_Location const& l) { return M_SubMsgs::getEndUnreachable(l); }, 1573, {}},
      {"getViablePath",
       [&](U_Location const& l) { return M_SubMsgs::getViablePath(l, paths); },
       1574,
       {"MsgList={nofile.cc:0: Msg=5 #params=0}"}},
      {"getVarPrevSeenHere",
       [](U_Location const& l) { return M_SubMsgs::getVarPrevSeenHere(l, entity("v"), "7"); },
       1575,
       {"Entity={v,v}", "7"}},
      {"getLabelStmtHere", [](U_Location const& l) { return M_SubMsgs::getLabelStmtHere(l); }, 1576, {}},
      {"getNextSeenHere", [](U_Location const& l) { return M_SubMsgs::getNextSeenHere(l); }, 1577, {}},
      {"getFilenameNotUnique",
       [](U_Location const& l) { return M_SubMsgs::getFilenameNotUnique(l, "/d"); },
       1578,
       {"/d"}},
      {"getReferencedHere", [](U_Location const& l) { return M_SubMsgs::getReferencedHere(l); }, 1579, {}},
      {"getFuncCallsFunc",
       [](U_Location const& l) { return M_SubMsgs::getFuncCallsFunc(l, entity("f"), entity("g")); },
       1580,
       {"Entity={f,f}", "Entity={g,g}"}},
      {"getKindDeclHere",
       [](U_Location const& l) { return M_SubMsgs::getKindDeclHere(l, "struct", "S"); },
       1581,
       {"struct", "S"}},
      {"getPrevSeenHere", [](U_Location const& l) { return M_SubMsgs::getPrevSeenHere(l); }, 1582, {}},
      {"getCaughtHere", [](U_Location const& l) { return M_SubMsgs::getCaughtHere(l); }, 1583, {}},
      {"getNextModifiedHere", [](U_Location const& l) { return M_SubMsgs::getNextModifiedHere(l); }, 1584, {}},
      {"getNextSetHere", [](U_Location const& l) { return M_SubMsgs::getNextSetHere(l); }, 1585, {}},
      {"getPrevSetHere", [](U_Location const& l) { return M_SubMsgs::getPrevSetHere(l); }, 1586, {}},
      {"getModifiedHere",
       [](U_Location const& l) { return M_SubMsgs::getModifiedHere(l, entity("m")); },
       1587,
       {"Entity={m,m}"}},
      {"getInitializedHere", [](U_Location const& l) { return M_SubMsgs::getInitializedHere(l); }, 1588, {}},
      {"getExceptionSpecDeclaredHere",
       [](U_Location const& l) { return M_SubMsgs::getExceptionSpecDeclaredHere(l, entity("x")); },
       1589,
       {"Entity={x,x}"}},
      {"getOffendingOperand", [](U_Location const& l) { return M_SubMsgs::getOffendingOperand(l); }, 1590, {}},
      {"getDerivedHere",
       [](U_Location const& l) { return M_SubMsgs::getDerivedHere(l, entity("D"), entity("B")); },
       1591,
       {"Entity={D,D}", "Entity={q::B,q::B}"}},
      {"getDeclaredInClass",
       [](U_Location const& l) { return M_SubMsgs::getDeclaredInClass(l, entity("i"), "class", entity("C")); },
       1592,
       {"Entity={i,i}", "class", "Entity={C,C}"}},
      {"getDefinedHere",
       [](U_Location const& l) { return M_SubMsgs::getDefinedHere(l, entity("d")); },
       1593,
       {"Entity={d,d}"}},
      {"getDeclaredHere",
       [](U_Location const& l) { return M_SubMsgs::getDeclaredHere(l, entity("e")); },
       1594,
       {"Entity={e,e}"}},
      {"getPreviouslyDefinedHere",
       [](U_Location const& l) { return M_SubMsgs::getPreviouslyDefinedHere(l); },
       1595,
       {}},
      {"getPreviouslyDeclaredHere",
       [](U_Location const& l) { return M_SubMsgs::getPreviouslyDeclaredHere(l); },
       1596,
       {}},
      {"getInstantiatedFrom",
       [](U_Location const& l) { return M_SubMsgs::getInstantiatedFrom(l, "T<int>"); },
       1597,
       {"T<int>"}},
      {"getExpandedFrom", [](U_Location const& l) { return M_SubMsgs::getExpandedFrom(l, "MAC"); }, 1598, {"MAC"}},
      {"getIncludedFrom", [](U_Location const& l) { return M_SubMsgs::getIncludedFrom(l); }, 1599, {}},
  };
  // A single location shared by all cases, so isSameMemory can check that each factory keeps it
  // rather than rebuilding it.
  U_Location const at = locOf("/velk-no-dir/cat.c", 6, 1);
  int expectedNumber = 1568;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Because expectedNumber advances by one per case, a reordered, missing or duplicated case
    // breaks this check.
    EXPECT_EQ(c.number, expectedNumber++);  // the table covers the catalogue without gaps
    Diag const d = c.make(at);
    EXPECT_EQ(d->msgId, c.number);
    EXPECT_FALSE(d->hardError);
    EXPECT_TRUE(d->location.isSameMemory(at));
    EXPECT_EQ(texts(*d), c.texts);
    for (int i = 0; i < d->parameters(); ++i) {
      // The kind of each parameter must agree with its expected text: only texts that start with
      // "Entity={" may come from an entity parameter (rfind with position 0 is a prefix test).
      bool const isEntity = dynamic_cast<M_ParamEntityType const*>(&d->parameter(i)) != nullptr;
      EXPECT_EQ(isEntity, c.texts[static_cast<size_t>(i)].rfind("Entity={", 0) == 0) << "parameter " << i;
    }
  }
  // Thirty-two cases, 1568 through 1599, so the counter ends at 1568 + 32 = 1600.
  EXPECT_EQ(expectedNumber, 1600);
}

// Checks which sub-messages each selection flag produces from the inclusion, call, macro and
// instantiation histories of a location.
TEST_F(SubMsgTest, LocationHistoryTrees) {
  U_Location const mainLoc = locOf("/velk-no-dir/m.c", 5, 0);
  // A location at h.h:3:1 in a file included from m.c:5. Its own inclusion shows up as the nested
  // list of the call sub-message in the first case.
  U_Location const callInHeader(mainLoc, fileOf("/velk-no-dir/h.h"), 3, 1);
  // A location in k.h:20:1, included from n.c:9 and called from callInHeader, so it carries both
  // an inclusion history and a call history.
  U_Location const calledAndIncluded = U_Location(locOf("/velk-no-dir/n.c", 9, 0), fileOf("/velk-no-dir/k.h"), 20, 1)
                                           .addCalledFromLocation(callInHeader);
  U_MacroHistory history;
  history.push_front(U_MacroHistoryNode{locOf("/velk-no-dir/mac.c", 41, 4), U_getIdentifier("B"), 0});
  history.push_front(U_MacroHistoryNode{locOf("/velk-no-dir/mac.c", 40, 3), U_getIdentifier("A"), 0});
  U_Location const expanded(fileOf("/velk-no-dir/mac.c"), 50, 5, history);
  // A location in t.h instantiated from u.cc:8:1 with the name T<int>, which becomes the parameter
  // of message 1597.
  U_Location const instantiated =
      locOf("/velk-no-dir/t.h", 4, 2)
          .instantiateLocation(locOf("/velk-no-dir/u.cc", 8, 1),
                               U_getObjectDisplayName(U_String("T<int>"), U_String("::T<int>")));

  struct Case {
    char const* name;
    U_Location loc;
    // The single-flag cases show that 0x04 selects the inclusion history, 0x10 the call history
    // and 0x08 the instantiation history. 0x02 alone yields nothing for the instantiated location,
    // and 0x1E combines 0x02, 0x04, 0x08 and 0x10.
    unsigned int flags;
    std::string tree;  // representations of the appended sub-messages, one per line
  };
  Case const cases[] = {
      {"call whose call site is in an included file", calledAndIncluded, 0x10 | 0x04,
       "/velk-no-dir/h.h:3:1: Msg=1570 #params=1 {MsgList={/velk-no-dir/m.c:5: Msg=1599 #params=0}}\n"
       "/velk-no-dir/n.c:9: Msg=1599 #params=0\n"},
      {"inclusion only", calledAndIncluded, 0x04, "/velk-no-dir/n.c:9: Msg=1599 #params=0\n"},
      {"call only", calledAndIncluded, 0x10, "/velk-no-dir/h.h:3:1: Msg=1570 #params=0\n"},
      {"macro history last entry first", expanded, 0x1E,
       "/velk-no-dir/mac.c:41:4: Msg=1598 #params=1 {B}\n/velk-no-dir/mac.c:40:3: Msg=1598 #params=1 {A}\n"},
      {"instantiation names the arguments", instantiated, 0x08, "/velk-no-dir/u.cc:8:1: Msg=1597 #params=1 {T<int>}\n"},
      {"flag for another history", instantiated, 0x02, ""},
      {"no history", mainLoc, 0x1E, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The list starts with one entry, to show that the function appends to out rather than
    // replacing its contents.
    M_DiagnosticMsgList out{Diag(new M_Diagnostic(1))};
    // The return value must be true exactly when something was appended, which here means exactly
    // when an expected tree exists.
    bool const appended = M_getLocationSubMsgList(c.loc, M_SubMsgFlags(c.flags), out);
    EXPECT_EQ(appended, !c.tree.empty());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front()->msgId, 1);  // existing entries stay
    out.erase(out.begin());
    EXPECT_EQ(representations(out), c.tree);
    // The appended sub-messages carry locations without inclusion or call history, so that history
    // is shown only through the tree structure.
    for (Diag const& d : out) EXPECT_FALSE(d->location.hasInclLocation() || d->location.isFromFnCall());
  }
}

}  // namespace

namespace {

// Number of diagnostics in a sub-message tree.
size_t treeSize(M_DiagnosticMsgList const& list) {
  // Counts the diagnostics with an explicit stack instead of recursion, following every
  // message-list parameter. A diagnostic reachable through two lists is counted twice, which is
  // how a shared history would blow up the count.
  size_t n = 0;
  std::vector<Diag> pending(list.begin(), list.end());
  while (!pending.empty()) {
    Diag const d = pending.back();
    pending.pop_back();
    ++n;
    for (U_BPtr<M_ParamType> const& p : d->params) {
      if (auto const* nested = dynamic_cast<M_ParamMsgListType const*>(p.pointer()))
        pending.insert(pending.end(), nested->messages.begin(), nested->messages.end());
    }
  }
  return n;
}

// Guards against exponential growth when the same location is reached through both its inclusion
// history and its call history at every level.
TEST_F(SubMsgTest, SharedHistoryIsCutOffInsteadOfGrowingExponentially) {
  // Each level is included from and called from the level below: 61 locations whose tree has 2^61 nodes.
  U_Location level = locOf("/velk-no-dir/base.c", 1, 1);
  for (int i = 0; i < 60; ++i) {
    U_Filename const header = fileOf("/velk-no-dir/l" + std::to_string(i) + ".h");
    // Each new level refers to the previous level twice, once as its includer and once as its
    // caller, so with the base location there are 61 locations and the full tree doubles at each
    // level.
    level = U_Location(level, header, i + 2, 1).addCalledFromLocation(level);
  }
  M_DiagnosticMsgList out;
  // 0x14 is 0x10 | 0x04, so both the call and inclusion histories are followed; the call
  // sub-message comes first, as in the trees above.
  EXPECT_TRUE(M_getLocationSubMsgList(level, M_SubMsgFlags(0x14), out));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0]->msgId, 1570);
  // Exactly M_maxLocationSubMsgs diagnostics are built before the cut, and one marker diagnostic
  // is added after them.
  EXPECT_EQ(treeSize(out), M_maxLocationSubMsgs + 1) << "the tree is made depth first up to the limit, plus a marker";
  // The marker closes the deepest list that was being filled when the limit was reached.
  M_DiagnosticMsgList const* list = &out;
  // Descends through the last diagnostic of each list while its first parameter is a message list;
  // this ends at the list that was being filled when the limit was hit.
  for (;;) {
    Diag const& last = list->back();
    auto const* nested = last->parameters() > 0 ? dynamic_cast<M_ParamMsgListType const*>(&last->parameter(0)) : nullptr;
    if (nested == nullptr) break;
    list = &nested->messages;
  }
  Diag const& marker = list->back();
  EXPECT_EQ(marker->msgId, M_locationHistoryCutMsgId);
  // The marker has no location and carries M_locationHistoryCutText as its only parameter.
  EXPECT_FALSE(marker->location.hasData());
  EXPECT_EQ(texts(*marker), std::vector<std::string>{M_locationHistoryCutText});

  // A history within the limit is complete: a chain of 200 inclusions gives 200 nested sub-messages.
  U_Location chain = locOf("/velk-no-dir/top.c", 1, 1);
  // Each step wraps the previous location as the includer of a new header, giving 200 inclusion
  // levels in a single chain with no sharing.
  for (int i = 0; i < 200; ++i) chain = U_Location(chain, fileOf("/velk-no-dir/c" + std::to_string(i) + ".h"), 1, 1);
  M_DiagnosticMsgList included;
  EXPECT_TRUE(M_getLocationSubMsgList(chain, M_SubMsgFlags(0x04), included));
  // Exactly one diagnostic per inclusion and no marker, so the limit is not reached with 200
  // diagnostics.
  EXPECT_EQ(treeSize(included), 200u);
}

}  // namespace
