// Codec choice from locale names, keywords and byte-order marks; conversions; language code; plug-in preparation.
#include "text/QT_Locale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTextCodec>
#include <cstdlib>
#include <string>

#include "support/TestSupport.h"
#include "text/U_FileStat.h"

namespace {

// The name of a codec, or "null".
std::string nameOf(QTextCodec* codec) { return codec ? codec->name().toStdString() : std::string("null"); }

std::string qtName(char const* name) { return nameOf(QTextCodec::codecForName(name)); }

// LANG set for one scope, with the cached locale codec forgotten before and after.
class LangScope {
 public:
  explicit LangScope(char const* lang) : m_lang("LANG", lang) { QT_Locale::resetCodecForLocale(); }
  ~LangScope() { QT_Locale::resetCodecForLocale(); }

 private:
  velktest::EnvGuard m_lang;
};

TEST(QT_Locale, CodecForLangValues) {
  struct Case {
    char const* lang;
    char const* codec;  // Qt's name for the expected codec
  };
  const Case cases[] = {
      {"ja_JP.eucJP", "EUC-JP"}, {"JA_JP.EUCJP", "EUC-JP"},  // the table ignores case
      {"ja", "EUC-JP"},          {"ja_JP.sdeckanji", "EUC-JP"}, {"japanese.euc", "EUC-JP"}, {"ja_JP", "EUC-JP"},
      {"Ja_JP", "Shift-JIS"},    {"ja_JP.SJIS", "Shift-JIS"},   {"japanese", "Shift-JIS"},  {"ja_JP.utf8", "UTF-8"},
      {"ko_KR.EUC", "EUC-KR"},   {"de_DE.UTF-8", "UTF-8"},      {"fr_FR.utf8", "UTF-8"},    {"x.EUC", "EUC-JP"},
      {"zh_TW.euc", "EUC-JP"},   {"UTF-16LE", "UTF-16LE"},  // a codec name is taken as it is
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.lang);
    LangScope lang(c.lang);
    EXPECT_EQ(qtName(c.codec), nameOf(QT_Locale::codecForLocale()));
  }
}

TEST(QT_Locale, LocaleNamesWithoutACodecOfTheirOwn) {
  const char* names[] = {"", "JA_JP", "de_DE", "a.UTF8x", ".EUC", "en_US.ISO-8859-1x"};
  for (char const* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nullptr, QT_Locale::codecForLocaleName(name));
  }
  // Such a LANG falls back to Qt's locale codec.
  LangScope lang("de_DE");
  EXPECT_EQ(QTextCodec::codecForLocale(), QT_Locale::codecForLocale());
}

TEST(QT_Locale, LocaleCodecIsCachedUntilReset) {
  LangScope lang("ja_JP.SJIS");
  QTextCodec* first = QT_Locale::codecForLocale();
  velktest::EnvGuard other("LANG", "ja_JP.eucJP");
  EXPECT_EQ(first, QT_Locale::codecForLocale());
  QT_Locale::resetCodecForLocale();
  EXPECT_EQ(qtName("EUC-JP"), nameOf(QT_Locale::codecForLocale()));
}

