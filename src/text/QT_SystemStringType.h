// QT_SystemStringType: text in the system encoding (the byte encoding of the process locale), kept apart from UTF-8
// text by its type. The library uses it with std::string; it is what file-system calls and the standard streams of
// the host program receive.
#ifndef VELK_TEXT_QT_SYSTEMSTRINGTYPE_H
#define VELK_TEXT_QT_SYSTEMSTRINGTYPE_H

#include <cstring>
#include <ostream>
#include <utility>

template <class S>
class QT_SystemStringType {
 public:
  QT_SystemStringType() = default;
  explicit QT_SystemStringType(S text) : m_text(std::move(text)) {}

  // The NUL-terminated bytes.
  typename S::value_type const* data() const { return m_text.c_str(); }
  bool empty() const { return m_text.empty(); }
  typename S::size_type length() const { return m_text.length(); }
  // The underlying bytes.
  S const& str() const { return m_text; }

  // True when the lengths or the bytes differ.
  bool compare_not_eq(QT_SystemStringType const& other) const { return m_text != other.m_text; }
  bool operator==(QT_SystemStringType const& other) const { return !compare_not_eq(other); }
  bool operator!=(QT_SystemStringType const& other) const { return compare_not_eq(other); }

 private:
  S m_text;
};

// Writes the bytes up to the first NUL; a null text sets the stream's fail bit instead.
template <class S>
std::ostream& operator<<(std::ostream& os, QT_SystemStringType<S> const& text) {
  char const* bytes = text.data();
  if (bytes == nullptr) {
    os.setstate(std::ios::failbit);
    return os;
  }
  return os.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
}

#endif  // VELK_TEXT_QT_SYSTEMSTRINGTYPE_H
