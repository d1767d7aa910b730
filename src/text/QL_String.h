// QL_String: immutable, shared Unicode text held as UTF-8.
//
// The library's text value for everything that crosses the boundary to the operating system or the user: file
// names, arguments, option values, texts read from files. It is created from UTF-8 or from the system encoding and
// converts on demand to the system form and to the locale's 8-bit encoding (see QT_Locale). Copies share one
// implementation object, which is never modified after creation. The default value is the empty text; an empty text
// and a null one compare equal.
#ifndef VELK_TEXT_QL_STRING_H
#define VELK_TEXT_QL_STRING_H

#include <string>

#include "text/QT_SystemStringType.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

// Wide text; not converted on this platform.
using U_WideString = std::wstring;

class QL_String {
 public:
  // The shared implementation: the UTF-8 text.
  class Impl : public U_Ref {
   public:
    explicit Impl(U_String text) : utf8(std::move(text)) {}
    ~Impl() override;
    U_String const utf8;
  };

  QL_String() = default;
  explicit QL_String(U_BPtr<Impl> impl) : m_impl(std::move(impl)) {}

  // Stores the UTF-8 bytes unchanged.
  static QL_String createUTF8(U_String const& utf8);
  // bytes are in the locale's 8-bit encoding (kept unchanged when there is no locale codec).
  static QL_String createSystem(U_String const& bytes);
  // text is in the system encoding.
  static QL_String createSystem(QT_SystemStringType<std::string> const& text);
  // Wide text is not converted on this platform: the result is the empty text.
  static QL_String createSystem(U_WideString const& text);

  // True when there is no text or the text is empty.
  bool empty() const;
  // The UTF-8 text ("" when empty).
  U_String getUTF8() const;
  // The text in the system encoding (empty when empty).
  QT_SystemStringType<std::string> getSystem() const;
  // The text in the locale's 8-bit encoding ("" when empty).
  U_String getLocale8Bit() const;

  // True when the UTF-8 texts differ.
  bool compare_not_eq(QL_String const& other) const;
  // Byte-wise lexicographic order of the UTF-8 texts; on a common prefix the shorter is less.
  bool compare_less(QL_String const& other) const;

 private:
  U_BPtr<Impl> m_impl;
};

inline bool operator==(QL_String const& a, QL_String const& b) { return !a.compare_not_eq(b); }
inline bool operator!=(QL_String const& a, QL_String const& b) { return a.compare_not_eq(b); }
inline bool operator<(QL_String const& a, QL_String const& b) { return a.compare_less(b); }

#endif  // VELK_TEXT_QL_STRING_H
