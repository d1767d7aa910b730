// The decoding input stream buffer: codecs, byte-order marks, refill boundaries, put-back and bad input.
#include "text/QL_IUTF8Streambuf.h"

#include <gtest/gtest.h>

#include <QtCore/QTextCodec>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "support/TestSupport.h"
#include "text/QT_Locale.h"

namespace {

using AutoDetect = U_StrongType<bool, AUTO_DETECT_UTF_CODEC>;
using Traits = std::char_traits<char>;

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string bytes(char const (&literal)[N]) {
  // N - 1 drops the array's terminating NUL. Giving the length explicitly keeps any embedded NUL
  // bytes that a plain char* constructor would stop at.
  return std::string(literal, N - 1);
}

// A null name gives a null codec, which the buffer treats as pass-through (see
// NullCodecPassesBytesThrough).
QTextCodec* codec(char const* name) { return name ? QTextCodec::codecForName(name) : nullptr; }

// Everything buf delivers; stops (and fails) after limit bytes so that a looping buffer cannot hang the test.
std::string readAll(std::streambuf& buf, std::size_t limit = 1 << 20) {
  std::string out;
  for (Traits::int_type c = buf.sbumpc(); !Traits::eq_int_type(c, Traits::eof()); c = buf.sbumpc()) {
    out += Traits::to_char_type(c);
    // Without this cap, a buffer that never returns eof would keep the test running forever.
    if (out.size() > limit) {
      ADD_FAILURE() << "more output than expected";
      break;
    }
  }
  return out;
}

std::string decode(std::string const& bytes, char const* codecName, unsigned long bufferSize = 1024,
                   unsigned long putBack = 8, bool autoDetect = false) {
  std::stringbuf source(bytes);
  // The second argument is false, so the buffer borrows source, which lives on this stack frame.
  QL_IUTF8Streambuf buf(&source, false, codec(codecName), AutoDetect(autoDetect), bufferSize, putBack);
  return readAll(buf);
}

// A source that hands out one byte per read, like a slow pipe.
class TrickleBuf : public std::streambuf {
 public:
  explicit TrickleBuf(std::string bytes) : m_bytes(std::move(bytes)) {}

 protected:
  // Each refill exposes a get area of exactly one byte, stored in m_current, so the decoder never
  // sees more than one byte per read.
  int_type underflow() override {
    if (m_pos >= m_bytes.size()) return traits_type::eof();
    m_current = m_bytes[m_pos++];
    setg(&m_current, &m_current, &m_current + 1);
    return traits_type::to_int_type(m_current);
  }
  // This is overridden because the default xsgetn would call underflow repeatedly to fill all n
  // bytes. Bulk reads must also stop at one byte.
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    // sgetc calls underflow when the get area is empty, so this is also the end-of-input check.
    if (n <= 0 || Traits::eq_int_type(sgetc(), traits_type::eof())) return 0;
    *s = Traits::to_char_type(sbumpc());
    return 1;
  }

 private:
  std::string m_bytes;
  std::size_t m_pos = 0;
  char m_current = 0;
};

// Records whether it was synchronised and destroyed.
class WatchedBuf : public std::stringbuf {
 public:
  // Only references to the caller's flags are stored, so those bools must outlive this buffer.
  WatchedBuf(std::string bytes, bool& synced, bool& destroyed)
      : std::stringbuf(std::move(bytes)), m_synced(synced), m_destroyed(destroyed) {}
  ~WatchedBuf() override { m_destroyed = true; }

 protected:
  int sync() override {
    m_synced = true;
    return 0;
  }

 private:
  bool& m_synced;
  bool& m_destroyed;
};

// One character in an East-Asian encoding and its UTF-8 form.
struct CharCase {
  char const* codec;
  char const* bytes;
  char const* utf8;
};

// The sequences range from one to four bytes, so the filler loop in the next test splits each of
// them at every possible position.
const CharCase kChars[] = {
    {"EUC-JP", "\xC6\xFC", "\xE6\x97\xA5"},               // 日
    {"EUC-JP", "\x8F\xB0\xA1", "\xE4\xB8\x82"},           // 丂 (three bytes, JIS X 0212)
    {"EUC-JP", "\x8E\xB1", "\xEF\xBD\xB1"},               // half-width katakana a
    {"Shift-JIS", "\x93\xFA", "\xE6\x97\xA5"},            // 日
    {"Shift-JIS", "\xB1", "\xEF\xBD\xB1"},                // half-width katakana a (one byte)
    {"GB18030", "\x95\x32\x83\x37", "\xF0\xA0\x80\x8B"},  // a four-byte sequence outside the BMP
};

