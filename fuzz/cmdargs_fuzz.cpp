// Fuzz target: the argument loop on arbitrary words. The first byte picks the product; the rest is a list of words
// separated by line feeds, read by C_CmdArgs::process as an argument stream. Every word must end as a value, a
// message or a C_ConfigurationException; the settings listing of the result must be printable.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "options/C_CmdArgs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velkfuzz::silence(std::cout);
  velkfuzz::silence(std::cerr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static char const* const products[] = {"ruv", "duver"};
  C_CmdArgs args(products[data[0] % 2]);
  std::istringstream words(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  C_OrphanStringHandler orphans;
  try {
    args.process(words, orphans);
  } catch (C_ConfigurationException const&) {
    // errorinvalidcfgarg or errorinvalidcfgvalue ended processing
  }
  std::ostringstream listing;
  args.displaySettings(listing);
  return 0;
}
