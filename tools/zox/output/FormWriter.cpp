// What the output forms share (see FormWriter.h).
#include "output/FormWriter.h"

namespace zox {

namespace {

char const* const kFlagNames[] = {"suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline", "macro-hidden"};

}  // namespace

char const* const kSuppressedByReviewName = "suppressed-by-review";

Review const* reviewOf(WriterSettings const& settings, std::uint64_t fingerprint) {
  Reviews const* reviews = settings.selection ? settings.selection->reviews() : nullptr;
  if (!reviews) return nullptr;
  auto const found = reviews->find(fingerprint);
  return found == reviews->end() ? nullptr : &found->second;
}

std::vector<std::string> flagNames(unsigned int flags) {
  std::vector<std::string> names;
  for (int bit = 0; bit < 4; ++bit) {
    if (flags & (1u << bit)) names.push_back(kFlagNames[bit]);
  }
  return names;
}

}  // namespace zox
