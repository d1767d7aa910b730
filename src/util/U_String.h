// U_String: the byte string used throughout the library, a std::string with nothing added. Its text is UTF-8
// unless an operation says otherwise. Constructing it from a null character pointer gives the empty string.
#ifndef VELK_UTIL_U_STRING_H
#define VELK_UTIL_U_STRING_H

#include <functional>
#include <string>
#include <utility>

class U_String : public std::string {
 public:
  using std::string::string;

  U_String() {}
  // Copies the NUL-terminated text; a null pointer gives the empty string.
  U_String(char const* text) : std::string(text ? text : "") {}
  U_String(std::string const& s) : std::string(s) {}
  U_String(std::string&& s) : std::string(std::move(s)) {}
};

namespace std {
template <>
struct hash<U_String> {
  size_t operator()(U_String const& s) const { return hash<std::string>()(s); }
};
}  // namespace std

#endif
