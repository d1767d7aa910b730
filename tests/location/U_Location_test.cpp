/*
 * Tests source locations: a line and column over a shared data object, which holds the filename
 * and a kind flag for each optional property it stores (include site, macro history, #line
 * mapping, instantiation, called-from chain). The object also carries an archive id. The cases
 * check that constructors choose the kind from the properties that are actually present, and that
 * derivations build new data objects while keeping the other properties. They check that
 * assignment and derivation leave archive ids alone, that hashing and the three orderings use only
 * the stated fields, and that very long chains of nested locations are released without deep
 * recursion.
 */
#include "location/U_Location.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "location/U_LocationDataKinds.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Hash.h"
#include "util/U_Identifier.h"

namespace {

// Uses the same text for the absolute path and the given name.
U_Filename file(char const* abs) { return U_Filename(abs, abs); }

U_MacroHistory history(std::vector<U_MacroHistoryNode> const& nodes) {
  return U_MacroHistory(nodes.begin(), nodes.end());
}

// Expected hash, written out independently of the implementation.
std::uint64_t expectedHash(char const* abs, int line, int column) {
  // Starts from the 64-bit hash of the absolute path only. The line and then the column are folded
  // in with the same shift-and-add mix. Each value is widened through int64, so a negative line
  // such as -1 becomes all ones instead of a small positive number.
  std::uint64_t const h0 = U_getStringHash64(abs, std::string(abs).size()).get();
  std::uint64_t const h1 = h0 ^ (std::uint64_t(std::int64_t(line)) + 0x9e3779b9ull + (h0 << 6) + (h0 >> 2));
  return h1 ^ (std::uint64_t(std::int64_t(column)) + 0x9e3779b9ull + (h1 << 6) + (h1 >> 2));
}

// An empty location has no data object, yet every query answers zero, unset or false instead of
// failing.
TEST(LocationTest, EmptyLocationAnswersAsNoContext) {
  U_Location const e;
  EXPECT_FALSE(e.hasData());
  EXPECT_EQ(e.getLine(), 0);
  EXPECT_EQ(e.getColumn(), 0);
  EXPECT_EQ(e.getArchiveId(), 0u);
  EXPECT_FALSE(e.getFilename().isSet());
  EXPECT_FALSE(e.hasInclLocation());
  EXPECT_FALSE(e.isFromMacro());
  EXPECT_TRUE(e.getMacroHistory().empty());
  EXPECT_FALSE(e.isFromHashLine());
  EXPECT_FALSE(e.isFromInstantiation());
  EXPECT_FALSE(e.isFromFnCall());
  EXPECT_EQ(e.getHashLineLine(), 0);
  EXPECT_TRUE(e.isSameMemory(U_Location()));
  EXPECT_TRUE(e.isSameFilename(U_Location()));
  EXPECT_FALSE(e.isSameFilename(U_Location(file("/x.c"), 0, 0)));
  EXPECT_EQ(U_compareLocation(e, U_Location()), 0);
  EXPECT_EQ(U_compareLocation(e, U_Location(file("/x.c"), 0, 0)), -1);
  // The empty path and the unset filename both have empty text. The comparison must still tell
  // them apart, and it must give opposite signs in the two directions.
  U_Location const emptyPath(U_Filename("", ""), 0, 0);  // ties with the unset file by text
  EXPECT_NE(U_compareLocation(e, emptyPath), 0);
  EXPECT_EQ(U_compareLocation(e, emptyPath), -U_compareLocation(emptyPath, e));
  // A derivation of the empty location keeps the property it adds.
  EXPECT_TRUE(e.addHashLine(file("/m.c"), 7).isFromHashLine());
}

TEST(LocationTest, ConstructorsPickTheKindFromWhatIsPresent) {
  U_Location const incl(file("/src/main.c"), 5, 0);
  U_MacroHistory const mh = history({U_MacroHistoryNode(U_Location(file("/src/m.h"), 3, 9), U_getIdentifier("MAX"))});
  U_Filename const f = file("/src/a.h");
  struct Case {
    char const* name;
    U_Location loc;
    unsigned flags;
  };
  // A property flag is set only when its value is present: an unset include location or an empty
  // macro history leaves the flag off, as in the "unset include" and "neither" rows.
  Case const cases[] = {
      {"plain", U_Location(f, 1, 2), 0},
      {"include", U_Location(incl, f, 1, 2), U_LOCPROP_INCL},
      {"unset include", U_Location(U_Location(), f, 1, 2), 0},
      {"macro", U_Location(f, 1, 2, mh), U_LOCPROP_MACRO},
      {"empty macro", U_Location(f, 1, 2, U_MacroHistory()), 0},
      {"both", U_Location(incl, f, 1, 2, mh), U_LOCPROP_INCL | U_LOCPROP_MACRO},
      {"both, include unset", U_Location(U_Location(), f, 1, 2, mh), U_LOCPROP_MACRO},
      {"both, history empty", U_Location(incl, f, 1, 2, U_MacroHistory()), U_LOCPROP_INCL},
      {"neither", U_Location(U_Location(), f, 1, 2, U_MacroHistory()), 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.loc.hasData());
    EXPECT_EQ(c.loc.getData()->getPropertyFlags(), c.flags);
    EXPECT_EQ(c.loc.getFilename(), f);
    EXPECT_EQ(c.loc.getLine(), 1);
    EXPECT_EQ(c.loc.getColumn(), 2);
    EXPECT_EQ(c.loc.getArchiveId(), 0u);
    EXPECT_EQ(c.loc.hasInclLocation(), (c.flags & U_LOCPROP_INCL) != 0);
    EXPECT_EQ(c.loc.isFromMacro(), (c.flags & U_LOCPROP_MACRO) != 0);
    if (c.loc.hasInclLocation()) {
      EXPECT_TRUE(c.loc.getInclLocation().isSameMemory(incl));
    }
    if (c.loc.isFromMacro()) {
      // The macro history's cells are shared, so the handle matches the one passed in.
      EXPECT_EQ(c.loc.getMacroHistory().getHandle(), mh.getHandle());  // cells shared, not copied
      EXPECT_STREQ(c.loc.getMacroHistory().front().macro.c_str(), "MAX");
    } else {
      // Without a macro history, the accessor returns the one shared empty history, checked here
      // by its address.
      EXPECT_EQ(&c.loc.getMacroHistory(), &U_getEmptyMacroHistory());
    }
  }
}

// Every one of the 32 kinds stores exactly its properties and gives them back.
TEST(LocationTest, AllKindsRoundTripTheirProperties) {
  // Sets every property, so that each flag combination below can pick its own subset out of one
  // source.
  U_LocationProperties full;
  full.inclLocation = U_Location(file("/p/main.c"), 40, 1);
  full.macroHistory = history({U_MacroHistoryNode(U_Location(file("/p/m.h"), 2, 3), U_getIdentifier("M1"), 77),
                               U_MacroHistoryNode(U_Location(file("/p/m.h"), 8, 1), U_getIdentifier("M2"))});
  full.fromHashLine = true;
  full.hashLineFilename = file("/p/gen.y");
  full.hashLineOffset = 100;
  full.fromInstantiation = true;
  full.instLocation = U_Location(file("/p/t.h"), 12, 4);
  full.instArgs = U_getObjectDisplayName(U_String("vec<int>"));
  full.instDepth = 2;
  full.fnCallLocation = U_Location(file("/p/call.c"), 99, 5);

  // Flags run from 0 through U_LOCPROP_ALL, so every combination of the property bits is built
  // once.
  for (unsigned flags = 0; flags <= U_LOCPROP_ALL; ++flags) {
    SCOPED_TRACE(flags);
    U_BPtr<U_LocationData> d = U_LocationDataKinds::makeKind(flags, file("/p/x.c"), full);
    ASSERT_TRUE(d.isSet());
    EXPECT_EQ(d->getPropertyFlags(), flags);
    EXPECT_EQ(d->getFilename(), file("/p/x.c"));
    U_LocationProperties const got = U_getLocationProperties(*d);
    EXPECT_EQ(got.getPropertyFlags(), flags);
    // Present properties come back as stored; absent ones at their fixed answers.
    EXPECT_TRUE(got.inclLocation.isSameMemory((flags & U_LOCPROP_INCL) ? full.inclLocation : U_Location()));
    // An absent macro history reads back as an empty list, whose handle is null.
    EXPECT_EQ(got.macroHistory.getHandle(), (flags & U_LOCPROP_MACRO) ? full.macroHistory.getHandle() : nullptr);
    EXPECT_EQ(got.hashLineFilename, (flags & U_LOCPROP_HASHLINE) ? full.hashLineFilename : U_Filename());
    EXPECT_EQ(got.hashLineOffset, (flags & U_LOCPROP_HASHLINE) ? 100 : 0);
    EXPECT_TRUE(got.instLocation.isSameMemory((flags & U_LOCPROP_INST) ? full.instLocation : U_Location()));
    EXPECT_EQ(got.instArgs, (flags & U_LOCPROP_INST) ? full.instArgs : U_BPtr<U_EntityDisplayName>());
    EXPECT_EQ(got.instDepth, (flags & U_LOCPROP_INST) ? 2 : 0);
    EXPECT_TRUE(got.fnCallLocation.isSameMemory((flags & U_LOCPROP_CALLED) ? full.fnCallLocation : U_Location()));
    // Making a kind from the read-back properties gives the same kind again.
    EXPECT_EQ(U_getLocationDataWithProperties(file("/p/x.c"), got)->getPropertyFlags(), flags);
  }
}

TEST(LocationTest, KindsStoreOnlyTheirPresentProperties) {
  using namespace U_LocationDataKinds;
  using Plain = LocDataPropertyMap<NoInclLoc, NoMacroHist, NoHLLoc, NoInstFromLoc, NoCalledFromLoc>;
  using Incl = LocDataPropertyMap<InclLoc, NoMacroHist, NoHLLoc, NoInstFromLoc, NoCalledFromLoc>;
  // A kind with no properties holds only a U_Ref and the filename, and the include kind adds
  // exactly one U_Location. Absent properties therefore take no space in the object.
  EXPECT_EQ(sizeof(Plain), sizeof(U_Ref) + sizeof(U_Filename));
  EXPECT_EQ(sizeof(Incl), sizeof(Plain) + sizeof(U_Location));
}

TEST(LocationTest, InstantiationDepthAndPropertyFromProperties) {
  U_LocationProperties p;
  p.fromInstantiation = true;
  p.instLocation = U_Location(file("/i.h"), 1, 1);
  p.instDepth = 0;  // below the minimum
  // An instantiation depth below 1 is stored as 1.
  EXPECT_EQ(U_getLocationDataWithProperties(file("/d.c"), p)->getInstDepth(), 1);
}

TEST(LocationTest, HashLineMapping) {
  U_Filename const f = file("/src/parser.c");
  U_Filename const g = file("/src/parser.y");
  U_Location const at10(f, 10, 3);
  U_Location const mapped = at10.addHashLine(g, 100);
  EXPECT_TRUE(mapped.isFromHashLine());
  EXPECT_EQ(mapped.getHashLineFilename(), g);
  EXPECT_EQ(mapped.getHashLineLine(), 100);
  EXPECT_EQ(mapped.getFilename(), f);
  EXPECT_EQ(mapped.getLine(), 10);
  EXPECT_EQ(mapped.getColumn(), 3);
  // Another position sharing that data object keeps the offset.
  EXPECT_EQ(U_Location(mapped.getData(), 12, 0).getHashLineLine(), 102);
  EXPECT_EQ(at10.getHashLineLine(), 10);
  EXPECT_FALSE(at10.isFromHashLine());  // the source location is unchanged

  U_Location const remapped = mapped.modifyHashLine(f, 5);
  EXPECT_EQ(remapped.getHashLineFilename(), f);
  EXPECT_EQ(remapped.getHashLineLine(), 5);
  // modifyHashLine recomputes the offset against the location's own line: 5 - 10 = -5.
  EXPECT_EQ(remapped.getData()->getHashLineOffset(), -5);

  // Extreme lines from a damaged file wrap instead of overflowing, and the presumed line still comes back.
  U_Location const low(f, -2147483647 - 1, 0);
  EXPECT_EQ(low.addHashLine(g, 2147483647).getHashLineLine(), 2147483647);
}

// Depth is one more than the depth of the instantiation site: the site at depth 0 gives 1, inner
// as the site gives 2, and depth2 gives 3.
TEST(LocationTest, InstantiationDepth) {
  U_BPtr<U_EntityDisplayName> const args = U_getObjectDisplayName(U_String("f<int>"));
  U_Location const site(file("/t/use.cc"), 30, 2);
  U_Location const inner = U_Location(file("/t/tmpl.h"), 7, 1).instantiateLocation(site, args);
  EXPECT_TRUE(inner.isFromInstantiation());
  EXPECT_EQ(inner.getInstDepth(), 1);
  EXPECT_TRUE(inner.getInstLocation().isSameMemory(site));
  EXPECT_EQ(inner.getInstArgs(), args);

  U_Location const depth2 = U_Location(file("/t/b.h"), 1, 1).instantiateLocation(inner, args);
  EXPECT_EQ(depth2.getInstDepth(), 2);
  U_Location const depth3 = U_Location(file("/t/c.h"), 1, 1).instantiateLocation(depth2, U_BPtr<U_EntityDisplayName>());
  EXPECT_EQ(depth3.getInstDepth(), 3);
  EXPECT_FALSE(depth3.getInstArgs().isSet());
  // Instantiating again replaces the earlier instantiation.
  EXPECT_EQ(depth3.instantiateLocation(site, args).getInstDepth(), 1);
}

// Each new called-from location is appended after the last link of the existing chain, so the
// links run c1, c2, c3 in call order. The earlier locations are not changed.
TEST(LocationTest, CalledFromAppendsAtTheFarEndOfTheChain) {
  U_Location const c1(file("/c/one.c"), 1, 0);
  U_Location const c2(file("/c/two.c"), 2, 0);
  U_Location const c3(file("/c/three.c"), 3, 0);
  U_Location const loc(file("/c/f.c"), 50, 4);
  U_Location const once = loc.addCalledFromLocation(c1);
  EXPECT_TRUE(once.isFromFnCall());
  EXPECT_TRUE(once.getFnCallLocation().isSameMemory(c1));
  EXPECT_FALSE(once.getFnCallLocation().isFromFnCall());

  U_Location const thrice = once.addCalledFromLocation(c2).addCalledFromLocation(c3);
  U_Location const first = thrice.getFnCallLocation();
  EXPECT_EQ(first.getFilename(), c1.getFilename());
  EXPECT_EQ(first.getLine(), 1);
  U_Location const second = first.getFnCallLocation();
  EXPECT_EQ(second.getFilename(), c2.getFilename());
  EXPECT_TRUE(second.getFnCallLocation().isSameMemory(c3));
  EXPECT_FALSE(second.getFnCallLocation().isFromFnCall());
  // The original chain is untouched.
  EXPECT_FALSE(once.getFnCallLocation().isFromFnCall());
}

TEST(LocationTest, DerivationsKeepTheOtherProperties) {
  U_Location const incl(file("/k/main.c"), 3, 0);
  U_MacroHistory const mh = history({U_MacroHistoryNode(U_Location(file("/k/m.h"), 1, 1), U_getIdentifier("K"))});
  U_BPtr<U_EntityDisplayName> const args = U_getObjectDisplayName(U_String("T"));
  // Builds base with all five properties, so that each derivation below can be checked for keeping
  // the four it does not change.
  U_Location const base = U_Location(incl, file("/k/a.h"), 20, 6, mh)
                              .addHashLine(file("/k/a.y"), 200)
                              .instantiateLocation(U_Location(file("/k/i.c"), 9, 9), args)
                              .addCalledFromLocation(U_Location(file("/k/call.c"), 4, 4));
  ASSERT_EQ(base.getData()->getPropertyFlags(), U_LOCPROP_ALL);

  struct Case {
    char const* name;
    U_Location derived;
  };
  Case const cases[] = {
      {"addHashLine", base.addHashLine(file("/k/b.y"), 300)},
      {"modifyHashLine", base.modifyHashLine(file("/k/b.y"), 300)},
      {"instantiateLocation", base.instantiateLocation(U_Location(file("/k/j.c"), 1, 1), args)},
      {"addCalledFromLocation", base.addCalledFromLocation(U_Location(file("/k/d.c"), 2, 2))},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    U_Location const& d = c.derived;
    // Each derivation makes a new data object, even when every flag stays the same.
    EXPECT_NE(d.getData(), base.getData());
    EXPECT_EQ(d.getData()->getPropertyFlags(), U_LOCPROP_ALL);
    EXPECT_EQ(d.getFilename(), base.getFilename());
    EXPECT_EQ(d.getLine(), 20);
    EXPECT_EQ(d.getColumn(), 6);
    EXPECT_TRUE(d.getInclLocation().isSameMemory(incl));
    EXPECT_EQ(d.getMacroHistory().getHandle(), mh.getHandle());
  }
  // addHashLine replaces 200 by 300, and instantiating keeps 200. The new instantiation site
  // replaces i.c, while addHashLine keeps i.c. addCalledFromLocation makes the chain two long, and
  // addHashLine keeps it one long.
  EXPECT_EQ(cases[0].derived.getHashLineLine(), 300);
  EXPECT_EQ(cases[2].derived.getHashLineLine(), 200);
  EXPECT_EQ(cases[2].derived.getInstLocation().getFilename(), file("/k/j.c"));
  EXPECT_EQ(cases[0].derived.getInstLocation().getFilename(), file("/k/i.c"));
  EXPECT_TRUE(cases[3].derived.getFnCallLocation().getFnCallLocation().hasData());
  EXPECT_FALSE(cases[0].derived.getFnCallLocation().isFromFnCall());
}

// setArchiveId works on a constant location. Copy and move construction carry the id over.
// Assignment copies only data, line and column, so the target keeps its own 7. Derivations start
// at 0, while stored property locations keep the id they had. swap exchanges the ids.
TEST(LocationTest, ArchiveIdRules) {
  U_Location const a(file("/ar/a.c"), 1, 1);
  EXPECT_EQ(a.getArchiveId(), 0u);
  a.setArchiveId(42);  // allowed on a constant location
  EXPECT_EQ(a.getArchiveId(), 42u);

  U_Location copy(a);
  EXPECT_EQ(copy.getArchiveId(), 42u);

  U_Location target(file("/ar/b.c"), 9, 9);
  target.setArchiveId(7);
  target = a;  // data, line and column only
  EXPECT_EQ(target.getArchiveId(), 7u);
  EXPECT_TRUE(target.isSameMemory(a));
  target = U_Location(a);
  EXPECT_EQ(target.getArchiveId(), 7u);

  U_Location moved(std::move(copy));
  EXPECT_EQ(moved.getArchiveId(), 42u);

  struct Case {
    char const* name;
    U_Location derived;
  };
  Case const derived[] = {
      {"addHashLine", a.addHashLine(file("/ar/a.y"), 3)},
      {"modifyHashLine", a.modifyHashLine(file("/ar/a.y"), 3)},
      {"instantiateLocation", a.instantiateLocation(a, U_BPtr<U_EntityDisplayName>())},
      {"addCalledFromLocation", a.addCalledFromLocation(a)},
  };
  for (Case const& c : derived) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.derived.getArchiveId(), 0u);
  }
  // A stored property is a copy and keeps the archive id of what was stored.
  EXPECT_EQ(derived[3].derived.getFnCallLocation().getArchiveId(), 42u);
  EXPECT_EQ(U_Location(a, file("/ar/h.h"), 1, 1).getInclLocation().getArchiveId(), 42u);

  U_Location::swap(target, moved);
  EXPECT_EQ(target.getArchiveId(), 42u);
  EXPECT_EQ(moved.getArchiveId(), 7u);
}

