// CodeClimateWriter: the Code Climate form of a report, the JSON array of issues that GitLab's code quality report
// reads. One issue per active top-level diagnostic (suppressed and hidden ones are left out: the form has no place
// for a suppression), in report order:
//
//   {"type": "issue", "check_name": RULE ID, "description": MESSAGE, "fingerprint": FINGERPRINT,
//    "severity": SEVERITY, "location": {"path": PATH, "lines": {"begin": LINE}}}
//
// The rule id and the fingerprint are those of the other forms (ReportWriter.h, Fingerprints.h), so an issue keeps
// its identity from one pipeline to the next exactly as the SARIF and JSON results do. PATH is relative to the source
// root when the file lies below it (as shown in every form), LINE is the diagnostic's line (1 when it has none).
// Texts follow the replacement rule of TextSafety.h, so the array is valid UTF-8 JSON for any bytes. With a baseline
// the issues are those the selection keeps (all, or the new ones with --new-only); GitLab compares the issues of
// two pipelines by fingerprint itself.
#ifndef VELK_TOOLS_ZOX_OUTPUT_CODECLIMATEWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_CODECLIMATEWRITER_H

#include <memory>

#include "input/MessageCatalog.h"
#include "output/FormWriter.h"
#include "output/OutputSink.h"

namespace zox {

// The Code Climate severity of a message level: "info" below 4 (notes), "minor" from 4 to 6 (warnings), "major"
// from 7 to 8 (errors) and for the undefined level 99, "critical" from 9 to 98 (fatal), "blocker" from 100;
// "minor" when levels are unknown (kUnknownLevel), the warning band as in the other forms.
char const* codeClimateSeverity(int level);

std::unique_ptr<FormWriter> makeCodeClimateWriter(OutputSink& out, MessageCatalog& catalog,
                                                  WriterSettings const& settings);

}  // namespace zox

#endif
