#include "reader/R_BasicReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "reader/R_ReadingException.h"

namespace {

R_BasicReader* readerOver(std::string const& bytes) { return new R_BasicReader(new std::stringbuf(bytes)); }

// A converter that counts how many of its kind are alive.
struct CountingConverter : R_BasicReader::Converter {
  static int alive;
  CountingConverter() { ++alive; }
  ~CountingConverter() override { --alive; }
  U_String convert(std::string const& bytes) override { return bytes; }
};
int CountingConverter::alive = 0;

// A stream buffer that cannot seek, so the amount of input left is unknown.
class PipeBuf : public std::stringbuf {
 public:
  explicit PipeBuf(std::string const& bytes) : std::stringbuf(bytes) {}

 protected:
  std::streampos seekoff(std::streamoff, std::ios_base::seekdir, std::ios_base::openmode) override { return -1; }
  std::streampos seekpos(std::streampos, std::ios_base::openmode) override { return -1; }
  std::streamsize showmanyc() override { return 0; }
};

}  // namespace

TEST(R_BasicReader, EofLooksAheadWithoutConsuming) {
  std::unique_ptr<R_BasicReader> empty(readerOver(""));
  EXPECT_TRUE(empty->eof());

  std::unique_ptr<R_BasicReader> one(readerOver("x"));
  EXPECT_FALSE(one->eof());
  char c = 0;
  one->read(&c, 1);
  EXPECT_EQ(c, 'x');
  EXPECT_TRUE(one->eof());
}

TEST(R_BasicReader, ShortReadThrowsAndStaysFailed) {
  std::unique_ptr<R_BasicReader> reader(readerOver("abc"));
  char buffer[4];
  EXPECT_THROW(reader->read(buffer, 4), R_ReadingReadException);
  EXPECT_THROW(reader->read(buffer, 1), R_ReadingReadException);
  EXPECT_NO_THROW(reader->read(buffer, 0));
  EXPECT_TRUE(reader->eof());
}

TEST(R_BasicReader, ReadingZeroBytesAtEndSucceeds) {
  std::unique_ptr<R_BasicReader> reader(readerOver("ab"));
  char buffer[2];
  reader->read(buffer, 2);
  EXPECT_TRUE(reader->eof());
  EXPECT_NO_THROW(reader->read(buffer, 0));
}

TEST(R_BasicReader, PositionsRoundTrip) {
  std::unique_ptr<R_BasicReader> reader(readerOver("abcdef"));
  char buffer[3] = {};
  reader->read(buffer, 2);
  std::streampos pos = reader->getPos();
  reader->read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  EXPECT_TRUE(reader->setPos(pos));
  reader->read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "cde");
}

// seekg relative to the current position, after reads, over a stream buffer: the reader has read ahead of the
// position into its window, and the seek must count from where the reader stands, not from where its buffer does.
TEST(R_BasicReader, RelativeSeekAfterReadsOverAStream) {
  std::string input(200000, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 131 + i / 251);
  struct Case {
    char const* name;
    unsigned long readFirst;
    std::streamoff offset;
    std::streamoff expected;  // the position after the seek
  } const cases[] = {
      {"a few bytes on", 3, 2, 5},
      {"back within what was read", 10, -4, 6},
      {"on beyond the bytes read ahead", 10, 70000, 70010},
      {"back beyond the bytes read ahead", 70000, -69990, 10},
      {"on to the last byte", 5, 199994, 199999},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    R_BasicReader reader(new std::stringbuf(input));
    std::string first(c.readFirst, '?');
    reader.read(&first[0], first.size());
    reader.seekg(c.offset, std::ios_base::cur);
    ASSERT_FALSE(reader.fail());
    EXPECT_EQ(reader.getPos(), std::streampos(c.expected));
    char next = 0;
    reader.read(&next, 1);
    EXPECT_EQ(next, input[static_cast<std::size_t>(c.expected)]);
  }
}

