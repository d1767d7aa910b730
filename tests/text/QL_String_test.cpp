// Immutable UTF-8 text, its conversions to the locale encoding, and system-encoded text.
#include "text/QL_String.h"

#include <gtest/gtest.h>

#include <QtCore/QTextCodec>
#include <sstream>

#include "support/TestSupport.h"
#include "text/QT_Locale.h"

namespace {

// "日本語" in UTF-8 and in EUC-JP.
const char kUtf8[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const char kEucJp[] = "\xC6\xFC\xCB\xDC\xB8\xEC";

// Makes LANG choose the locale codec for one test.
class LocaleScope {
 public:
  explicit LocaleScope(char const* lang) : m_lang("LANG", lang) { QT_Locale::resetCodecForLocale(); }
  ~LocaleScope() { QT_Locale::resetCodecForLocale(); }

 private:
  velktest::EnvGuard m_lang;
};

TEST(QL_String, EmptyValues) {
  QL_String none;
  QL_String empty = QL_String::createUTF8("");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(none, empty);
  EXPECT_FALSE(none < empty);
  EXPECT_FALSE(empty < none);
  EXPECT_EQ("", none.getUTF8());
  EXPECT_EQ("", none.getLocale8Bit());
  EXPECT_TRUE(none.getSystem().empty());
  EXPECT_TRUE(QL_String::createSystem(U_WideString(L"wide")).empty());
}

TEST(QL_String, CopiesShareTheText) {
  QL_String a = QL_String::createUTF8("text");
  QL_String b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ("text", b.getUTF8());
  a = QL_String();
  EXPECT_EQ("text", b.getUTF8());
}

TEST(QL_String, ByteOrder) {
  struct Case {
    char const* a;
    char const* b;
    bool less;
    bool equal;
  };
  const Case cases[] = {
      {"ab", "abc", true, false},     {"abc", "abd", true, false}, {"Z", "a", true, false},
      {"abc", "ab", false, false},    {"abc", "abc", false, true}, {"", "a", true, false},
      {"a", "\xC3\xA4", true, false},  // bytes above 0x7f order after ASCII
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    QL_String a = QL_String::createUTF8(c.a);
    QL_String b = QL_String::createUTF8(c.b);
    EXPECT_EQ(c.less, a < b);
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(!c.equal, a != b);
  }
}

TEST(QL_String, ConvertsThroughTheLocaleCodec) {
  LocaleScope locale("ja_JP.eucJP");
  QL_String fromLocale = QL_String::createSystem(U_String(kEucJp));
  EXPECT_EQ(kUtf8, fromLocale.getUTF8());
  EXPECT_EQ(kEucJp, fromLocale.getLocale8Bit());
  EXPECT_EQ(kEucJp, fromLocale.getSystem().str());

  QL_String fromSystem = QL_String::createSystem(QT_SystemStringType<std::string>(kEucJp));
  EXPECT_EQ(fromLocale, fromSystem);
  EXPECT_EQ(kEucJp, QL_String::createUTF8(kUtf8).getLocale8Bit());
}

// A name taken from the system goes back byte for byte under every locale, also when its bytes are not valid in
// the locale's encoding (a Latin-1 name under UTF-8, stray bytes under a Japanese encoding), so that it still names
// the same file. Under a UTF-8 locale the facade's UTF-8 text is the file name's bytes as well.
TEST(QL_String, SystemNamesGoBackUnchanged) {
  char const* const locales[] = {"C", "C.UTF-8", "ja_JP.eucJP", "ja_JP.SJIS"};
  std::string const names[] = {"caf\xE9.c", "caf\xC3\xA9.c", "\xFF\xFE\x80", kEucJp, "plain/name.c"};
  for (char const* lang : locales) {
    LocaleScope locale(lang);
    for (std::string const& name : names) {
      SCOPED_TRACE(std::string(lang) + " " + testing::PrintToString(name));
      QL_String fromSystem = QL_String::createSystem(QT_SystemStringType<std::string>(name));
      EXPECT_EQ(name, fromSystem.getSystem().str());
      EXPECT_EQ(name, QL_String::createSystem(U_String(name)).getLocale8Bit());
      EXPECT_EQ(fromSystem, QL_String::createSystem(U_String(name)));
    }
  }
  LocaleScope utf8("C.UTF-8");
  EXPECT_EQ("caf\xE9.c", QL_String::createUTF8("caf\xE9.c").getSystem().str());
  EXPECT_EQ("caf\xE9.c", QL_String::createSystem(U_String("caf\xE9.c")).getUTF8());
}

TEST(QL_String, ConversionsStopAtTheFirstNul) {
  LocaleScope locale("ja_JP.eucJP");
  std::string eucWithNul = std::string(kEucJp) + std::string("\0tail", 5);
  EXPECT_EQ(kUtf8, QL_String::createSystem(U_String(eucWithNul)).getUTF8());
  std::string utf8WithNul = std::string(kUtf8) + std::string("\0tail", 5);
  EXPECT_EQ(kEucJp, QL_String::createUTF8(utf8WithNul).getLocale8Bit());
}

TEST(QL_String, SystemStringType) {
  QT_SystemStringType<std::string> a(std::string("ab\0cd", 5));
  QT_SystemStringType<std::string> b(std::string("ab\0ce", 5));
  EXPECT_EQ(5u, a.length());
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a.compare_not_eq(b));
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == QT_SystemStringType<std::string>(std::string("ab\0cd", 5)));
  std::ostringstream out;
  out << a;
  EXPECT_EQ("ab", out.str());  // written up to the first NUL
  EXPECT_TRUE(QT_SystemStringType<std::string>().empty());
}

}  // namespace
