// Interns the lines of the input as identifiers and as int keys (bytes + 1) and checks that every text maps to one
// stored copy; parses the first line as a number-range list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "util/U_Identifier.h"
#include "util/U_KeyTable.h"
#include "util/U_NumberRangeList.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string input(reinterpret_cast<char const*>(data), size);
  U_IdentifierTable identifiers;
  U_KeyTable<int> keys;
  std::map<std::string, char const*> seen;
  std::map<std::string, U_KeyNode<int> const*> seenKeys;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    start = end + 1;

    std::string text = line.substr(0, line.find('\0'));
    char const* id = identifiers.getIdentifier(line.c_str()).c_str();
    if (text != id) std::abort();
    auto known = seen.emplace(text, id);
    if (known.first->second != id) std::abort();

    std::vector<int> elements;
    for (unsigned char c : line) elements.push_back(int(c) + 1);
    U_KeyNode<int> const* node = keys.getKey(elements.data(), int(elements.size()));
    if (node->length != int(elements.size()) + 1) std::abort();
    if (!elements.empty() && std::memcmp(node->key, elements.data(), elements.size() * sizeof(int)) != 0) std::abort();
    auto knownKey = seenKeys.emplace(line, node);
    if (knownKey.first->second != node) std::abort();
  }

  // Ranges may expand to 20000 numbers each: keep the text short.
  std::string ranges = input.substr(0, std::min<std::size_t>(input.find('\n'), 64));
  std::vector<int> numbers;
  U_NumberRangeList(numbers).parseRangeList(ranges);
  return 0;
}
