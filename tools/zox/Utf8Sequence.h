// utf8SequenceLength: the length of the well-formed UTF-8 sequence that starts a byte range, the one test that the
// output escaping and the run store's name checks share. Well-formed means the shortest form of a scalar value:
// no overlong forms, no surrogates, nothing above U+10FFFF.
#ifndef VELK_TOOLS_ZOX_UTF8SEQUENCE_H
#define VELK_TOOLS_ZOX_UTF8SEQUENCE_H

#include <cstddef>

namespace zox {

// The length (1 to 4) of the well-formed UTF-8 sequence at p[0, size), or 0 when none starts there.
// REQUIRES: size > 0.
inline std::size_t utf8SequenceLength(unsigned char const* p, std::size_t size) {
  unsigned char const c = p[0];
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // no overlong forms
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (size < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

}  // namespace zox

#endif