// Follows the include chain outward to the main file and returns that location with its own id,
// 11, not the 33 of the inner location or the 22 of the middle one.
TEST(LocationTest, MainSourceLocationKeepsItsOwnArchiveId) {
  U_Location const main(file("/ms/main.c"), 5, 0);
  main.setArchiveId(11);
  U_Location const mid(main, file("/ms/mid.h"), 8, 0);
  mid.setArchiveId(22);
  U_Location const inner(mid, file("/ms/inner.h"), 30, 2);
  inner.setArchiveId(33);
  U_Location const got = U_getMainSourceLocation(inner);
  EXPECT_TRUE(got.isSameMemory(main));
  EXPECT_EQ(got.getArchiveId(), 11u);
  EXPECT_EQ(U_getMainSourceLocation(main).getArchiveId(), 11u);
}

// The hash depends only on the absolute path, the line and the column. The given name ("given",
// "a.c", "./a.c"), the include site, the #line mapping and the archive id do not change it.
TEST(LocationTest, HashUsesAbsolutePathLineAndColumnOnly) {
  struct Case {
    char const* abs;
    int line;
    int column;
  };
  Case const cases[] = {
      {"/h/a.c", 1, 1}, {"/h/a.c", 0, 0}, {"/h/b.c", -1, 7}, {"/h/long/path/name.cc", 2147483647, -5}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.abs);
    U_Location const loc(U_Filename(c.abs, "given"), c.line, c.column);
    EXPECT_EQ(loc.getHash().get(), expectedHash(c.abs, c.line, c.column));
  }
  U_Location const plain(U_Filename("/h/a.c", "a.c"), 3, 4);
  U_Location const other(U_Filename("/h/a.c", "./a.c"), 3, 4);
  U_Location const context =
      U_Location(U_Location(file("/h/m.c"), 1, 0), U_Filename("/h/a.c", "a.c"), 3, 4).addHashLine(file("/h/a.y"), 77);
  other.setArchiveId(99);
  EXPECT_EQ(plain.getHash(), other.getHash());
  EXPECT_EQ(plain.getHash(), context.getHash());
  // Swapping line and column changes the hash, because they are mixed in at different steps.
  EXPECT_NE(plain.getHash(), U_Location(file("/h/a.c"), 4, 3).getHash());
}

