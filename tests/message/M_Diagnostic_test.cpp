// Diagnostics and parameters: copying, parameter texts of every kind, the orderings and the debugging
// representation with its debug items.
#include "message/M_Diagnostic.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "message/M_CreateDiagnosticMsgInfo.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"
#include "message/MessageTestSupport.h"
#include "util/U_Identifier.h"

using velktest::addDebug;
using velktest::fileOf;
using velktest::locOf;

// Malloc hooks of the sanitizer runtime, present only in sanitizer builds.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

using Diag = U_BPtr<M_Diagnostic>;

// Builds a heap diagnostic with the given number and location. Each text is added as a string
// parameter, in order, and an empty list gives no parameters.
Diag diag(int number, U_Location const& loc, std::vector<char const*> const& texts = {}) {
  Diag d(new M_Diagnostic(number, loc));
  for (char const* text : texts) d->addParameter(text);
  return d;
}

// The first text is what an unqualified entity parameter prints, and the second what a qualified
// one prints, as the ParameterTexts cases show.
U_BPtr<U_EntityDisplayName> entity(char const* name, char const* qualified) {
  return U_getObjectDisplayName(U_String(name), U_String(qualified));
}

// A parameter kind this library does not know.
class OtherParam : public M_ParamType {
 public:
  ~OtherParam() override = default;
  // Shows only the generic node to the navigator. As the "unknown kind" case shows, such a
  // parameter turns into an empty text.
  void navigate(M_ParamTypeNav const& nav) const override { nav.onNode(*this); }
};

// Supplies the options() used by the text, ordering and representation checks.
class DiagnosticTest : public velktest::GlobalOptionsTest {};

// A default diagnostic is all zero and without location data. Copy construction carries the
// archive id over, while assignment copies everything except the archive id.
TEST_F(DiagnosticTest, ConstructionAndCopies) {
  M_Diagnostic plain;
  EXPECT_EQ(plain.msgId, 0);
  EXPECT_FALSE(plain.location.hasData());
  EXPECT_EQ(plain.parameters(), 0);
  EXPECT_FALSE(plain.pragmaHidden || plain.userHidden || plain.macroHidden || plain.hardError);
  EXPECT_EQ(plain.sequence, 0);

  // Different archive ids on source (17) and target (99) make the difference between copying and
  // assigning visible.
  U_Location source = locOf("/velk-no-dir/a.c", 3, 4);
  source.setArchiveId(17);
  M_Diagnostic original(42, source);
  original.addParameter("p");
  original.hardError = true;
  original.setUserHidden(true);
  original.setMacroHidden(true);
  original.sequence = 6;

  M_Diagnostic copy(original);
  EXPECT_EQ(copy.location.getArchiveId(), 17u);
  // Equal pointers show that the copy shares the parameter object instead of duplicating it.
  EXPECT_EQ(copy.params[0].pointer(), original.params[0].pointer());  // parameters are shared
  EXPECT_TRUE(copy.hardError && copy.userHidden && copy.macroHidden);
  EXPECT_EQ(copy.sequence, 6);

  U_Location target = locOf("/velk-no-dir/b.c", 9, 9);
  target.setArchiveId(99);
  M_Diagnostic assigned(1, target);
  assigned = original;
  EXPECT_EQ(assigned.msgId, 42);
  // After assignment the location uses the same storage as the source, while the archive id stays
  // at the target's 99.
  EXPECT_TRUE(assigned.location.isSameMemory(source));
  EXPECT_EQ(assigned.location.getArchiveId(), 99u);  // assignment keeps the target's archive id
  EXPECT_EQ(assigned.parameters(), 1);
  M_Diagnostic const& self = assigned;
  // Self-assignment through a const reference must leave the parameter count and the archive id
  // unchanged.
  assigned = self;
  EXPECT_EQ(assigned.parameters(), 1);
  EXPECT_EQ(assigned.location.getArchiveId(), 99u);
}

// hasSubMessages needs a message list that holds at least one diagnostic. An empty list counts as
// a parameter but not as a sub-message.
TEST_F(DiagnosticTest, SubMessagePresence) {
  M_Diagnostic d(1);
  EXPECT_FALSE(d.hasSubMessages());
  d.addParameter(M_DiagnosticMsgList());
  EXPECT_FALSE(d.hasSubMessages());
  d.addParameter(diag(2, U_Location()));
  EXPECT_TRUE(d.hasSubMessages());
  EXPECT_EQ(d.parameters(), 2);
}