TEST(QL_IUTF8Streambuf, MultiByteCharactersAcrossRefillBoundaries) {
  const unsigned long bufferSizes[] = {1024, 1, 2, 3, 5};
  for (CharCase const& c : kChars) {
    const std::string bytes = c.bytes;
    for (unsigned long bufferSize : bufferSizes) {
      // The character starts just before, at and just after the end of the first 1024-byte read.
      for (std::size_t filler = 1024 - bytes.size(); filler <= 1024; ++filler) {
        SCOPED_TRACE(std::string(c.codec) + " " + testing::PrintToString(bytes) + " buffer " +
                     std::to_string(bufferSize) + " filler " + std::to_string(filler));
        // The second copy after "b" checks that the decoder's state is sound again after the
        // split.
        std::string input = std::string(filler, 'a') + bytes + "b" + bytes;
        std::string out = decode(input, c.codec, bufferSize);
        // The filler is compared apart so that a failure shows only the interesting end.
        ASSERT_GE(out.size(), filler);
        EXPECT_EQ(std::string(filler, 'a'), out.substr(0, filler));
        EXPECT_EQ(std::string(c.utf8) + "b" + c.utf8, out.substr(filler));
      }
    }
  }
}

TEST(QL_IUTF8Streambuf, JapaneseText) {
  // "日本語のテキスト\n" in EUC-JP and Shift-JIS.
  const std::string utf8 =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\n";
  const std::string euc = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\n";
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\n";
  std::string eucText, sjisText, utf8Text;
  // Each EUC-JP line is 17 bytes, so 200 lines make 3400 bytes, several times the default
  // 1024-byte buffer.
  for (int i = 0; i < 200; ++i) {  // several refills
    eucText += euc;
    sjisText += sjis;
    utf8Text += utf8;
  }
  EXPECT_EQ(utf8Text, decode(eucText, "EUC-JP"));
  EXPECT_EQ(utf8Text, decode(sjisText, "Shift-JIS"));
  // The odd buffer size of 7 with no put-back area makes two-byte characters straddle refills.
  EXPECT_EQ(utf8Text, decode(sjisText, "Shift-JIS", 7, 0));
  TrickleBuf trickle(eucText);
  // The text has no byte-order mark, so auto-detection has to leave EUC-JP in place while it is
  // fed one byte at a time.
  QL_IUTF8Streambuf buf(&trickle, false, codec("EUC-JP"), AutoDetect(true));
  EXPECT_EQ(utf8Text, readAll(buf));
}

TEST(QL_IUTF8Streambuf, ByteOrderMarkFiles) {
  // "日本語 ok" followed by U+2000B (a surrogate pair in UTF-16) and a line feed.
  const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok\xF0\xA0\x80\x8B\n";
  struct Case {
    char const* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-16LE", bytes("\xFF\xFE\xE5\x65\x2C\x67\x9E\x8A\x20\x00o\x00k\x00\x40\xD8\x0B\xDC\n\x00")},
      {"UTF-16BE", bytes("\xFE\xFF\x65\xE5\x67\x2C\x8A\x9E\x00\x20\x00o\x00k\xD8\x40\xDC\x0B\x00\n")},
      {"UTF-32LE", bytes("\xFF\xFE\x00\x00\xE5\x65\x00\x00\x2C\x67\x00\x00\x9E\x8A\x00\x00\x20\x00\x00\x00"
                         "o\x00\x00\x00k\x00\x00\x00\x0B\x00\x02\x00\n\x00\x00\x00")},
      {"UTF-8", "\xEF\xBB\xBF" + utf8},
  };
  velktest::TempDir tmp;
  // Buffer sizes of 1 to 3 split the byte-order mark itself across refills.
  const unsigned long bufferSizes[] = {1024, 1, 2, 3};
  for (Case const& c : cases) {
    std::string path = tmp.write(std::string(c.name) + ".txt", c.bytes);
    for (unsigned long bufferSize : bufferSizes) {
      SCOPED_TRACE(std::string(c.name) + " buffer " + std::to_string(bufferSize));
      // This is a raw new because the buffer below is created as owner (true) and deletes the
      // filebuf.
      auto* file = new std::filebuf;
      ASSERT_NE(nullptr, file->open(path, std::ios::in | std::ios::binary));
      // The locale codec (EUC-JP here) is replaced by the mark's codec.
      QL_IUTF8Streambuf buf(file, true, codec("EUC-JP"), AutoDetect(true), bufferSize, 8);
      EXPECT_EQ(utf8, readAll(buf));
      // codec() reports the codec chosen from the mark, not the one passed in.
      EXPECT_EQ(QTextCodec::codecForName(c.name), buf.codec());
    }
  }

  // Through the locale wrapper, and from a source that delivers one byte per read.
  velktest::EnvGuard lang("LANG", "ja_JP.eucJP");
  QT_Locale::resetCodecForLocale();
  // The UTF-16LE mark of cases[0] must still win over the EUC-JP locale codec, even when the mark
  // arrives one byte at a time.
  std::unique_ptr<QL_IUTF8Streambuf> wrapped(QL_getIStreambufLocale(new TrickleBuf(cases[0].bytes), true));
  EXPECT_EQ(utf8, readAll(*wrapped));
  QT_Locale::resetCodecForLocale();
}

