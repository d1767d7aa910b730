// The pieces of zox's output forms that must hold for any bytes: the replacement of ill-formed UTF-8, the one-line
// escaping of the text form and the file URIs of the SARIF form.
#include <gtest/gtest.h>

#include <string>

#include "output/SarifWriter.h"
#include "output/TextSafety.h"

namespace {

TEST(ZoxTextSafetyTest, IllFormedBytesBecomeReplacementCharacters) {
  std::string const r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  Case const cases[] = {
      {"plain <ascii> \"text\"", "plain <ascii> \"text\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // 2, 3, 4 bytes
      {"a\xFF"
       "b",
       "a" + r + "b"},                                         // never a lead byte
      {"caf\xE9", "caf" + r},                                  // Latin-1
      {"\xE2\x82", r + r},                                     // truncated at the end
      {"\xE2\x82x", r + r + "x"},                              // truncated before ASCII
      {"\xC0\xAF", r + r},                                     // overlong '/'
      {"\xE0\x80\xAF", r + r + r},                             // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},                             // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                     // above U+10FFFF
      {"\x80\xBF", r + r},                                     // lone continuation bytes
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},  // well formed; escaped by the writers
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(zox::validUtf8(c.in), c.out);
    EXPECT_EQ(zox::isValidUtf8(c.in.data(), c.in.size()), c.in == c.out);
  }
}

TEST(ZoxTextSafetyTest, SingleLineEscapesLineBreaksAndControls) {
  struct Case {
    std::string in;
    std::string out;
  };
  Case const cases[] = {
      {"two\nlines", "two\\nlines"},
      {"cr\r\ttab", "cr\\r\\ttab"},
      {std::string("\x01\x1f\x7f\0", 4), "\\x01\\x1f\\x7f\\x00"},
      {"nel\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9", "nel\\u0085 ls\\u2028 ps\\u2029"},
      // C1 controls (U+0080 to U+009F: CSI, OSC, ST among them) in UTF-8; a lone byte of that range is ill formed.
      {"\xC2\x80 \xC2\x9B" "31m \xC2\x9D" "0;t\xC2\x9C \xC2\x9F", "\\u0080 \\u009b31m \\u009d0;t\\u009c \\u009f"},
      {"\x9B" "31m \xC2\xA0 \xC2\xA9", "\xEF\xBF\xBD" "31m \xC2\xA0 \xC2\xA9"},  // U+00A0 and up are printable
      {"bad\xFF\n", "bad\xEF\xBF\xBD\\n"},
      {"back\\slash 'quote' \xC3\xA9", "back\\slash 'quote' \xC3\xA9"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(zox::singleLine(c.in), c.out);
  }
}

TEST(ZoxSarifUriTest, PathCharactersArePercentEncoded) {
  struct Case {
    char const* path;
    char const* uri;
  };
  Case const cases[] = {
      {"src/main.cpp", "src/main.cpp"},
      {"src/100%.c", "src/100%25.c"},
      {"my src/a b.c", "my%20src/a%20b.c"},
      {"src/#1.c", "src/%231.c"},
      {"src/what?.c", "src/what%3F.c"},
      {"src/caf\xC3\xA9.c", "src/caf%C3%A9.c"},  // UTF-8 bytes one by one
      {"src/caf\xE9.c", "src/caf%E9.c"},         // a byte that is not UTF-8, kept as that byte
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"/abs/path with space/x.c", "file:///abs/path%20with%20space/x.c"},
      {"/", "file:///"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(zox::pathToUri(c.path), c.uri);
  }
}

}  // namespace
