// TextWriter: the text form of a report, one line per record, "FILE:LINE:COL: SEVERITY: MESSAGE [LEVELNAME NUMBER]",
// the form that editors' and CI problem matchers read. SEVERITY is error, warning or note (the bands of severityOf),
// LEVELNAME and NUMBER are the message's own level name and number. A top-level record is followed by its
// sub-records (include, macro, instantiation and call chains, sub-message lists), depth first, each on a line of its
// own in the same form. A record without a location shows "<no location>" for FILE:LINE:COL. Suppressed and hidden
// diagnostics are left out unless showSuppressed is set; they are then marked at the end of their line
// ("[suppressed by comment]", "[suppressed by baseline]", "[hidden by pragma]", "[hidden in macro expansion]"). When
// a baseline is compared, top-level lines end in "[new]" or "[unchanged]", the absent diagnostics follow the files as
// lines of their own marked "[absent]", and a line "Compared with the baseline: N new, M unchanged, K absent"
// precedes the summary; with statistics their block comes before that. A closing summary line ends the report.
// Control characters and line breaks in any text are escaped, so a record never spans two lines.
#ifndef VELK_TOOLS_ZOX_OUTPUT_TEXTWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_TEXTWRITER_H

#include <cstddef>
#include <memory>
#include <string>

#include "output/FormWriter.h"

namespace zox {

// The line that closes the comparison in the text form: "Compared with the baseline: N new, M unchanged, K absent".
std::string comparisonLine(ComparisonCounts const& counts);

// The summary line that closes the text form (without a line feed).
std::string summaryLine(Summary const& summary, std::size_t failures);

std::unique_ptr<FormWriter> makeTextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