// isSameMemory needs the same data object and the same line and column. isSameFilename compares
// absolute paths only, so two data objects with different given names still match.
TEST(LocationTest, SameMemoryAndSameFilename) {
  U_Location const a(U_Filename("/s/a.c", "a.c"), 1, 2);
  U_Location const sameData(a.getData(), 1, 2);
  U_Location const otherData(U_Filename("/s/a.c", "../s/a.c"), 1, 2);
  EXPECT_TRUE(a.isSameMemory(sameData));
  EXPECT_FALSE(a.isSameMemory(U_Location(a.getData(), 1, 3)));
  EXPECT_FALSE(a.isSameMemory(otherData));
  EXPECT_TRUE(a.isSameFilename(otherData));
  EXPECT_FALSE(a.isSameFilename(U_Location(file("/s/b.c"), 1, 2)));
}

TEST(LocationTest, CompareLocationOrdersByPathTextThenLineThenColumn) {
  struct Case {
    char const* fa;
    int la, ca;
    char const* fb;
    int lb, cb;
    int expected;
  };
  // The path text is compared first, then the line, then the column, each as a signed value.
  // "/a/x.c" sorts before "/a/x.cc" because it is a proper prefix.
  Case const cases[] = {
      {"/a/z.c", 9, 9, "/b/a.c", 1, 1, -1},  {"/b/a.c", 1, 1, "/a/z.c", 9, 9, 1},
      {"/a/x.c", 5, 0, "/a/x.cc", 1, 0, -1},  // a proper prefix is smaller
      {"/a/x.c", 5, 7, "/a/x.c", 5, 7, 0},   {"/a/x.c", 4, 9, "/a/x.c", 5, 0, -1},
      {"/a/x.c", 5, 2, "/a/x.c", 5, 1, 1},   {"/a/x.c", -3, 0, "/a/x.c", 2, 0, -1},  // signed lines
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.fa) + " vs " + c.fb);
    U_Location const a(file(c.fa), c.la, c.ca);
    U_Location const b(file(c.fb), c.lb, c.cb);
    EXPECT_EQ(U_compareLocation(a, b), c.expected);
    // The top-level order compares file identity rather than text, so it only agrees with the text
    // order when both paths are the same file.
    if (std::string(c.fa) == c.fb) {
      EXPECT_EQ(U_orderLocationByTopLevelOnly(a, b), c.expected);
    }
  }
}