TEST(QL_IUTF8Streambuf, MarkIsIgnoredWithoutAutoDetect) {
  // With auto-detection off, the UTF-8 codec treats each of the two mark bytes as invalid, and
  // each becomes the same three-byte replacement sequence.
  EXPECT_EQ(
      "\xEF\xBF\xBD\xEF\xBF\xBD"
      "a",
      decode("\xFF\xFE"
             "a",
             "UTF-8", 1024, 8, false));
  // With no codec, the mark bytes are copied unchanged.
  EXPECT_EQ(
      "\xFF\xFE"
      "a",
      decode("\xFF\xFE"
             "a",
             nullptr, 1024, 8, false));
}

TEST(QL_IUTF8Streambuf, PutBackAfterRefills) {
  std::string utf8Text, eucText;
  for (int i = 0; i < 300; ++i) {
    eucText += "x\xC6\xFC";
    utf8Text += "x\xE6\x97\xA5";
  }
  struct Case {
    unsigned long bufferSize;
    unsigned long putBack;
    std::size_t guaranteed;  // bytes that can always be put back
  };
  // The guaranteed count equals putBack, except that putBack 0 still allows one byte to be put
  // back.
  const Case cases[] = {{1024, 8, 8}, {5, 8, 8}, {1, 8, 8}, {3, 0, 1}, {2, 3, 3}};
  for (Case const& c : cases) {
    SCOPED_TRACE("buffer " + std::to_string(c.bufferSize) + " put-back " + std::to_string(c.putBack));
    std::stringbuf source(eucText);
    QL_IUTF8Streambuf buf(&source, false, codec("EUC-JP"), AutoDetect(false), c.bufferSize, c.putBack);
    for (std::size_t pos = 0; pos < utf8Text.size(); ++pos) {
      // Near the start, fewer than guaranteed bytes exist before pos, so the step-back is capped
      // at pos.
      std::size_t back = std::min(c.guaranteed, pos);
      for (std::size_t i = 0; i < back; ++i) ASSERT_NE(Traits::eof(), buf.sungetc()) << "at " << pos;
      // The put-back bytes are read again and must match the earlier output, even across refills.
      for (std::size_t i = back; i > 0; --i) ASSERT_EQ(utf8Text[pos - i], Traits::to_char_type(buf.sbumpc()));
      ASSERT_EQ(utf8Text[pos], Traits::to_char_type(buf.sbumpc())) << "at " << pos;
    }
    EXPECT_EQ(Traits::eof(), buf.sbumpc());
    // The last bytes can still be put back at the end of the stream.
    EXPECT_NE(Traits::eof(), buf.sungetc());
    EXPECT_EQ(utf8Text.back(), Traits::to_char_type(buf.sbumpc()));
  }
}

TEST(QL_IUTF8Streambuf, NullCodecPassesBytesThrough) {
  // The explicit length of 6 keeps the NUL byte, and the high bytes check that nothing is decoded.
  const std::string bytes("a\0\xFF\xC6\n\x80", 6);
  EXPECT_EQ(bytes, decode(bytes, nullptr));
  EXPECT_EQ(bytes, decode(bytes, nullptr, 1, 0));
  EXPECT_EQ("", decode("", nullptr));
  // With empty input there is nothing to detect a mark from, so auto-detection must still end with
  // eof.
  EXPECT_EQ("", decode("", "EUC-JP", 1024, 8, true));
}

