#include "reader/R_Read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "reader/R_MemoryBuffer.h"
#include "reader/R_ReaderData.h"
#include "reader/ReaderTestSupport.h"
#include "reader/R_ReadingException.h"
#include "support/TestSupport.h"

using velktest::ByteBuilder;

namespace {

std::unique_ptr<R_Reader> readerOver(std::string const& bytes) {
  return std::unique_ptr<R_Reader>(new R_Reader(new std::stringbuf(bytes)));
}

std::unique_ptr<R_Reader> readerOver(ByteBuilder const& b) { return readerOver(b.bytes()); }

struct UpperConverter : R_BasicReader::Converter {
  U_String convert(std::string const& bytes) override {
    U_String out = bytes;
    for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
  }
};

// A new file name: index, absolute path, given path.
ByteBuilder& newFile(ByteBuilder& b, int index, std::string const& abs, std::string const& given) {
  return b.i32(index).str(abs).str(given);
}

}  // namespace

TEST(R_Read, Numbers) {
  struct Case {
    std::string bytes;
    int asInt;
    unsigned char asByte;
    bool asBool;
  } cases[] = {
      {std::string("\x00\x00\x00\x00", 4), 0, 0, false},
      {std::string("\x01\x00\x00\x00", 4), 1, 1, true},
      {std::string("\xff\xff\xff\xff", 4), -1, 255, true},
      {std::string("\x00\x96\x00\x00", 4), 0x9600, 0, false},
      {std::string("\x00\x00\x00\x80", 4), INT32_MIN, 0, false},
      {std::string("\xff\xff\xff\x7f", 4), INT32_MAX, 255, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.asInt);
    EXPECT_EQ(R_readInt(*readerOver(c.bytes)), c.asInt);
    EXPECT_EQ(R_readByte(*readerOver(c.bytes)), c.asByte);
    EXPECT_EQ(R_readBool(*readerOver(c.bytes)), c.asBool);
  }
  EXPECT_THROW(R_readInt(*readerOver("abc")), R_ReadingReadException);
  EXPECT_THROW(R_readByte(*readerOver("")), R_ReadingReadException);
}

TEST(R_Read, Strings) {
  std::string longText(200, 'q');
  longText[100] = '\0';
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {std::string("\x05\x00\x00\x00" "abcde", 9), "abcde"},
      {ByteBuilder().str("").bytes(), ""},
      {ByteBuilder().str(std::string(64, 'x')).bytes(), std::string(64, 'x')},
      {ByteBuilder().str(longText).bytes(), longText},
      {ByteBuilder().str(std::string("a\0b", 3)).bytes(), std::string("a\0b", 3)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text.size());
    auto reader = readerOver(c.bytes);
    EXPECT_EQ(R_readString(*reader), c.text);
    EXPECT_TRUE(reader->eof());
  }

  auto converted = readerOver(ByteBuilder().str("abc").str(std::string(70, 'z')));
  converted->setConverter(new UpperConverter);
  EXPECT_EQ(R_readString(*converted), "ABC");
  EXPECT_EQ(R_readString(*converted), std::string(70, 'Z'));
}

TEST(R_Read, LargeStringFromAStreamIsReadIntoOneBlockOfItsSize) {
  // Over a stream that knows its length, a text of several read pieces is not grown piece by piece (which would
  // copy it again at every growth and leave up to twice its size allocated).
  std::string const text(5u << 20, 'w');
  auto reader = readerOver(ByteBuilder().str(text));
  U_String const read = R_readString(*reader);
  EXPECT_EQ(read, text);
  EXPECT_LT(read.capacity(), text.size() + text.size() / 64);
}

