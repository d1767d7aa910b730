// Rule ids and severity bands (see Rules.h).
#include "model/Rules.h"

#include <cstdio>

#include "input/MessageCatalog.h"

namespace zox {

char const* severityOf(int level) {
  if (level == kUnknownLevel) return "warning";
  if (level >= 7) return "error";
  if (level >= 4) return "warning";
  return "note";
}

std::string ruleId(int language, int number, int runLanguage) {
  std::string id;
  if (number >= 0) {
    // "M" and at least four digits, as "M%04d" gives them.
    char digits[16];
    char* const end = digits + sizeof digits;
    char* p = end;
    for (unsigned int n = static_cast<unsigned int>(number); n != 0 || end - p < 4; n /= 10)
      *--p = static_cast<char>('0' + n % 10);
    id.reserve(static_cast<std::size_t>(end - p) + 1);
    id += 'M';
    id.append(p, end);
  } else {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "M%04d", number);
    id = buffer;
  }
  if (language != runLanguage) id += "-L" + std::to_string(language);
  return id;
}

}  // namespace zox
