// Codec choice and locale conversions; see QT_Locale.h for the contract.
#include "text/QT_Locale.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTextCodec>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/U_FileStat.h"

QTextCodec* QT_Locale::m_codec_for_locale = nullptr;

namespace {

std::string toLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool endsWithIgnoringCase(std::string const& text, char const* suffix) {
  std::size_t n = std::strlen(suffix);
  return text.size() >= n && toLower(text.substr(text.size() - n)) == toLower(suffix);
}

// The codecs the locale-name rules can give, each looked up once (null when Qt lacks it).
QTextCodec* namedCodec(char const* name) {
  struct Entry {
    char const* name;
    QTextCodec* codec;
  };
  static Entry table[] = {{"EUC-KR", QTextCodec::codecForName("EUC-KR")},
                          {"EUC-JP", QTextCodec::codecForName("EUC-JP")},
                          {"Shift-JIS", QTextCodec::codecForName("Shift-JIS")},
                          {"UTF-8", QTextCodec::codecForName("UTF-8")}};
  for (Entry const& entry : table) {
    if (std::strcmp(entry.name, name) == 0) return entry.codec;
  }
  return nullptr;
}

// Locale names with a codec of their own, keys compared ignoring case.
struct LocaleName {
  char const* locale;
  char const* codec;
};
const LocaleName kLocaleNames[] = {
    {"ja", "EUC-JP"},           {"ja_JP.EUC", "EUC-JP"},        {"ja_JP.sdeckanji", "EUC-JP"},
    {"japanese.euc", "EUC-JP"}, {"ja_JP.eucJP", "EUC-JP"},      {"ja_JP.SJIS", "Shift-JIS"},
    {"japanese", "Shift-JIS"},  {"japanese.sjis", "Shift-JIS"}, {"ja_JP.UTF-8", "UTF-8"},
    {"ja_JP.utf8", "UTF-8"},    {"ko_KR.EUC", "EUC-KR"},
};

QTextCodec* codecByName(char const* name) { return QTextCodec::codecForName(QByteArray(name)); }

// Byte-order marks and the codec each selects.
struct ByteOrderMark {
  char const* bytes;
  std::size_t length;
  char const* codec;
};
const ByteOrderMark kByteOrderMarks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},        {"\xFE\xFF", 2, "UTF-16BE"},
                                         {"\xFF\xFE", 2, "UTF-16LE"},         {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                                         {"\xFF\xFE\x00\x00", 4, "UTF-32LE"}, {"\x84\x31\x95\x33", 4, "GB-18030"}};

}  // namespace

QTextCodec* QT_Locale::codecForLocale() {
  if (m_codec_for_locale == nullptr) {
    char const* lang = std::getenv("LANG");
    if (lang != nullptr) m_codec_for_locale = codecForLocaleName(lang);
    if (m_codec_for_locale == nullptr) m_codec_for_locale = QTextCodec::codecForLocale();
  }
  return m_codec_for_locale;
}

void QT_Locale::resetCodecForLocale() { m_codec_for_locale = nullptr; }

bool QT_Locale::isUtf8(QTextCodec* codec) {
  int const kUtf8Mib = 106;  // the IANA number of UTF-8, which Qt uses
  return codec != nullptr && codec->mibEnum() == kUtf8Mib;
}

QTextCodec* QT_Locale::codecForLocaleName(std::string const& name) {
  if (!name.empty()) {
    if (QTextCodec* codec = QTextCodec::codecForName(QByteArray(name.c_str()))) return codec;
  }
  std::string lower = toLower(name);
  for (LocaleName const& row : kLocaleNames) {
    if (lower == toLower(row.locale)) {
      if (QTextCodec* codec = namedCodec(row.codec)) return codec;
      break;
    }
  }
  if (name == "ja_JP") return namedCodec("EUC-JP");
  if (name == "Ja_JP") return namedCodec("Shift-JIS");
  if ((name.size() > 6 && endsWithIgnoringCase(name, ".UTF-8")) ||
      (name.size() > 5 && endsWithIgnoringCase(name, ".UTF8"))) {
    return namedCodec("UTF-8");
  }
  if (name.size() >= 5 && endsWithIgnoringCase(name, ".EUC")) return namedCodec("EUC-JP");
  return nullptr;
}

QTextCodec* QT_Locale::codecForString(std::string const& name) {
  if (QTextCodec* codec = codecForLocaleName(name)) return codec;
  if (name == "ASC") return codecByName("C");
  if (name == "EUC") {
    // The EUC family member of the user's region. Locale names carry the country in upper case ("ko_KR"), so the
    // Korean test ignores case.
    std::string system = QLocale::system().name().toStdString();
    if (system.find("zh") != std::string::npos) return codecByName("GB18030");
    if (toLower(system).find("kr") != std::string::npos) return codecByName("EUC-KR");
    return codecByName("EUC-JP");
  }
  if (name == "NECJ" || name == "OLDJ" || name == "NEWJ" || name == "J213") return codecByName("ISO 2022-JP");
  if (name == "SJ") return codecByName("Shift-JIS");
  if (name == "UTF16") return codecByName("UTF-16");
  if (name == "LOC") return codecForLocale();
  if (name == "UTF" || name == "UTF8") return codecByName("UTF-8");
  return nullptr;
}

U_String QT_Locale::codecToUtf8(QTextCodec* codec, std::string const& bytes) {
  if (codec == nullptr) return U_String(bytes);
  char const* text = bytes.c_str();
  QByteArray utf8 = codec->toUnicode(text, static_cast<int>(std::strlen(text))).toUtf8();
  return U_String(utf8.constData());
}