TEST(QT_Locale, CodecForKeywords) {
  LangScope lang("ja_JP.SJIS");
  struct Case {
    char const* keyword;
    std::string codec;
  };
  const Case cases[] = {
      {"SJ", qtName("Shift-JIS")},
      {"sj", "null"},  // keywords are case-sensitive
      {"NECJ", qtName("ISO 2022-JP")},
      {"OLDJ", qtName("ISO 2022-JP")},
      {"NEWJ", qtName("ISO 2022-JP")},
      {"J213", qtName("ISO 2022-JP")},
      {"UTF16", qtName("UTF-16")},
      {"UTF", qtName("UTF-8")},
      {"UTF8", qtName("UTF-8")},
      {"LOC", qtName("Shift-JIS")},
      {"ASC", qtName("C")},
      {"ja_JP.eucJP", qtName("EUC-JP")},  // a locale name first
      {"BOGUS", "null"},
      {"", "null"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(c.codec, nameOf(QT_Locale::codecForString(c.keyword)));
  }
}

// "EUC" depends on the system locale, which Qt reads once per process: each case runs in a fresh process.
TEST(QT_Locale, EucKeywordFollowsTheSystemLocale) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  struct Case {
    char const* locale;
    char const* codec;
  };
  const Case cases[] = {{"zh_CN.UTF-8", "GB18030"}, {"ko_KR.UTF-8", "EUC-KR"}, {"ja_JP.UTF-8", "EUC-JP"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.locale);
    std::string expected = qtName(c.codec);
    EXPECT_EXIT(
        {
          ::setenv("LC_ALL", c.locale, 1);
          ::setenv("LANG", c.locale, 1);
          std::exit(nameOf(QT_Locale::codecForString("EUC")) == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(QT_Locale, Conversions) {
  LangScope lang("ja_JP.SJIS");
  const std::string sjis = "\x93\xFA\x96\x7B";  // "日本" in Shift-JIS
  const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
  EXPECT_EQ(utf8, QT_Locale::localeToUtf8(sjis));
  EXPECT_EQ(sjis, QT_Locale::utf8ToLocale(utf8));
  EXPECT_EQ(sjis, QT_Locale::utf8ToSystem(utf8).str());
  EXPECT_EQ(utf8, QT_Locale::systemToUtf8(QT_SystemStringType<std::string>(sjis)));
  EXPECT_EQ(QString::fromUtf8(utf8.c_str()), QT_Locale::systemToQString(QT_SystemStringType<std::string>(sjis)));

  // Conversions through a codec stop at the first NUL; a null codec leaves the bytes alone.
  EXPECT_EQ(utf8, QT_Locale::localeToUtf8(sjis + std::string("\0x", 2)));
  EXPECT_EQ(sjis, QT_Locale::utf8ToLocale(utf8 + std::string("\0x", 2)));
  EXPECT_EQ(std::string("a\0\xFF", 3), QT_Locale::codecToUtf8(nullptr, std::string("a\0\xFF", 3)));
  EXPECT_EQ("\xC3\xA4", QT_Locale::codecToUtf8(QTextCodec::codecForName("ISO-8859-1"), "\xE4"));
}

TEST(QT_Locale, CodecForByteOrderMark) {
  QTextCodec* current = QTextCodec::codecForName("EUC-JP");
  struct Case {
    std::string bytes;
    std::string codec;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFx", qtName("UTF-8")},
      {"\xFE\xFF", qtName("UTF-16BE")},
      {"\xFF\xFE\x41\x00", qtName("UTF-16LE")},
      {std::string("\xFF\xFE\x00\x00", 4), qtName("UTF-32LE")},  // the longest mark wins
      {std::string("\x00\x00\xFE\xFF", 4), qtName("UTF-32BE")},
      {"\x84\x31\x95\x33", qtName("GB18030")},
      {std::string("\x00\x00\xFE", 3), qtName("EUC-JP")},
      {"\xEF\xBB", qtName("EUC-JP")},
      {"\xFF", qtName("EUC-JP")},  // fewer than 2 bytes never change the codec
      {"", qtName("EUC-JP")},
      {"plain text", qtName("EUC-JP")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::vector<char> data(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(c.codec, nameOf(QL_getUTFCodecForBOM(current, data)));
  }
  EXPECT_EQ(nullptr, QL_getUTFCodecForBOM(nullptr, std::vector<char>{'a', 'b'}));
}

TEST(QT_Locale, LanguageCountryCodeCache) {
  {
    velktest::EnvGuard noCache("NO_LANG_CACHE", "1");
    velktest::EnvGuard lang("LANG", "ja_JP.eucJP");
    EXPECT_EQ("ja_JP", QL_getLanguageCountryCode());
    velktest::EnvGuard lang2("LANG", "de_DE");
    EXPECT_EQ("de_DE", QL_getLanguageCountryCode());  // computed again while NO_LANG_CACHE is set
  }
  velktest::EnvGuard noCache("NO_LANG_CACHE");
  velktest::EnvGuard lang("LANG", "fr_FR.UTF-8");
  EXPECT_EQ("fr_FR", QL_getLanguageCountryCode());  // the flag from the last run asks for one more computation
  velktest::EnvGuard lang2("LANG", "ko_KR");
  EXPECT_EQ("fr_FR", QL_getLanguageCountryCode());  // cached from now on
}

// A plug-in directory tree with codecs/lib<name>.so for each given name.
std::string makePluginDir(velktest::TempDir const& tmp, std::string const& sub, std::vector<char const*> names) {
  for (char const* name : names) tmp.write(sub + "/codecs/" + U_FileStat::createSharedLibraryName(name), "");
  return tmp.path() + "/" + sub;
}

TEST(QT_Initialize, SearchesPluginDirectories) {
  velktest::TempDir tmp;
  std::string bin = makePluginDir(tmp, "bin", {"qcncodecs", "qjpcodecs"});
  std::string qt = tmp.path() + "/qt";
  makePluginDir(tmp, "qt/plugins", {"qkrcodecs", "qtwcodecs", "qjpcodecs"});
  makePluginDir(tmp, "dummy", {"qcncodecs", "qjpcodecs", "qkrcodecs", "qtwcodecs", "alxcodec"});

  velktest::EnvGuard unicodeMap("UNICODEMAP_JP");
  velktest::EnvGuard noCache("NO_LANG_CACHE", "1");  // every call below runs the search again
  struct Case {
    std::string binDir;
    char const* qtDir;  // VELK_QTDIR, or null
    bool dummyCodec;    // DUMMY_CODEC set
    bool expected;
  };
  const Case cases[] = {
      {bin, qt.c_str(), false, true},  // four libraries spread over two directories
      {bin, nullptr, false, false},    // qkrcodecs and qtwcodecs missing
      {bin, qt.c_str(), true, false},  // alxcodec missing
      {tmp.path() + "/dummy", nullptr, true, true},
      {"", nullptr, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.binDir + (c.qtDir ? " with VELK_QTDIR" : "") + (c.dummyCodec ? " with DUMMY_CODEC" : ""));
    std::unique_ptr<velktest::EnvGuard> qtDir(c.qtDir ? new velktest::EnvGuard("VELK_QTDIR", c.qtDir)
                                                      : new velktest::EnvGuard("VELK_QTDIR"));
    std::unique_ptr<velktest::EnvGuard> dummy(c.dummyCodec ? new velktest::EnvGuard("DUMMY_CODEC", "1")
                                                           : new velktest::EnvGuard("DUMMY_CODEC"));
    EXPECT_EQ(c.expected, QT_initialize(c.binDir));
  }
  char const* map = std::getenv("UNICODEMAP_JP");
  ASSERT_NE(nullptr, map);
  EXPECT_STREQ("open-ms", map);
  EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QDir(QString::fromStdString(bin)).canonicalPath()));
}

TEST(QT_Initialize, ResultIsCachedWithoutNoLangCache) {
  velktest::TempDir tmp;
  std::string all = makePluginDir(tmp, "all", {"qcncodecs", "qjpcodecs", "qkrcodecs", "qtwcodecs"});
  velktest::EnvGuard dummy("DUMMY_CODEC");
  velktest::EnvGuard qtDir("VELK_QTDIR");
  {
    velktest::EnvGuard noCache("NO_LANG_CACHE", "1");
    EXPECT_FALSE(QT_initialize(tmp.path() + "/none"));
  }
  velktest::EnvGuard noCache("NO_LANG_CACHE");
  EXPECT_TRUE(QT_initialize(all));                   // runs: NO_LANG_CACHE was set during the previous run
  EXPECT_TRUE(QT_initialize(tmp.path() + "/none"));  // cached
}

}  // namespace