TEST_F(DiagnosticTest, ParameterTexts) {
  // The second diagnostic has the parameter "x", so the expected text shows both the count and the
  // braces.
  M_DiagnosticMsgList two{diag(5, U_Location()), diag(6, U_Location(), {"x"})};
  struct Case {
    char const* name;
    U_BPtr<M_ParamType> param;
    bool expand;
    std::string text;
  };
  // Each case gives a parameter, whether message lists are expanded, and the expected text. A
  // message list that is not expanded, and a kind the library does not know, both give "".
  Case const cases[] = {
      {"text", M_createParamType(U_String("abc")), true, "abc"},
      {"number", M_createParamType(-42), true, "-42"},
      {"unicode text", M_createParamType(QL_String::createUTF8(U_String("\xC3\xA9t\xC3\xA9"))), true,
       "\xC3\xA9t\xC3\xA9"},
      {"identifier", M_createParamType(U_getIdentifier("my_ident")), true, "my_ident"},
      {"file (expanded names by default)",
       M_createParamType(QL_Filename::create(QL_String::createUTF8(U_String("/velk-no-dir/f.c")))), true,
       "/velk-no-dir/f.c"},
      {"entity", M_createParamType(entity("f", "ns::f"), M_ParamQualified(false)), true, "Entity={f,f}"},
      {"qualified entity", M_createParamType(entity("f", "ns::f"), M_ParamQualified(true)), true,
       "Entity={ns::f,ns::f}"},
      {"list", M_createParamType(std::vector<U_String>{"a", "b", "c"}), true, "List={a,b,c}"},
      {"empty list", M_createParamType(std::vector<U_String>{}), true, "List={}"},
      {"message list", M_createParamType(two), true,
       "MsgList={nofile.cc:0: Msg=5 #params=0 ; nofile.cc:0: Msg=6 #params=1 {x}}"},
      {"message list not expanded", M_createParamType(two), false, ""},
      {"unknown kind", U_BPtr<M_ParamType>(new OtherParam), true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(M_getParamAsString(options(), c.expand, *c.param), c.text);
  }
  // The global form expands message lists only with "expand-msg-lists", which the global options lack.
  EXPECT_EQ(M_getParamAsString(*M_createParamType(two)), "");
  // A plain string parameter gives its text whether or not message lists are expanded.
  EXPECT_EQ(M_getParamAsString(*M_createParamType(U_String("t"))), "t");
}

TEST_F(DiagnosticTest, SlotParameters) {
  using ParamInfo = M_CreateDiagnosticMsgInfo::ParamInfo;
  // A text slot takes the first of the two texts.
  EXPECT_EQ(M_getParamAsString(options(), true, *M_createParamType(ParamInfo("t"), "first", "second")), "first");
  // An entity slot builds its display name from both texts, and ParamInfo decides the
  // qualification. Unqualified prints "f" twice, and qualified prints "ns::f" twice.
  EXPECT_EQ(M_getParamAsString(options(), true,
                               *M_createParamType(ParamInfo("e", false, M_ParamQualified(false)), "f", "ns::f")),
            "Entity={f,f}");
  EXPECT_EQ(M_getParamAsString(options(), true,
                               *M_createParamType(ParamInfo("e", false, M_ParamQualified(true)), "f", "ns::f")),
            "Entity={ns::f,ns::f}");
}

TEST_F(DiagnosticTest, Orderings) {
  U_Location const at = locOf("/velk-no-dir/o.c", 10, 2);
  // subA and subB differ only in the line of their one sub-message, 1 against 2, so their order
  // can only come from the sub-messages.
  M_DiagnosticMsgList subA{diag(1, locOf("/velk-no-dir/o.c", 1, 0))};
  M_DiagnosticMsgList subB{diag(1, locOf("/velk-no-dir/o.c", 2, 0))};
  Diag withSubA = diag(7, at);
  withSubA->addParameter(subA);
  Diag withSubB = diag(7, at);
  withSubB->addParameter(subB);
  Diag withEntity = diag(7, at);
  // The entity's text "Entity={f,f}" begins with 'E', which sorts before "F", so the case below
  // expects -1.
  withEntity->addParameter(entity("f", "f"), M_ParamQualified(false));

  struct Case {
    char const* name;
    Diag a;
    Diag b;
    int expected;
  };
  // Keys are compared in order: line, column, message number, parameter count, then texts one by
  // one. For example, {"b"} sorts before {"ab","c"} because the count decides before any text. The
  // lead byte 0xC3 sorts above 'z' (0x7A) because bytes are compared unsigned.
  Case const cases[] = {
      {"earlier line first", diag(9, locOf("/velk-no-dir/o.c", 9, 5)), diag(1, at), -1},
      {"earlier column first", diag(9, locOf("/velk-no-dir/o.c", 10, 1)), diag(1, at), -1},
      {"smaller number first", diag(10, at), diag(9, at), 1},
      {"fewer parameters first", diag(7, at, {"b"}), diag(7, at, {"ab", "c"}), -1},
      {"text order", diag(7, at, {"ab"}), diag(7, at, {"b"}), -1},
      {"shorter prefix first", diag(7, at, {"ab", "x"}), diag(7, at, {"abc", "a"}), -1},
      {"bytes compare unsigned", diag(7, at, {"\xC3\xA9"}), diag(7, at, {"z"}), 1},
      {"later parameter decides", diag(7, at, {"s", "b"}), diag(7, at, {"s", "a"}), 1},
      {"entity against text by its text", withEntity, diag(7, at, {"F"}), -1},
      {"sub-messages take part expanded", withSubA, withSubB, -1},
      {"equal", diag(7, at, {"s", "t"}), diag(7, at, {"s", "t"}), 0},
      {"flags and sequence do not count", diag(7, at),
       [&] {
         Diag d = diag(7, at);
         d->hardError = true;
         d->sequence = 3;
         return d;
       }(),
       0},
  };
  // Each case runs through every comparison form, with and without options, and in both argument
  // orders. The swapped call must give the negated result.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(M_orderDiagnosticByLoc(options(), c.a, c.b), c.expected);
    EXPECT_EQ(M_orderDiagnosticByLoc(options(), c.b, c.a), -c.expected);
    EXPECT_EQ(M_compareDiagnosticByLoc(options(), c.a, c.b), c.expected);
    EXPECT_EQ(M_orderDiagnosticByLoc(c.a, c.b), c.expected);
    EXPECT_EQ(M_isDiagnosticLessByLoc(c.a, c.b), c.expected == -1);
    EXPECT_EQ(M_isDiagnosticEqualByLoc(c.a, c.b), c.expected == 0);
    EXPECT_EQ(c.a->isSameAs(options(), *c.b), c.expected == 0);
    EXPECT_EQ(c.a->isSameAs(*c.b), c.expected == 0);
  }
}