TEST(R_Read, StringLengthsAreNotTrusted) {
  // Negative: refused as impossible.
  EXPECT_THROW(R_readString(*readerOver(ByteBuilder().i32(-1).raw("abc"))), R_ReadingException);
  // More than the input holds: refused before any buffer is made for it.
  EXPECT_THROW(R_readString(*readerOver(ByteBuilder().i32(0x7fffffff).raw("abc"))), R_ReadingReadException);
  EXPECT_THROW(R_readString(*readerOver(ByteBuilder().i32(66).raw(std::string(65, 'a')))), R_ReadingReadException);
  EXPECT_THROW(R_readString(*readerOver(ByteBuilder().i32(5).raw("abcd"))), R_ReadingReadException);
}

// Through a file stream the get area holds only part of a large input, so whether a length or count still fits is
// answered from the bytes left in the file: a run or list ending exactly at the last byte is read, one a byte short
// is refused.
TEST(R_Read, RunsAndCountsThroughAFileStreamUpToTheLastByte) {
  constexpr int kBig = 1 << 17;  // far more than a file stream buffers at once
  auto readRun = [](R_Reader& reader) { EXPECT_EQ(R_readString(reader).size(), static_cast<size_t>(kBig)); };
  auto checkCount = [](R_Reader& reader) { R_checkCount(reader, R_readInt(reader), 4); };
  struct Case {
    char const* name;
    std::string bytes;
    std::function<void(R_Reader&)> read;
    bool fits;
  } const cases[] = {
      {"run ending at the last byte", ByteBuilder().str(std::string(kBig, 'r')).bytes(), readRun, true},
      {"run one byte short", ByteBuilder().i32(kBig).raw(std::string(kBig - 1, 'r')).bytes(), readRun, false},
      {"count ending at the last byte", ByteBuilder().i32(kBig / 4).raw(std::string(kBig, 'c')).bytes(), checkCount,
       true},
      {"count one byte short", ByteBuilder().i32(kBig / 4).raw(std::string(kBig - 1, 'c')).bytes(), checkCount,
       false},
  };
  velktest::TempDir dir;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<std::filebuf> file(new std::filebuf);
    ASSERT_NE(file->open(dir.write("input.bin", c.bytes), std::ios_base::in | std::ios_base::binary), nullptr);
    R_Reader reader(file.release());
    if (c.fits) {
      EXPECT_NO_THROW(c.read(reader));
    } else {
      EXPECT_THROW(c.read(reader), R_ReadingReadException);
    }
  }
}

