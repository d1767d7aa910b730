// Message texts for the results client: how a message text and a diagnostic's parameter texts become one line.
//
// Placeholder syntax of message texts: "%N" (N one or more decimal digits, counting from 1) stands for the N-th
// parameter; "%%" stands for a single '%'. A '%' followed by anything else is kept as written, and so is a "%N"
// whose N is 0 or larger than the number of parameters. A text with at least one "%N" (N from 1) gets its
// parameters placed into it; after a text without any, the non-empty parameters are listed as
// " [first, second, ...]", leaving out the "<subdiags>" stand-in of a sub-diagnostic list (its entries are shown as
// sub-diagnostics instead).
#ifndef VELK_TOOLS_ZOX_MESSAGETEXT_H
#define VELK_TOOLS_ZOX_MESSAGETEXT_H

#include <string>
#include <vector>

namespace zox {

// The parameter text that stands for a sub-diagnostic list in a client record.
extern char const* const kSubDiagnosticsParameter;

// Returns text with its placeholders replaced by parameters, or with the parameters listed after it (rules above).
std::string formatMessageText(std::string const& text, std::vector<std::string> const& parameters);

// True when text holds at least one "%N" placeholder with N from 1.
bool hasPlaceholders(std::string const& text);

}  // namespace zox

#endif
