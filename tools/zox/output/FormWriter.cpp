// What the output forms share (see FormWriter.h).
#include "output/FormWriter.h"

namespace zox {

namespace {

char const* const kFlagNames[] = {"suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline", "macro-hidden"};

}  // namespace

std::vector<std::string> flagNames(unsigned int flags) {
  std::vector<std::string> names;
  for (int bit = 0; bit < 4; ++bit) {
    if (flags & (1u << bit)) names.push_back(kFlagNames[bit]);
  }
  return names;
}

}  // namespace zox