// Over an input held in memory a String is taken in place when it is all there; anything else is left for
// R_readString, which then reads or refuses it exactly as over a stream.
TEST(R_Read, StringsInPlace) {
  enum Outcome { kText, kImpossible, kShort };
  struct Case {
    char const* name;
    std::string bytes;
    bool inPlace;
    Outcome outcome;
    std::string text;
  } const cases[] = {
      {"short text", ByteBuilder().str("abcde").bytes(), true, kText, "abcde"},
      {"embedded NUL", ByteBuilder().str(std::string("a\0b", 3)).bytes(), true, kText, std::string("a\0b", 3)},
      {"empty text", ByteBuilder().str("").bytes(), true, kText, ""},
      {"long text", ByteBuilder().str(std::string(300, 'q')).bytes(), true, kText, std::string(300, 'q')},
      {"negative length", ByteBuilder().i32(-1).raw("abc").bytes(), false, kImpossible, ""},
      {"huge length", ByteBuilder().i32(0x7fffffff).raw("abc").bytes(), false, kShort, ""},
      {"one byte short", ByteBuilder().i32(5).raw("abcd").bytes(), false, kShort, ""},
      {"length cut off", std::string("\x05\x00", 2), false, kShort, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<char[]> data(new char[c.bytes.size() + 1]);
    std::memcpy(data.get(), c.bytes.data(), c.bytes.size());
    R_Reader reader(new R_MemoryBuffer(std::move(data), c.bytes.size()));
    char const* bytes = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(R_readStringInPlace(reader, &bytes, &length), c.inPlace);
    if (c.inPlace) {
      EXPECT_EQ(std::string(bytes, length), c.text);
    } else if (c.outcome == kImpossible) {
      try {
        R_readString(reader);
        ADD_FAILURE() << "no exception";
      } catch (R_ReadingReadException const&) {
        ADD_FAILURE() << "refused as short, not as impossible";
      } catch (R_ReadingException const&) {
      }
    } else {
      EXPECT_THROW(R_readString(reader), R_ReadingReadException);
    }
    if (c.outcome == kText) {
      EXPECT_TRUE(reader.eof());
    }
  }

  // Never with a converter, and never over a stream buffer: both leave the String to R_readString.
  std::string const bytes = ByteBuilder().str("abc").bytes();
  std::unique_ptr<char[]> data(new char[bytes.size()]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  R_Reader converted(new R_MemoryBuffer(std::move(data), bytes.size()));
  converted.setConverter(new UpperConverter);
  char const* text = nullptr;
  unsigned long length = 0;
  EXPECT_FALSE(R_readStringInPlace(converted, &text, &length));
  EXPECT_EQ(R_readString(converted), "ABC");
  auto stream = readerOver(bytes);
  EXPECT_FALSE(R_readStringInPlace(*stream, &text, &length));
  EXPECT_EQ(R_readString(*stream), "abc");
}

TEST(R_Read, IdentifierBackReferences) {
  ByteBuilder b;
  b.i32(7).str("alpha");  // first identifier of the session, whatever index it carries, is number 0
  b.i32(0);               // refers to alpha
  b.i32(7).str("beta");   // 7 is not known yet: a new identifier, number 1
  b.i32(1);               // beta
  b.i32(-3).str("");      // a negative index is simply not known: new, empty identifier
  b.i32(3).str(std::string("ga\0mma", 6));
  auto reader = readerOver(b);
  reader->setConverter(new UpperConverter);  // identifiers are never converted
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier("alpha"));
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier("alpha"));
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier("beta"));
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier("beta"));
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier(""));
  EXPECT_EQ(R_readIdentifier(*reader), U_getIdentifier("ga")) << "interned up to an embedded NUL";
  EXPECT_EQ(R_getReaderUtilData(*reader).identifiers.size(), 4);

  EXPECT_THROW(R_readIdentifier(*readerOver(ByteBuilder().i32(0).i32(-5))), R_ReadingException);
  EXPECT_THROW(R_readIdentifier(*readerOver(ByteBuilder().i32(0).i32(1000).raw("x"))), R_ReadingReadException);
}

TEST(R_Read, FilenameBackReferences) {
  ByteBuilder b;
  newFile(b, 4, "/src/a.c", "a.c");
  b.i32(0);
  newFile(b, 1, "/src/b.h", "inc/b.h");
  auto reader = readerOver(b);
  U_Filename a = R_readFilename(*reader);
  EXPECT_EQ(a.getAbsPath().str(), "/src/a.c");
  EXPECT_EQ(a.getGivenPath().str(), "a.c");
  EXPECT_TRUE(R_readFilename(*reader) == a);
  U_Filename bh = R_readFilename(*reader);
  EXPECT_EQ(bh.getAbsPath().str(), "/src/b.h");
  EXPECT_EQ(bh.getGivenPath().str(), "inc/b.h");

  ByteBuilder c;
  auto converted = readerOver(newFile(c, 0, "/x", "y"));
  converted->setConverter(new UpperConverter);
  U_Filename upper = R_readFilename(*converted);
  EXPECT_EQ(upper.getAbsPath().str(), "/X");
  EXPECT_EQ(upper.getGivenPath().str(), "Y");
}

namespace {

// A plain new location: index, file-name back-reference 0, line, column, flags.
ByteBuilder& plainLocation(ByteBuilder& b, int index, int line, int column, unsigned flags = 0) {
  return b.i32(index).i32(0).i32(line).i32(column).byte(flags);
}

int macroNodes(U_Location const& location) {
  int n = 0;
  for (auto it = location.getMacroHistory().begin(); it != location.getMacroHistory().end(); ++it) ++n;
  return n;
}

}  // namespace