// Allocation counting is active only while g_counting is set, so gtest's own allocations before
// and after the measured loop are not counted.
long g_allocations = 0;
bool g_counting = false;
void countMalloc(const volatile void*, size_t) {
  if (g_counting) ++g_allocations;
}
// The hook must be installed as a pair, but frees do not matter here.
void ignoreFree(const volatile void*) {}

TEST_F(DiagnosticTest, ComparingTextParametersAllocatesNothing) {
  // The weak symbol is null unless a sanitizer runtime is linked in.
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "allocation hooks need a sanitizer build";
  // static installs the hooks once per process, even if the test runs repeatedly.
  static int const installed = __sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree);
  ASSERT_NE(installed, 0);
  U_Location const at = locOf("/velk-no-dir/hot.c", 1, 1);
  // The texts are longer than any small-string buffer, so any copy would allocate. They differ
  // only in their last byte.
  Diag const a = diag(7, at, {"same prefix, then a longer text that no small-string buffer holds: a", "x"});
  Diag const b = diag(7, at, {"same prefix, then a longer text that no small-string buffer holds: b", "x"});
  // options() is fetched before counting starts, so anything it allocates is not counted.
  C_Options& opts = options();
  g_allocations = 0;
  g_counting = true;
  int sum = 0;
  // Each round adds order(a,b) = -1 and compare(b,a) = 1, so after 100 rounds the sum is 0.
  for (int i = 0; i < 100; ++i) sum += M_orderDiagnosticByLoc(opts, a, b) + M_compareDiagnosticByLoc(opts, b, a);
  g_counting = false;
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(g_allocations, 0);
}

TEST_F(DiagnosticTest, FilesOrderByPathOrByIdentity) {
  // The full comparison orders files by path text; the top-level order by the identity of the interned path.
  Diag z = diag(1, locOf("/velk-no-dir/a/z.c", 1, 0));
  Diag a = diag(1, locOf("/velk-no-dir/b/a.c", 1, 0));
  // By path text, "/velk-no-dir/a/z.c" sorts before "/velk-no-dir/b/a.c".
  EXPECT_EQ(M_compareDiagnosticByLoc(options(), z, a), -1);
  EXPECT_TRUE(M_isDiagnosticLessByLoc(z, a));
  // The interning order is not fixed, so the expected sign comes from comparing the two handles at
  // run time.
  int const byIdentity = z->location.getFilename().getHandle() < a->location.getFilename().getHandle() ? -1 : 1;
  EXPECT_EQ(M_orderDiagnosticByLoc(options(), z, a), byIdentity);
  EXPECT_FALSE(M_isDiagnosticEqualByLoc(z, a));
}

