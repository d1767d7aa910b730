// Decodes arbitrary bytes through QL_IUTF8Streambuf. The first input byte chooses the codec, the second the buffer
// and put-back sizes and whether a byte-order mark may replace the codec. Every refill must terminate, the output
// must be valid UTF-8 whenever a codec is in use, and put-back of the guaranteed bytes must give them back.
#include <QtCore/QTextCodec>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "text/QL_IUTF8Streambuf.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static char const* const codecs[] = {"UTF-8",  "UTF-16LE",  "UTF-16BE", "UTF-32LE", "UTF-32BE",    "UTF-16",
                                       "EUC-JP", "Shift-JIS", "EUC-KR",   "GB18030",  "ISO 2022-JP", nullptr};
  static const unsigned long bufferSizes[] = {1, 2, 3, 7, 1024};
  if (size < 2) return 0;
  char const* name = codecs[data[0] % (sizeof codecs / sizeof codecs[0])];
  unsigned long bufferSize = bufferSizes[data[1] % 5];
  unsigned long putBack = (data[1] >> 3) % 10;
  bool autoDetect = (data[1] & 0x80) != 0;
  std::stringbuf source(std::string(reinterpret_cast<char const*>(data + 2), size - 2));
  QTextCodec* codec = name ? QTextCodec::codecForName(name) : nullptr;
  QL_IUTF8Streambuf buf(&source, false, codec, U_StrongType<bool, AUTO_DETECT_UTF_CODEC>(autoDetect), bufferSize,
                        putBack);

  std::string out;
  const std::size_t limit = 4 * size + 16;
  std::size_t guaranteed = putBack == 0 ? 1 : putBack;
  for (int c = buf.sbumpc(); c != EOF; c = buf.sbumpc()) {
    out += static_cast<char>(c);
    if (out.size() > limit) std::abort();  // more output than any decoding can produce
    if (out.size() % 97 == 0) {
      std::size_t back = std::min(guaranteed, out.size());
      for (std::size_t i = 0; i < back; ++i) {
        if (buf.sungetc() == EOF) std::abort();
      }
      for (std::size_t i = back; i > 0; --i) {
        if (buf.sbumpc() != static_cast<unsigned char>(out[out.size() - i])) std::abort();
      }
    }
  }
  if (buf.codec() != nullptr) {
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(out.data(), static_cast<int>(out.size()), &state);
    if (state.invalidChars != 0) std::abort();
  }
  return 0;
}