TEST(R_Read, PlainLocationReadsFileLineColumnFlags) {
  ByteBuilder b;
  b.i32(0);
  newFile(b, 0, "/s/main.c", "main.c");
  b.i32(10).i32(5).byte(0xe0);  // flags 0x20, 0x40, 0x80 carry no data
  b.i32(0);
  auto reader = readerOver(b);
  U_Location first = R_readLocation(*reader);
  EXPECT_EQ(first.getFilename().getAbsPath().str(), "/s/main.c");
  EXPECT_EQ(first.getLine(), 10);
  EXPECT_EQ(first.getColumn(), 5);
  EXPECT_FALSE(first.hasInclLocation());
  EXPECT_FALSE(first.isFromMacro());
  EXPECT_FALSE(first.isFromHashLine());
  EXPECT_FALSE(first.isFromInstantiation());
  EXPECT_FALSE(first.isFromFnCall());
  U_Location again = R_readLocation(*reader);
  EXPECT_TRUE(again.isSameMemory(first));
  EXPECT_TRUE(reader->eof());
}

TEST(R_Read, LocationWithAllFiveProperties) {
  ByteBuilder b;
  b.i32(0);
  newFile(b, 0, "/s/main.c", "main.c");
  b.i32(20).i32(3).byte(0x1f);
  plainLocation(b, 1, 5, 1);                    // 0x01 include location
  plainLocation(b, 2, 7, 2).i32(0).str("MAC");  // 0x04 first macro entry ...
  b.byte(1);                                    // ... another follows
  b.i32(1).i32(9).str("INNER").byte(0);         // back-reference to slot 1, a new identifier, last entry
  newFile(b, 1, "/s/gen.y", "gen.y");           // 0x08 #line file ...
  b.i32(100);                                   // ... and line
  plainLocation(b, 3, 50, 1).str("tmpl<int>");  // 0x02 instantiated from
  plainLocation(b, 4, 60, 9);                   // 0x10 called from
  auto reader = readerOver(b);
  U_Location loc = R_readLocation(*reader);
  EXPECT_TRUE(reader->eof());

  EXPECT_EQ(loc.getLine(), 20);
  EXPECT_EQ(loc.getColumn(), 3);
  ASSERT_TRUE(loc.hasInclLocation());
  EXPECT_EQ(loc.getInclLocation().getLine(), 5);
  ASSERT_TRUE(loc.isFromMacro());
  ASSERT_EQ(macroNodes(loc), 2);
  auto node = loc.getMacroHistory().begin();
  EXPECT_EQ(node->location.getLine(), 7);
  EXPECT_EQ(node->macro, U_getIdentifier("MAC"));
  ++node;
  EXPECT_EQ(node->location.getLine(), 5);
  EXPECT_EQ(node->macro, U_getIdentifier("INNER"));
  EXPECT_EQ(node->value, 0u);
  ASSERT_TRUE(loc.isFromHashLine());
  EXPECT_EQ(loc.getHashLineFilename().getAbsPath().str(), "/s/gen.y");
  EXPECT_EQ(loc.getHashLineLine(), 100);
  ASSERT_TRUE(loc.isFromInstantiation());
  EXPECT_EQ(loc.getInstLocation().getLine(), 50);
  EXPECT_EQ(loc.getInstArgs()->getName(), "tmpl<int>");
  EXPECT_EQ(loc.getInstDepth(), 1);
  ASSERT_TRUE(loc.isFromFnCall());
  EXPECT_EQ(loc.getFnCallLocation().getLine(), 60);

  R_ReaderLocData const& slots = R_getReaderUtilData(*reader).locations;
  EXPECT_EQ(slots.size(), 5);
  EXPECT_TRUE(slots.getObject(0).isSameMemory(loc));
}

TEST(R_Read, SingleMacroEntry) {
  ByteBuilder b;
  b.i32(0);
  newFile(b, 0, "/m.c", "m.c");
  b.i32(1).i32(1).byte(0x04);
  plainLocation(b, 1, 2, 2).i32(0).str("ONLY").byte(0);
  U_Location loc = R_readLocation(*readerOver(b));
  EXPECT_EQ(macroNodes(loc), 1);
}