TEST_F(DiagnosticTest, RepresentationPositionsAndParameters) {
  U_Location const mapped = locOf("/velk-no-dir/gram.c", 10, 4).addHashLine(fileOf("/velk-no-dir/gram.y"), 100);
  M_Diagnostic withParams(7, locOf("/velk-no-dir/r.c", 12, 0));
  withParams.addParameter("x");
  withParams.addParameter(M_createParamType(std::vector<U_String>{"l1", "l2"}));
  struct Case {
    char const* name;
    M_Diagnostic const& d;
    std::string text;
  };
  M_Diagnostic const noFile(5);
  M_Diagnostic const withColumn(8, locOf("/velk-no-dir/r.c", 12, 3));
  M_Diagnostic const viaHashLine(9, mapped);
  // Without location data the text reads "nofile.cc:0". Column 0 is left out, and parameters
  // follow in braces.
  Case const cases[] = {
      {"no location data", noFile, "nofile.cc:0: Msg=5 #params=0"},
      {"column 0 is left out", withParams, "/velk-no-dir/r.c:12: Msg=7 #params=2 {x, List={l1,l2}}"},
      {"column", withColumn, "/velk-no-dir/r.c:12:3: Msg=8 #params=0"},
      {"#line mapping", viaHashLine, "/velk-no-dir/gram.y:100:4: Msg=9 #params=0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.d.getRepresentation(options()), c.text);
  }
  // The form without options gives the same text for a diagnostic that has no location.
  EXPECT_EQ(noFile.getRepresentation(), "nofile.cc:0: Msg=5 #params=0");
}

TEST_F(DiagnosticTest, RepresentationDebugItems) {
  U_Location const mainLoc = locOf("/velk-no-dir/m.c", 5, 0);
  // h.h 3:1 is included from g.h 2:7, which is included from m.c 5:0. The chain prints innermost
  // first.
  U_Location const inner(U_Location(mainLoc, fileOf("/velk-no-dir/g.h"), 2, 7), fileOf("/velk-no-dir/h.h"), 3, 1);
  // t.h 4:2 is instantiated from u.cc 8:1, which in turn comes from v.cc 9:0.
  U_Location const instantiated =
      locOf("/velk-no-dir/t.h", 4, 2)
          .instantiateLocation(locOf("/velk-no-dir/u.cc", 8, 1)
                                   .instantiateLocation(locOf("/velk-no-dir/v.cc", 9, 0), entity("V<int>", "V<int>")),
                               entity("T<int>", "T<int>"));
  U_Location const called = locOf("/velk-no-dir/f.c", 20, 1).addCalledFromLocation(locOf("/velk-no-dir/g.c", 30, 2));
  U_MacroHistory history;
  // push_front puts SECOND (41:4) at the front, so it prints before FIRST (40:3).
  history.push_front(U_MacroHistoryNode{locOf("/velk-no-dir/mac.c", 40, 3), U_getIdentifier("FIRST"), 0});
  history.push_front(U_MacroHistoryNode{locOf("/velk-no-dir/mac.c", 41, 4), U_getIdentifier("SECOND"), 0});
  U_Location const expanded(fileOf("/velk-no-dir/mac.c"), 50, 5, history);

  M_Diagnostic hard(5);
  hard.hardError = true;
  M_Diagnostic const included(1, inner);
  M_Diagnostic const fromInst(2, instantiated);
  M_Diagnostic const fromCall(3, called);
  M_Diagnostic fromMacro(4, expanded);
  fromMacro.addParameter("p");
  // One inclusion more than a chain shows: the last shown entry holds the cut marker.
  U_Location deep = locOf("/velk-no-dir/d.c", 1, 1);
  // Each pass adds one inclusion of d.h:1:1, giving M_maxLocationSubMsgs levels. The line below
  // adds one more.
  for (size_t i = 0; i < M_maxLocationSubMsgs; ++i) deep = U_Location(deep, fileOf("/velk-no-dir/d.h"), 1, 1);
  M_Diagnostic const deeplyIncluded(6, U_Location(deep, fileOf("/velk-no-dir/d.h"), 9, 9));
  std::string deepText = "/velk-no-dir/d.h:9:9: Msg=6 #params=1 {MsgList={";
  for (size_t i = 0; i < M_maxLocationSubMsgs; ++i) deepText += "/velk-no-dir/d.h:1:1: InclMsg=1599 #params=1 {MsgList={";
  // The outer diagnostic opens "{MsgList={", two braces, and each shown level opens two more. The
  // closing text therefore needs 2 * M_maxLocationSubMsgs + 2 braces.
  deepText += std::string(M_locationHistoryCutText) + std::string(2 * M_maxLocationSubMsgs, '}') + "}}";

  struct Case {
    char const* name;
    char const* keyword;
    M_Diagnostic const& d;
    std::string text;
  };
  Case const cases[] = {
      {"flags", "showDiagFlags", hard, "nofile.cc:0: Msg=5 #params=1 {Flags={PragmaHidden=false, HardError=true}}"},
      {"include chain", "showInclLoc", included,
       "/velk-no-dir/h.h:3:1: Msg=1 #params=1 {MsgList={/velk-no-dir/g.h:2:7: InclMsg=1599 #params=1 "
       "{MsgList={/velk-no-dir/m.c:5:0: InclMsg=1599 #params=0}}}}"},
      {"instantiation chain", "showInstLoc", fromInst,
       "/velk-no-dir/t.h:4:2: Msg=2 #params=1 {MsgList={/velk-no-dir/u.cc:8:1: InstMsg=1597 #params=1 "
       "{MsgList={/velk-no-dir/v.cc:9:0: InstMsg=1597 #params=0}}}}"},
      {"call chain", "showCallLoc", fromCall,
       "/velk-no-dir/f.c:20:1: Msg=3 #params=1 {MsgList={/velk-no-dir/g.c:30:2: CallMsg=1570 #params=0}}"},
      {"macro history", "showMacroHistory", fromMacro,
       "/velk-no-dir/mac.c:50:5: Msg=4 #params=2 {p, MsgList={/velk-no-dir/mac.c:41:4: ExpdMsg=1598 #params=1 "
       "{MsgList={/velk-no-dir/mac.c:40:3: ExpdMsg=1598 #params=0}}}}"},
      {"keyword for another history", "showCallLoc", included, "/velk-no-dir/h.h:3:1: Msg=1 #params=0"},
      {"chain longer than the limit", "showInclLoc", deeplyIncluded, deepText},
  };
  // Each case builds fresh options that hold only its own debug keyword. ZOCPPBIN points to a new
  // temporary directory for that case.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::TempDir dir;
    velktest::EnvGuard bin("ZOCPPBIN", dir.path());
    C_CmdArgs args("duver");
    addDebug(args.getOptions(), {c.keyword});
    EXPECT_EQ(c.d.getRepresentation(args.getOptions()), c.text);
  }
  // Without the showDiagFlags keyword, the flags do not appear as a parameter, so the count is 0.
  EXPECT_EQ(hard.getRepresentation(options()), "nofile.cc:0: Msg=5 #params=0");

  // Every item at once: parameters, then the include, call and macro chains, then the flags, counted together.
  U_Location const everything = U_Location(mainLoc, fileOf("/velk-no-dir/mac.c"), 50, 5, history)
                                    .addCalledFromLocation(locOf("/velk-no-dir/g.c", 30, 2));
  // With all keywords set, the count is 5: "p", plus the include, call and macro lists, plus the
  // flags. There is no instantiation, so no list is added for it.
  M_Diagnostic all(7, everything);
  all.addParameter("p");
  velktest::TempDir dir;
  velktest::EnvGuard bin("ZOCPPBIN", dir.path());
  C_CmdArgs args("duver");
  addDebug(args.getOptions(), {"showDiagFlags", "showMacroHistory", "showCallLoc", "showInstLoc", "showInclLoc"});
  EXPECT_EQ(all.getRepresentation(args.getOptions()),
            "/velk-no-dir/mac.c:50:5: Msg=7 #params=5 {p, MsgList={/velk-no-dir/m.c:5:0: InclMsg=1599 #params=0}, "
            "MsgList={/velk-no-dir/g.c:30:2: CallMsg=1570 #params=0}, MsgList={/velk-no-dir/mac.c:41:4: ExpdMsg=1598 "
            "#params=1 {MsgList={/velk-no-dir/mac.c:40:3: ExpdMsg=1598 #params=0}}}, "
            "Flags={PragmaHidden=false, HardError=false}}");
}

}  // namespace