TEST(R_BasicReader, CloseMakesEveryReadFail) {
  std::unique_ptr<R_BasicReader> reader(readerOver("abc"));
  reader->close();
  char c;
  EXPECT_THROW(reader->read(&c, 1), R_ReadingReadException);
  EXPECT_TRUE(reader->eof());
  EXPECT_FALSE(reader->setPos(0));
  reader->close();
  EXPECT_THROW(reader->read(&c, 1), R_ReadingReadException);
}

TEST(R_BasicReader, ConverterOwnership) {
  ASSERT_EQ(CountingConverter::alive, 0);
  {
    std::unique_ptr<R_BasicReader> reader(readerOver(""));
    CountingConverter* c = new CountingConverter;
    reader->setConverter(c);
    reader->setConverter(c);
    EXPECT_EQ(CountingConverter::alive, 1);
    EXPECT_EQ(reader->getConverter(), c);
    reader->setConverter(new CountingConverter);
    EXPECT_EQ(CountingConverter::alive, 1);
    reader->setConverter(nullptr);
    EXPECT_EQ(CountingConverter::alive, 0);
    reader->setConverter(new CountingConverter);
  }
  EXPECT_EQ(CountingConverter::alive, 0);
}

TEST(R_BasicReader, MayHoldKnowsTheBytesLeft) {
  std::unique_ptr<R_BasicReader> reader(readerOver("0123456789"));
  EXPECT_TRUE(reader->mayHold(10));
  EXPECT_FALSE(reader->mayHold(11));
  char buffer[4];
  reader->read(buffer, 4);
  EXPECT_TRUE(reader->mayHold(6));
  EXPECT_FALSE(reader->mayHold(7));
  EXPECT_EQ(reader->bytesLeft(), 6);
  reader->read(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "4567") << "the estimate must not move the read position";
  EXPECT_THROW(reader->read(buffer, 4), R_ReadingReadException);
  EXPECT_FALSE(reader->mayHold(1)) << "a failed stream holds nothing";

  // Without seeking the amount left is unknown and only known-short input is refused.
  R_BasicReader pipe(new PipeBuf("abc"));
  EXPECT_EQ(pipe.bytesLeft(), -1);
  EXPECT_TRUE(pipe.mayHold(1000));
}

// Over a stream buffer the reader refills its window from the buffer as it runs empty: reads that straddle a
// refill, reads longer than a refill, positions and the bytes left come out as over one run of bytes.
TEST(R_BasicReader, ReadsAcrossRefillsOfALongStream) {
  std::string input(300000, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 131 + i / 251);
  struct Case {
    char const* name;
    std::vector<unsigned long> pattern;  // read sizes, repeated to the end of the input
    bool seekable;
  };
  Case const cases[] = {
      {"small reads of every width", {1, 4, 3, 8, 2}, true},
      {"runs longer than a refill", {70001, 4, 131072, 1}, true},
      {"mixed, over a buffer that cannot seek", {5, 65531, 9, 100000}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    R_BasicReader reader(c.seekable ? new std::stringbuf(input) : new PipeBuf(input));
    std::size_t at = 0;
    for (std::size_t step = 0; at < input.size(); ++step) {
      unsigned long n = c.pattern[step % c.pattern.size()];
      n = std::min<unsigned long>(n, input.size() - at);
      std::string got(n, '?');
      reader.read(&got[0], n);
      ASSERT_EQ(got, input.substr(at, n)) << "at byte " << at;
      at += n;
      if (c.seekable) ASSERT_EQ(reader.bytesLeft(), static_cast<long long>(input.size() - at));
    }
    EXPECT_TRUE(reader.eof());
    char c1;
    EXPECT_THROW(reader.read(&c1, 1), R_ReadingReadException);
  }

  // A position taken just before a refill, read past and then rewound to.
  R_BasicReader reader(new std::stringbuf(input));
  std::string skip(65530, '?');
  reader.read(&skip[0], skip.size());
  std::streampos const before = reader.getPos();
  EXPECT_EQ(before, std::streampos(65530));
  char first[20], again[20];
  reader.read(first, sizeof first);
  ASSERT_TRUE(reader.setPos(before));
  reader.read(again, sizeof again);
  EXPECT_EQ(std::string(again, sizeof again), std::string(first, sizeof first));
  EXPECT_EQ(std::string(first, sizeof first), input.substr(65530, 20));
}
