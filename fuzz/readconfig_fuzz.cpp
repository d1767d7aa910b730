// Fuzz target: readConfiguration on arbitrary bytes. The first byte picks the section table and whether variables
// are expanded; the rest is the file. Reports go to a discarded stream; the variables are reset after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "options/C_AnalyserConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velkfuzz::silence(std::cout);
  setenv("VELK_FUZZ_A", "value", 1);
  setenv("VELK_FUZZ_LONG", std::string(600, 'L').c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static sCfgDef* const tables[] = {ruv1Config, duverConfig, zojConfig, zofConfig, zodConfig};
  sCfgDef* table = tables[data[0] % 5];
  bool expand = (data[0] & 0x80) == 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  readConfiguration(in, table, expand);
  // Whatever was left must still be readable.
  std::string rest(std::istreambuf_iterator<char>(in), {});
  cfgResetDefaults();
  return 0;
}