// The top-level order compares the filename handles by address, so "/t/zzz.c" may sort before
// "/t/aaa.c". The expected sign is therefore taken from the handles themselves.
TEST(LocationTest, TopLevelOrderUsesFileIdentityAndIgnoresContext) {
  U_Filename const f1 = file("/t/zzz.c");
  U_Filename const f2 = file("/t/aaa.c");
  U_Location const a(f1, 100, 0);
  U_Location const b(f2, 1, 0);
  int const expected = std::less<void const*>()(f1.getHandle(), f2.getHandle()) ? -1 : 1;
  EXPECT_EQ(U_orderLocationByTopLevelOnly(a, b), expected);
  EXPECT_EQ(U_orderLocationByTopLevelOnly(b, a), -expected);
  EXPECT_EQ(M_IsLocationLess()(a, b), expected < 0);

  // Context and archive id do not take part.
  U_Location const withContext = U_Location(U_Location(f2, 3, 0), f1, 100, 0).addHashLine(f2, 1);
  withContext.setArchiveId(5);
  EXPECT_EQ(U_orderLocationByTopLevelOnly(a, withContext), 0);
  EXPECT_EQ(U_compareLocation(a, withContext), 0);

  // Usable as a map key: equal top-level positions are one key.
  std::map<U_Location, int, M_IsLocationLess> m;
  m[a] = 1;
  m[withContext] = 2;
  m[U_Location(f1, 100, 1)] = 3;
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m[a], 2);
}

