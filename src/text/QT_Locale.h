// Locale-dependent text codecs and conversions.
//
// QT_Locale chooses Qt text codecs from locale names (the LANG variable), from encoding keywords given by users or
// stored in files, and converts between UTF-8 (the library's internal form) and the locale's byte encoding. A null
// codec always means "bytes unchanged". Conversions through a codec stop at the first NUL byte of their input.
//
// Also here: the choice of a codec by a byte-order mark (QL_getUTFCodecForBOM), the process's language code
// (QL_getLanguageCountryCode) and the preparation of codec plug-in discovery (QT_initialize).
//
// All tables and caches are process-wide, built on first use and never locked: use from one thread at a time.
#ifndef VELK_TEXT_QT_LOCALE_H
#define VELK_TEXT_QT_LOCALE_H

#include <QtCore/QString>
#include <string>
#include <vector>

#include "text/QT_SystemStringType.h"
#include "util/U_String.h"

class QTextCodec;

class QT_Locale {
 public:
  // The codec of the process locale: the codec for LANG's value by the locale-name rules when LANG is set and gives
  // one, else Qt's locale codec. Cached until resetCodecForLocale(); a null result is computed again next time.
  static QTextCodec* codecForLocale();
  // Forgets the cached locale codec.
  static void resetCodecForLocale();
  // Whether codec is Qt's UTF-8 codec (false for null).
  static bool isUtf8(QTextCodec* codec);

  // The codec for a locale name: Qt's codec of that name or alias; else the locale-name table (case-insensitive);
  // else "ja_JP" gives EUC-JP and "Ja_JP" Shift-JIS; else a ".UTF-8"/".UTF8" suffix gives UTF-8 and a ".EUC" suffix
  // EUC-JP (suffixes ignore case). Null when nothing matches or Qt lacks the codec.
  static QTextCodec* codecForLocaleName(std::string const& name);

  // The codec for a locale name (as above) or, failing that, for one of the encoding keywords "ASC", "EUC", "NECJ",
  // "OLDJ", "NEWJ", "J213", "SJ", "UTF16", "LOC", "UTF", "UTF8" (case-sensitive). Null for anything else.
  static QTextCodec* codecForString(std::string const& name);

  // bytes decoded with codec (up to the first NUL) as UTF-8; bytes unchanged when codec is null.
  static U_String codecToUtf8(QTextCodec* codec, std::string const& bytes);
  // The four conversions between the locale's bytes and UTF-8 below take their input up to the first NUL and
  // never lose a byte: encoding what decoding gave yields the original bytes, so a file name read from the system
  // names the same file when it goes back. With a UTF-8 locale codec (or none) they leave the bytes unchanged, even
  // bytes that are not valid UTF-8; another codec converts text it decodes exactly and keeps any other text as it
  // is, and encodes valid UTF-8 only (text that is not valid UTF-8 holds such kept bytes and goes back unchanged).
  //
  // Locale 8-bit bytes to UTF-8.
  static U_String localeToUtf8(std::string const& bytes);
  // UTF-8 encoded with the locale codec.
  static U_String utf8ToLocale(std::string const& utf8);
  // utf8ToLocale(utf8) as system text.
  static QT_SystemStringType<std::string> utf8ToSystem(std::string const& utf8);
  // System bytes to UTF-8, as localeToUtf8.
  static U_String systemToUtf8(QT_SystemStringType<std::string> const& system);
  // System bytes (up to the first NUL) decoded with the locale codec, or as Qt's local 8-bit encoding when there is
  // no locale codec. For display: bytes the codec cannot decode become replacement characters.
  static QString systemToQString(QT_SystemStringType<std::string> const& system);

 private:
  static QTextCodec* m_codec_for_locale;
};

// The codec named by the byte-order mark at the start of data (the longest of the known marks wins: FF FE 00 00 is
// UTF-32LE, not UTF-16LE); current when data starts with no known mark or holds fewer than 2 bytes.
QTextCodec* QL_getUTFCodecForBOM(QTextCodec* current, std::vector<char> const& data);

// The user's language and country code, e.g. "ja_JP": the name of the locale made from LANG (or of the system
// locale when LANG is unset), in the locale's 8-bit encoding. Computed once per process, or on every call while the
// environment variable NO_LANG_CACHE is set.
U_String QL_getLanguageCountryCode();

// Prepares discovery of the East-Asian codec plug-ins: searches the executable's directory, binDir, Qt's plug-in
// directory and $VELK_QTDIR/plugins for codecs/libqcncodecs.so, libqjpcodecs.so, libqkrcodecs.so, libqtwcodecs.so
// (and libalxcodec.so when DUMMY_CODEC is set), adds those directories to Qt's library path and puts
// UNICODEMAP_JP=open-ms into the environment. Returns true when every plug-in library was found. Runs once; a later
// call runs again only when NO_LANG_CACHE was set during the previous run, else it returns the cached result.
// A missing plug-in is harmless (Qt 5 has its East-Asian codecs built in) and prints nothing.
bool QT_initialize(U_String const& binDir);

#endif  // VELK_TEXT_QT_LOCALE_H
