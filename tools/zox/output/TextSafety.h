// TextSafety: how zox turns arbitrary bytes (parameter texts, file names and message texts copied from sources in any
// encoding) into output that is always well formed.
//
// One rule for every output form: each byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD (the
// replacement character, bytes EF BF BD). Overlong forms, UTF-16 surrogates (U+D800 to U+DFFF) and values above
// U+10FFFF are not well formed, so each of their bytes becomes one U+FFFD; a truncated sequence gives one U+FFFD
// per byte it has. Well-formed text passes unchanged.
//
// The JSON and SARIF writers apply the rule to every string and leave the escaping of control characters to the
// JSON writer. The text form also keeps every record on one line and lets no text drive the terminal: after the
// rule, the control characters are written as escapes ("\n", "\r", "\t", other C0 controls and DEL as "\xNN"), the
// C1 controls U+0080 to U+009F (NEL, CSI, OSC, ST among them) as "\u0080" to "\u009f", and the Unicode line
// breaks LS and PS as "\u2028", "\u2029". A byte 0x80 to 0x9F that is not part of a well-formed sequence is
// replaced by the rule above, so it never reaches the output either.
#ifndef VELK_TOOLS_ZOX_OUTPUT_TEXTSAFETY_H
#define VELK_TOOLS_ZOX_OUTPUT_TEXTSAFETY_H

#include <cstddef>
#include <string>

namespace zox {

// True when text is well-formed UTF-8 throughout.
bool isValidUtf8(char const* text, std::size_t size);

// text with the replacement rule applied; appended to out (out is not cleared).
void appendValidUtf8(std::string& out, char const* text, std::size_t size);
std::string validUtf8(std::string const& text);

// text with the replacement rule applied and line breaks and C0 and C1 control characters escaped (text form).
std::string singleLine(std::string const& text);

}  // namespace zox

#endif
