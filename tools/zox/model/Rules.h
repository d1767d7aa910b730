// Rules: how a report names a message and bands its level, the same in every output form and in the fingerprints.
//
// The rule id of a message is "M" and its number with at least four digits, with "-L<language>" when its language
// differs from the run's --language. The severity band of a message level is "error" from 7 (and the undefined
// level 99), "warning" from 4, "note" below; "warning" when levels are unknown (kUnknownLevel).
#ifndef VELK_TOOLS_ZOX_MODEL_RULES_H
#define VELK_TOOLS_ZOX_MODEL_RULES_H

#include <string>

namespace zox {

// The severity band of a message level (see above).
char const* severityOf(int level);

// The rule id of a message (see above).
std::string ruleId(int language, int number, int runLanguage);

}  // namespace zox

#endif