TEST(QL_IUTF8Streambuf, CharacterCutOffByTheEnd) {
  // An incomplete sequence at the end becomes a single replacement sequence instead of being
  // dropped.
  EXPECT_EQ("ab\xEF\xBF\xBD", decode("ab\xE6\x97", "UTF-8"));
  // With a one-byte buffer, the final "\x40" is half of a UTF-16 code unit when the input ends.
  EXPECT_EQ("ab\xEF\xBF\xBD", decode(std::string("a\0b\0\x40", 5), "UTF-16LE", 1));
  EXPECT_EQ("a\xEF\xBF\xBD", decode(std::string("a\0\x40\xD8", 4), "UTF-16LE"));  // half a surrogate pair
}

TEST(QL_IUTF8Streambuf, InvalidInputDecodesWithoutCrashOrHang) {
  // The fixed seed makes the noise the same on every run, so failures can be reproduced.
  std::mt19937 random(4711);
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>(random() & 0xff);
  const std::string inputs[] = {
      "\xFF\xFE\xFD", "\x8E",         "\x8F\xB0", "\x80\x80\x80\x80", "\x1B$B\x7F\x7F\x1B(B",
      "\xC0\xAF",     "\xED\xA0\x80", "abc\xC6",  "\x84\x31\x95",     std::string("\0\0\xFE", 3),
      noise,
  };
  const char* codecs[] = {"UTF-8",  "UTF-16LE",  "UTF-16BE", "UTF-32LE", "UTF-32BE",    "EUC-JP",
                          "EUC-KR", "Shift-JIS", "GB18030",  "UTF-16",   "ISO 2022-JP", nullptr};
  const unsigned long bufferSizes[] = {1, 3, 1024};
  QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
  for (char const* name : codecs) {
    for (std::string const& input : inputs) {
      for (unsigned long bufferSize : bufferSizes) {
        for (bool autoDetect : {false, true}) {
          SCOPED_TRACE(std::string(name ? name : "no codec") + " buffer " + std::to_string(bufferSize) + " input " +
                       testing::PrintToString(input.substr(0, 16)));
          std::string out = decode(input, name, bufferSize, 8, autoDetect);
          // This bound caps the output in proportion to the input, which catches a decoder that
          // emits in a loop. For example, a 3-byte input may give at most 12 bytes.
          EXPECT_LE(out.size(), 3 * input.size() + 3);
          // With auto-detection on, a leading mark such as the one in the first input can switch
          // to a codec even though none was given, so only the bound applies to that case.
          if (name == nullptr && !autoDetect) {
            EXPECT_EQ(input, out);
          } else if (name != nullptr) {
            QTextCodec::ConverterState state;
            // The output is decoded again with Qt's UTF-8 codec, which counts every invalid
            // sequence in state.invalidChars.
            utf8->toUnicode(out.data(), static_cast<int>(out.size()), &state);
            EXPECT_EQ(0, state.invalidChars);  // the output is valid UTF-8
          }
        }
      }
    }
  }
}

TEST(QL_IUTF8Streambuf, OwnershipOfTheSource) {
  bool synced = false;
  bool destroyed = false;
  { QL_IUTF8Streambuf owning(new WatchedBuf("x", synced, destroyed), true, nullptr, AutoDetect(false)); }
  EXPECT_TRUE(synced);
  EXPECT_TRUE(destroyed);

  synced = destroyed = false;
  {
    WatchedBuf source("x", synced, destroyed);
    { QL_IUTF8Streambuf borrowing(&source, false, nullptr, AutoDetect(false)); }
    EXPECT_TRUE(synced);
    EXPECT_FALSE(destroyed);
  }
}

TEST(QL_IUTF8Streambuf, WorksWithStreams) {
  std::stringbuf source("line one\n\xC6\xFC line two\n");
  // The 4-byte buffer is far shorter than each line, so getline has to cross several refills and a
  // character split.
  QL_IUTF8Streambuf buf(&source, false, codec("EUC-JP"), AutoDetect(true), 4, 8);
  std::istream in(&buf);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ("line one", line);
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ("\xE6\x97\xA5 line two", line);
  // After two lines the input is used up, so the third getline fails.
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