// Ranges are compared by their first location, and by their last only when the first ones are
// equal. (1, 3) against (1, 4) is decided by 3 < 4.
TEST(LocationTest, RangeOrderComparesFirstThenLast) {
  U_Filename const f = file("/r/a.c");
  auto range = [&](int l1, int l2) { return std::make_pair(U_Location(f, l1, 0), U_Location(f, l2, 0)); };
  M_IsLocationRangeLess const less;
  EXPECT_TRUE(less(range(1, 9), range(2, 3)));
  EXPECT_FALSE(less(range(2, 3), range(1, 9)));
  EXPECT_TRUE(less(range(1, 3), range(1, 4)));
  EXPECT_FALSE(less(range(1, 4), range(1, 4)));
  // An unset end (the empty location) is ordered like any other location.
  EXPECT_NE(less(std::make_pair(U_Location(f, 1, 0), U_Location()), range(1, 4)),
            less(range(1, 4), std::make_pair(U_Location(f, 1, 0), U_Location())));
}

// Order within a translation unit: an included file sorts after its #include line and before the
// next line of the including file. Two included files sort by where they were included, not by
// their paths.
TEST(LocationTest, TranslationUnitOrderFollowsIncludes) {
  U_Filename const mainFile = file("/tu/main.c");
  U_Location const include5(mainFile, 5, 0);  // #include "a.h"
  U_Location const include9(mainFile, 9, 0);  // #include "b.h"
  U_Location const inA(include5, file("/tu/z/a.h"), 1, 0);
  U_Location const inA20(include5, file("/tu/z/a.h"), 20, 3);
  U_Location const inB(include9, file("/tu/b.h"), 1, 0);
  U_Location const nestedInA(U_Location(include5, file("/tu/z/a.h"), 2, 0), file("/tu/n.h"), 1, 0);
  struct Case {
    char const* name;
    U_Location a;
    U_Location b;
    bool aLess;
    bool bLess;
  };
  Case const cases[] = {
      {"include directive before included file", include5, inA, true, false},
      {"main line 4 before included file", U_Location(mainFile, 4, 0), inA20, true, false},
      {"main line 6 after file included at 5", U_Location(mainFile, 6, 0), inA, false, true},
      {"equal", inA, U_Location(include5, file("/tu/z/a.h"), 1, 0), false, false},
      {"two files by include line, not by name", inA20, inB, true, false},
      {"within one included file", inA, inA20, true, false},
      {"nested include before its including line's successor", nestedInA, inA20, true, false},
      {"line before a nested #include", U_Location(include5, file("/tu/z/a.h"), 1, 5), nestedInA, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(U_isLocationLessByTU(c.a, c.b), c.aLess);
    EXPECT_EQ(U_isLocationLessByTU(c.b, c.a), c.bLess);
  }
}

TEST(LocationTest, MillionEntryMacroHistoryIsDestroyedWithoutDeepRecursion) {
  U_Filename const f = file("/mh/big.c");
  U_Identifier const name = U_getIdentifier("EXPAND");
  U_Location loc;
  {
    U_MacroHistory mh;
    for (int i = 0; i < 1000000; ++i) mh.push_front(U_MacroHistoryNode(U_Location(f, i, 0), name, std::uint64_t(i)));
    // loc keeps the million cells alive after mh leaves scope. Releasing them must loop rather
    // than recurse once per cell.
    loc = U_Location(f, 1, 1, mh);
  }
  ASSERT_TRUE(loc.isFromMacro());
  EXPECT_EQ(loc.getMacroHistory().front().value, 999999u);
  // Node locations that carry histories sharing the same cells: releasing them nests only one level per node.
  U_MacroHistory shared = loc.getMacroHistory();
  for (int i = 0; i < 1000; ++i) {
    U_MacroHistoryNode node(U_Location(f, i, 0, shared), name);
    shared.push_front(node);
  }
  loc = U_Location();
  shared.clear();
  EXPECT_TRUE(shared.empty());
}

// Chains of any kind of nested location, as back-references in an error file can build them, are released without
// one level of recursion per link.
TEST(LocationTest, LongChainsOfNestedLocationsAreReleasedWithoutDeepRecursion) {
  U_Filename const f = file("/chain/x.c");
  U_Identifier const name = U_getIdentifier("NEST");
  U_BPtr<U_EntityDisplayName> const args = U_getObjectDisplayName(U_String("T"));
  struct Case {
    char const* name;
    U_Location (*extend)(U_Location const& prev, int i, U_Filename const& f, U_Identifier const& name,
                         U_BPtr<U_EntityDisplayName> const& args);
  };
  Case const cases[] = {
      {"include", [](U_Location const& prev, int i, U_Filename const& f, U_Identifier const&,
                     U_BPtr<U_EntityDisplayName> const&) { return U_Location(prev, f, i, 0); }},
      {"instantiation",
       [](U_Location const& prev, int i, U_Filename const& f, U_Identifier const&,
          U_BPtr<U_EntityDisplayName> const& args) { return U_Location(f, i, 0).instantiateLocation(prev, args); }},
      {"called from",
       [](U_Location const& prev, int i, U_Filename const& f, U_Identifier const&, U_BPtr<U_EntityDisplayName> const&) {
         return U_Location(f, i, 0).addCalledFromLocation(prev);
       }},
      {"macro expansion",
       [](U_Location const& prev, int i, U_Filename const& f, U_Identifier const& name,
          U_BPtr<U_EntityDisplayName> const&) {
         U_MacroHistory mh;
         mh.push_front(U_MacroHistoryNode(prev, name));
         return U_Location(f, i, 0, mh);
       }},
  };
  // The length is large enough that one level of recursion per link would overflow a normal stack.
  int const kLength = 300000;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    U_Location chain(f, 0, 0);
    U_Location middle;  // shares the inner half of the chain
    for (int i = 1; i <= kLength; ++i) {
      chain = c.extend(chain, i, f, name, args);
      // middle holds the link at 150000, so releasing chain frees only the outer 150000 links and
      // stops at the shared one.
      if (i == kLength / 2) middle = chain;
    }
    EXPECT_EQ(chain.getLine(), kLength);
    if (chain.isFromInstantiation()) {
      EXPECT_EQ(chain.getInstDepth(), kLength);
    }
    if (chain.hasInclLocation()) {
      EXPECT_EQ(U_getMainSourceLocation(chain).getLine(), 0);
    }
    chain = U_Location();  // the assignment releases the outer half of the chain
    EXPECT_FALSE(chain.hasData());
    // The inner half is still intact after the outer half was freed.
    EXPECT_EQ(middle.getLine(), kLength / 2);
    if (middle.hasInclLocation()) {
      EXPECT_EQ(U_getMainSourceLocation(middle).getLine(), 0);
    }
  }
}

// Iteration and toVector return the nodes in the order they were given (A before B), along with
// each node's value and location.
TEST(LocationTest, MacroHistoryKeepsFileOrderAndValues) {
  std::vector<U_MacroHistoryNode> nodes{U_MacroHistoryNode(U_Location(file("/o/a.h"), 1, 0), U_getIdentifier("A")),
                                        U_MacroHistoryNode(U_Location(file("/o/b.h"), 2, 0), U_getIdentifier("B"), 5)};
  U_Location const loc(file("/o/x.c"), 3, 0, history(nodes));
  std::vector<std::string> names;
  for (U_MacroHistoryNode const& n : loc.getMacroHistory()) names.push_back(n.macro.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  std::vector<U_MacroHistoryNode> back = loc.getMacroHistory().toVector();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].value, 5u);
  EXPECT_EQ(back[1].location.getLine(), 2);
}

}  // namespace
