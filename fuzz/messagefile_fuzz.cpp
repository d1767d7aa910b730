// Fuzz target: the message file reader on arbitrary bytes, read through the same decoding stream buffer as a
// message file (locale codec, byte-order mark detection). The first byte chooses the "standard" flag. Warnings go
// to a discarded stream.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <istream>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "message/M_MessageTextInfo.h"
#include "text/QL_IUTF8Streambuf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velkfuzz::silence(std::cerr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool const standard = (data[0] & 1) != 0;
  auto* bytes = new std::stringbuf(std::string(reinterpret_cast<char const*>(data) + 1, size - 1));
  std::unique_ptr<std::streambuf> decoded(QL_getIStreambufLocale(bytes, true));
  std::istream in(decoded.get());
  M_MessageTextTable table;
  M_readMessageStream(table, in, standard);
  for (auto const& entry : table.messages) {
    if (entry.second.text.find("@@") != std::string::npos) __builtin_trap();
  }
  M_getLevelInfo().clear();
  return 0;
}
