// JunitWriter: the JUnit XML form of a report, for the test-report views of CI services.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <testsuites name="zox" tests="T" failures="F" errors="E">
//     <testsuite name="zox" tests="T" failures="F" errors="E" skipped="0">
//       <testcase classname="zox" name="PATH" file="PATH">
//         <failure type="RULE ID" message="LINE:COL: SEVERITY: MESSAGE [LEVELNAME NUMBER]">TEXT</failure>...
//       </testcase>...
//       <testcase classname="zox" name="SOURCE"><error type="load" message="WHY"/></testcase>...
//     </testsuite>
//   </testsuites>
//
// One test case per reported file, in path order (PATH as shown in every form: relative to the source root when
// below it), then one per source whose error file could not be loaded, with an error. A file's test case has a
// failure per active top-level diagnostic (not suppressed, not hidden) whose level reaches the --fail-on-level gate,
// or per active one when no gate is given; a file whose diagnostics are all below the gate, suppressed or hidden
// passes. A failure's text is the diagnostic's lines in the text form (its location history and sub-message lists
// below it), so a reader sees the same as in the terminal. The counts head the document, so the test cases are held
// until the end of the report (about the size of the text form's lines for the failures).
//
// Any bytes in, well-formed XML out: every text follows the replacement rule of TextSafety.h, characters XML 1.0
// does not allow (the C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF) become U+FFFD,
// markup characters are written as entities, and in attribute values tab, line feed and carriage return are written
// as character references so that no parser normalises them away.
#ifndef VELK_TOOLS_ZOX_OUTPUT_JUNITWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_JUNITWRITER_H

#include <memory>
#include <string>

#include "input/MessageCatalog.h"
#include "output/FormWriter.h"
#include "output/OutputSink.h"

namespace zox {

// text as XML character data (attribute false) or as an attribute value in double quotes (attribute true), by the
// rules above.
std::string xmlEscaped(std::string const& text, bool attribute);

// Whether an active top-level diagnostic of this level is a failure: failOnLevel < 0 (no gate) makes every one a
// failure, else those of level failOnLevel or more.
bool junitFailure(int level, int failOnLevel);

std::unique_ptr<FormWriter> makeJunitWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
