#include "reader/R_Write.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "message/M_ErrorFileException.h"
#include "reader/ReaderTestSupport.h"
#include "reader/R_Read.h"
#include "reader/R_ReaderData.h"

using velktest::ByteBuilder;
using velktest::expectSameLocation;

namespace {

// A writer over a string buffer, and the bytes written so far.
struct StringWriter {
  std::stringbuf* buffer = new std::stringbuf;
  R_Writer writer{buffer};
  std::string bytes() {
    writer.flush();
    return buffer->str();
  }
};

// A stream buffer that takes `capacity` bytes and then refuses every further byte.
class FullBuf : public std::streambuf {
 public:
  explicit FullBuf(long capacity) : m_capacity(capacity) {}

 protected:
  int_type overflow(int_type c) override {
    if (m_capacity <= 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    --m_capacity;
    return c;
  }

 private:
  long m_capacity;
};

U_Filename file(char const* abs, char const* given) { return U_Filename(abs, given); }

// A location with all five context properties, the instantiation two levels deep and a call chain of two.
U_Location richLocation() {
  U_Filename mainC = file("/w/main.c", "main.c");
  U_Filename header = file("/w/inc/h.h", "inc/h.h");
  U_Location incl(mainC, 3, 1);
  U_MacroHistory history;
  history.push_front(U_MacroHistoryNode(U_Location(header, 9, 4), U_getIdentifier("INNER")));
  history.push_front(U_MacroHistoryNode(U_Location(mainC, 40, 2), U_getIdentifier("OUTER")));
  U_Location loc(incl, header, 12, 7, history);
  loc = loc.addHashLine(file("/w/gen.y", "gen.y"), 300);
  U_Location inst1 = U_Location(mainC, 50, 1).instantiateLocation(U_Location(mainC, 60, 1),
                                                                   U_getObjectDisplayName("A<int>"));
  loc = loc.instantiateLocation(inst1, U_getObjectDisplayName("B<A<int>>"));
  loc = loc.addCalledFromLocation(U_Location(mainC, 70, 5));
  loc = loc.addCalledFromLocation(U_Location(mainC, 80, 6));
  return loc;
}

// Writes the locations, reads them back and checks that each reads back as written.
template <std::size_t N>
std::vector<U_Location> roundTrip(U_Location const (&locs)[N]) {
  StringWriter w;
  for (U_Location const& l : locs) R_writeLocation(w.writer, l);
  R_Reader reader(new std::stringbuf(w.bytes()));
  std::vector<U_Location> back;
  for (U_Location const& l : locs) {
    back.push_back(R_readLocation(reader));
    expectSameLocation(back.back(), l);
  }
  return back;
}

}  // namespace

TEST(R_Write, NumbersAndStringsMatchTheReaderEncoding) {
  StringWriter w;
  R_writeInt(w.writer, 0x9600);
  R_writeInt(w.writer, -1);
  R_writeByte(w.writer, 0xab);
  R_writeBool(w.writer, true);
  R_writeBool(w.writer, false);
  R_writeString(w.writer, "abcde");
  R_writeString(w.writer, "");
  std::string expected = std::string("\x00\x96\x00\x00\xff\xff\xff\xff\xab\x01\x00", 11) +
                         std::string("\x05\x00\x00\x00" "abcde", 9) + std::string(4, '\0');
  EXPECT_EQ(w.bytes(), expected);
}

TEST(R_Write, IdentifiersAndFilenamesAreNumberedInFirstWriteOrder) {
  StringWriter w;
  R_writeIdentifier(w.writer, U_getIdentifier("alpha"));
  R_writeIdentifier(w.writer, U_getIdentifier("beta"));
  R_writeIdentifier(w.writer, U_getIdentifier("alpha"));
  R_writeFilename(w.writer, file("/a.c", "a.c"));
  R_writeFilename(w.writer, file("/a.c", "./a.c"));  // same file, other given path: kept apart
  R_writeFilename(w.writer, file("/a.c", "a.c"));
  ByteBuilder expected;
  expected.i32(0).str("alpha").i32(1).str("beta").i32(0);
  expected.i32(0).str("/a.c").str("a.c").i32(1).str("/a.c").str("./a.c").i32(0);
  EXPECT_EQ(w.bytes(), expected.bytes());

  // A session start on both sides restarts the numbering.
  w.writer.resetData();
  R_writeIdentifier(w.writer, U_getIdentifier("beta"));
  EXPECT_EQ(w.bytes().substr(expected.size()), ByteBuilder().i32(0).str("beta").bytes());
}

TEST(R_Write, PlainLocationBytes) {
  StringWriter w;
  U_Location loc(file("/p.c", "p.c"), 10, 5);
  R_writeLocation(w.writer, loc);
  R_writeLocation(w.writer, loc);
  ByteBuilder expected;
  expected.i32(1).i32(0).str("/p.c").str("p.c").i32(10).i32(5).byte(0).i32(1);
  EXPECT_EQ(w.bytes(), expected.bytes());
}

TEST(R_Write, LocationsRoundTripWithEveryProperty) {
  StringWriter w;
  U_Location rich = richLocation();
  U_Location plain(file("/w/main.c", "main.c"), 1, 1);
  R_writeLocation(w.writer, plain);
  R_writeLocation(w.writer, rich);
  R_writeLocation(w.writer, U_Location());  // the empty location, now that a location exists
  R_writeLocation(w.writer, rich);
  R_writeLocation(w.writer, rich.getInstLocation());

  R_Reader reader(new std::stringbuf(w.bytes()));
  expectSameLocation(R_readLocation(reader), plain);
  U_Location back = R_readLocation(reader);
  expectSameLocation(back, rich);
  EXPECT_EQ(back.getInstDepth(), 2);
  EXPECT_EQ(back.getFnCallLocation().getFnCallLocation().getLine(), 80);
  EXPECT_FALSE(R_readLocation(reader).hasData());
  EXPECT_TRUE(R_readLocation(reader).isSameMemory(back)) << "a repeated location is a back-reference";
  expectSameLocation(R_readLocation(reader), rich.getInstLocation());
  EXPECT_TRUE(reader.eof());
}

// Locations without context in one file (same absolute and given path) share one data object when read; a location
// with context, or in a file named differently, gets its own. Each still reads back with its own position.
TEST(R_Write, PlainLocationsOfOneFileShareTheirData) {
  U_Location const locs[] = {U_Location(file("/w/a.c", "a.c"), 1, 2), U_Location(file("/w/a.c", "a.c"), 3, 4),
                             U_Location(file("/w/a.c", "./a.c"), 5, 6), richLocation(),
                             U_Location(file("/w/a.c", "a.c"), 7, 8)};
  std::vector<U_Location> const back = roundTrip(locs);
  EXPECT_EQ(back[0].getData().getHandle(), back[1].getData().getHandle());
  EXPECT_NE(back[1].getData().getHandle(), back[2].getData().getHandle());
  EXPECT_EQ(back[2].getFilename().getGivenPath().str(), "./a.c");
  EXPECT_NE(back[3].getData().getHandle(), back[2].getData().getHandle());
  EXPECT_EQ(back[4].getFilename().getGivenPath().str(), "a.c");
  EXPECT_EQ(back[4].getLine(), 7);
}

// Locations whose only context is an include location share one data object per file and include location; other
// include locations, other files and further context get their own. Each reads back exactly.
TEST(R_Write, IncludedLocationsOfOneHeaderShareTheirData) {
  U_Filename const mainC = file("/w/main.c", "main.c"), header = file("/w/h.h", "h.h"), other = file("/w/o.h", "o.h");
  U_Location const viaLine3(mainC, 3, 1), viaLine4(mainC, 4, 1);
  U_MacroHistory history;
  history.push_front(U_MacroHistoryNode(U_Location(header, 2, 2), U_getIdentifier("M")));
  U_Location const locs[] = {U_Location(viaLine3, header, 10, 1), U_Location(viaLine3, header, 20, 5),
                             U_Location(viaLine4, header, 30, 1), U_Location(viaLine3, other, 40, 1),
                             U_Location(viaLine3, header, 50, 2, history), U_Location(viaLine3, header, 60, 3)};
  std::vector<U_Location> const back = roundTrip(locs);
  EXPECT_EQ(back[0].getData().getHandle(), back[1].getData().getHandle());
  EXPECT_EQ(back[0].getData().getHandle(), back[5].getData().getHandle());
  EXPECT_NE(back[0].getData().getHandle(), back[2].getData().getHandle());
  EXPECT_NE(back[0].getData().getHandle(), back[3].getData().getHandle());
  EXPECT_NE(back[0].getData().getHandle(), back[4].getData().getHandle());
  EXPECT_EQ(back[4].getMacroHistory().size(), 1u);
}

// Two locations written separately are two locations when read back, as they were when written, even at one
// position and with a shared data object underneath; a back-reference is the same location. Sharing is kept for
// the other positions.
TEST(R_Write, SeparatelyWrittenLocationsAtOnePositionStayDistinct) {
  U_Filename const mainC = file("/w/main.c", "main.c"), header = file("/w/h.h", "h.h");
  U_Location const viaLine3(mainC, 3, 1);
  struct Case {
    char const* what;
    std::function<U_Location(int line, int column)> make;
  };
  Case const cases[] = {
      {"no context", [&](int l, int c) { return U_Location(header, l, c); }},
      {"include location only", [&](int l, int c) { return U_Location(viaLine3, header, l, c); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    U_Location const first = c.make(5, 3), second = c.make(5, 3), other = c.make(6, 1);
    ASSERT_FALSE(first.isSameMemory(second));
    U_Location const locs[] = {first, second, other, first, second};
    std::vector<U_Location> const back = roundTrip(locs);
    EXPECT_FALSE(back[0].isSameMemory(back[1]));
    EXPECT_TRUE(back[3].isSameMemory(back[0])) << "a back-reference";
    EXPECT_TRUE(back[4].isSameMemory(back[1])) << "a back-reference";
    EXPECT_FALSE(back[4].isSameMemory(back[0]));
    EXPECT_EQ(back[0].getData().getHandle(), back[2].getData().getHandle()) << "other positions still share";

    // Written again, they stay two locations.
    StringWriter w;
    for (U_Location const& l : back) R_writeLocation(w.writer, l);
    R_Reader reader(new std::stringbuf(w.bytes()));
    U_Location const again0 = R_readLocation(reader), again1 = R_readLocation(reader);
    EXPECT_FALSE(again0.isSameMemory(again1));
    expectSameLocation(again1, second);
  }
}

TEST(R_Write, DeepChainsWrittenByTheWriterReadBack) {
  // An instantiation chain of 900 levels: every level is new when it is written, so the reader meets indices far
  // beyond its still empty table while the enclosing locations are pending; the writer's numbering keeps them
  // within what the reader accepts.
  U_Filename f = file("/deep.cpp", "deep.cpp");
  U_Location chain(f, 1, 1);
  for (int level = 2; level <= 900; ++level) {
    chain = U_Location(f, level, 1).instantiateLocation(chain, U_getObjectDisplayName("T"));
  }
  StringWriter w;
  R_writeLocation(w.writer, chain);
  R_Reader reader(new std::stringbuf(w.bytes()));
  U_Location back = R_readLocation(reader);
  EXPECT_EQ(back.getInstDepth(), 899);
  expectSameLocation(back, chain);
  EXPECT_TRUE(reader.eof());
}

TEST(R_Write, EmptyLocationNeedsAnEarlierLocation) {
  StringWriter w;
  EXPECT_THROW(R_writeLocation(w.writer, U_Location()), std::invalid_argument);
  EXPECT_EQ(w.bytes(), "");
}

TEST(R_Write, FailuresAreReported) {
  {
    R_Writer writer(new FullBuf(2));
    EXPECT_THROW(R_writeInt(writer, 1), M_BadIntWriteException);
  }
  {
    R_Writer writer(new FullBuf(0));
    EXPECT_THROW(R_writeByte(writer, 1), M_BadIntWriteException);
  }
  {
    R_Writer writer(new FullBuf(6));
    EXPECT_THROW(R_writeString(writer, "abcdef"), M_BadTextWriteException);
  }
  {
    R_Writer writer(new FullBuf(1000));
    R_writeInt(writer, 7);
    EXPECT_TRUE(writer.close());
    EXPECT_THROW(R_writeInt(writer, 7), M_BadIntWriteException) << "writing after close";
  }
}