TEST(R_Read, LocationSlotsMadeByGrowthAreEmpty) {
  ByteBuilder b;
  b.i32(3);
  newFile(b, 0, "/g.c", "g.c");
  b.i32(4).i32(4).byte(0);
  b.i32(1);
  auto reader = readerOver(b);
  U_Location defined = R_readLocation(*reader);
  EXPECT_EQ(R_getReaderUtilData(*reader).locations.size(), 4);
  U_Location hole = R_readLocation(*reader);
  EXPECT_FALSE(hole.getData().isSet());
  EXPECT_EQ(hole.getLine(), 0);
  EXPECT_TRUE(defined.getData().isSet());

  reader->resetData();
  EXPECT_EQ(R_getReaderUtilData(*reader).locations.size(), 0);
  EXPECT_EQ(R_getReaderUtilData(*reader).filenames.size(), 0);
}

TEST(R_Read, ImpossibleLocationsAreRefused) {
  // A negative index can never name a slot.
  EXPECT_THROW(R_readLocation(*readerOver(ByteBuilder().i32(-1).i32(0).str("/a").str("a").i32(1).i32(1).byte(0))),
               R_ReadingException);
  // An index this far beyond an empty table could never be filled by the few bytes that follow.
  EXPECT_THROW(
      R_readLocation(*readerOver(ByteBuilder().i32(100000000).i32(0).str("/a").str("a").i32(1).i32(1).byte(0))),
      R_ReadingException);
  // Input ending inside the body.
  EXPECT_THROW(R_readLocation(*readerOver(ByteBuilder().i32(0).i32(0).str("/a").str("a").i32(1))),
               R_ReadingReadException);
}

// A location index beyond the table is accepted only as far as the rest of the input could define locations for
// the slots in between (each new location takes well over a dozen bytes), with a little slack.
TEST(R_Read, LocationIndicesAreBoundedByTheBytesLeft) {
  struct Case {
    char const* name;
    int index;
    int bytesAfter;  // unread input after the location
    bool accepted;
  } const cases[] = {
      {"within the slack of an empty table", 60, 0, true},
      {"slots the rest of the input could define", 120, 1700, true},
      {"fewer slots than bytes left, more than locations could fill", 400, 1700, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuilder b;
    b.i32(c.index);
    newFile(b, 0, "/a.c", "a.c");
    b.i32(3).i32(1).byte(0).raw(std::string(static_cast<size_t>(c.bytesAfter), '\0'));
    auto reader = readerOver(b);
    if (c.accepted) {
      EXPECT_EQ(R_readLocation(*reader).getLine(), 3);
      EXPECT_EQ(R_getReaderUtilData(*reader).locations.size(), c.index + 1);
    } else {
      EXPECT_THROW(R_readLocation(*reader), R_ReadingException);
      EXPECT_EQ(R_getReaderUtilData(*reader).locations.size(), 0) << "nothing is allocated for a refused index";
    }
  }
}

TEST(R_Read, NestingIsBounded) {
  // depth nested include locations: each new location's body opens with the next one.
  auto nested = [](int depth) {
    ByteBuilder b;
    for (int i = 0; i < depth; ++i) {
      b.i32(i);
      if (i == 0) {
        newFile(b, 0, "/deep.c", "deep.c");
      } else {
        b.i32(0);
      }
      b.i32(i + 1).i32(1).byte(i + 1 < depth ? 0x01 : 0x00);
    }
    return b;
  };
  auto ok = readerOver(nested(R_maxNestingDepth));
  U_Location loc = R_readLocation(*ok);
  EXPECT_EQ(loc.getLine(), 1);
  EXPECT_EQ(R_getReaderUtilData(*ok).nestingDepth, 0);
  EXPECT_THROW(R_readLocation(*readerOver(nested(R_maxNestingDepth + 1))), R_ReadingException);
}
