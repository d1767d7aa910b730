// Fuzz target: the via/configuration file word reader on arbitrary bytes, with variable substitution on or off
// (first byte). Every word is read until the end of input or the unterminated-quote error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "options/C_ConfigFileReader.h"
#include "options/C_ConfigurationException.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VELK_FUZZ_A", "value with blanks", 1);
  setenv("VELK_FUZZ_E", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool expand = (data[0] & 1) == 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  C_ConfigFileReader reader;
  try {
    while (!reader.getNextFileToken(in, expand).empty()) {
    }
  } catch (C_ConfigurationException const&) {
  }
  return 0;
}