namespace {

// Whether text is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool isValidUtf8(std::string const& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned min;
    unsigned value;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, min = 0x80, value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, min = 0x800, value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, min = 0x10000, value = c & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3Fu);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// bytes decoded from the locale codec into UTF-8 so that encoding the result gives the bytes back. Bytes the codec
// cannot decode exactly (a file name in another encoding than the locale's) are kept as they are: they then reach
// the system unchanged again, which is what a file name needs.
U_String decodeExactly(QTextCodec* codec, std::string const& bytes) {
  std::string const text(bytes.c_str());  // up to the first NUL
  if (codec == nullptr || QT_Locale::isUtf8(codec)) return U_String(text);
  QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
  QString decoded = codec->toUnicode(text.data(), static_cast<int>(text.size()), &state);
  if (state.invalidChars != 0 || state.remainingChars != 0) return U_String(text);
  QByteArray utf8 = decoded.toUtf8();
  U_String result(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  // Encoding must lead back to the same bytes, else the text would name another file.
  QByteArray again = codec->fromUnicode(decoded);
  if (again.size() != static_cast<int>(text.size()) || std::memcmp(again.constData(), text.data(), text.size()) != 0 ||
      !isValidUtf8(result)) {
    return U_String(text);
  }
  return result;
}

}  // namespace

U_String QT_Locale::localeToUtf8(std::string const& bytes) { return decodeExactly(codecForLocale(), bytes); }

U_String QT_Locale::utf8ToLocale(std::string const& utf8) {
  QTextCodec* codec = codecForLocale();
  if (codec == nullptr) return U_String(utf8);
  std::string const text(utf8.c_str());  // up to the first NUL
  // Text that is not UTF-8 holds bytes kept by decodeExactly: they go back unchanged.
  if (isUtf8(codec) || !isValidUtf8(text)) return U_String(text);
  QByteArray encoded = codec->fromUnicode(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  return U_String(std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

QT_SystemStringType<std::string> QT_Locale::utf8ToSystem(std::string const& utf8) {
  return QT_SystemStringType<std::string>(utf8ToLocale(utf8));
}

QString QT_Locale::systemToQString(QT_SystemStringType<std::string> const& system) {
  char const* bytes = system.data();
  if (QTextCodec* codec = codecForLocale()) return codec->toUnicode(bytes, static_cast<int>(std::strlen(bytes)));
  return QString::fromLocal8Bit(bytes);
}

U_String QT_Locale::systemToUtf8(QT_SystemStringType<std::string> const& system) {
  return decodeExactly(codecForLocale(), system.str());
}

QTextCodec* QL_getUTFCodecForBOM(QTextCodec* current, std::vector<char> const& data) {
  // The longest mark that starts the data wins (FF FE 00 00 is UTF-32LE, not UTF-16LE); a mark whose codec this Qt
  // lacks is passed over for a shorter one.
  for (std::size_t n = 4; n >= 2; --n) {
    if (data.size() < n) continue;
    for (ByteOrderMark const& mark : kByteOrderMarks) {
      if (mark.length != n || std::memcmp(data.data(), mark.bytes, n) != 0) continue;
      if (QTextCodec* codec = codecByName(mark.codec)) return codec;
    }
  }
  return current;
}

U_String QL_getLanguageCountryCode() {
  static U_String code;
  static bool compute = true;
  if (compute) {
    compute = std::getenv("NO_LANG_CACHE") != nullptr;
    char const* lang = std::getenv("LANG");
    QString name = lang != nullptr ? QLocale(QString::fromLocal8Bit(lang)).name() : QLocale::system().name();
    code = U_String(name.toLocal8Bit().constData());
  }
  return code;
}

bool QT_initialize(U_String const& binDir) {
  static bool ran = false;
  static bool runAgain = false;
  static bool result = false;
  if (ran && !runAgain) return result;
  ran = true;
  runAgain = std::getenv("NO_LANG_CACHE") != nullptr;

  std::vector<U_String> dirs;
  dirs.push_back(U_FileStat::getNormalisedFilename(U_FileStat::getExecutableDir()));
  dirs.push_back(U_FileStat::getNormalisedFilename(binDir));
  QByteArray qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath).toLocal8Bit();
  dirs.push_back(U_FileStat::getNormalisedFilename(U_String(qtPlugins.constData())));
  if (char const* qtDir = std::getenv("VELK_QTDIR")) {
    dirs.push_back(U_FileStat::getNormalisedFilename(U_FileStat::join(U_String(qtDir), U_String("plugins"))));
  }

  std::vector<char const*> plugins = {"qcncodecs", "qjpcodecs", "qkrcodecs", "qtwcodecs"};
  if (std::getenv("DUMMY_CODEC") != nullptr) plugins.push_back("alxcodec");

  bool allFound = true;
  for (char const* plugin : plugins) {
    U_String file = U_FileStat::createSharedLibraryName(U_String(plugin));
    bool found = false;
    for (U_String const& dir : dirs) {
      // An unknown directory is skipped rather than searched relative to the working directory.
      if (dir.empty()) continue;
      U_String codecs = U_FileStat::join(dir, U_String("codecs"));
      if (U_FileStat::exists(U_FileStat::join(codecs, file))) {
        found = true;
        break;
      }
    }
    allFound = allFound && found;
  }

  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    if (!it->empty()) QCoreApplication::addLibraryPath(QString::fromLocal8Bit(it->c_str()));
  }

  static char unicodeMap[] = "UNICODEMAP_JP=open-ms";
  ::putenv(unicodeMap);

  result = allFound;
  return result;
}
