// SarifHelp: the help URI of a SARIF rule (reportingDescriptor.helpUri), from a template the user gives or from the
// message file.
//
// A template (--help-uri-template) is an absolute URI in which "{id}" stands for the rule id ("M2012"), "{number}"
// for the message number and "{language}" for its language; "{{" and "}}" for literal braces. Anything else in
// braces is an error, so that a typo does not put a literal "{nubmer}" into every rule.
//
// Without a template, a message whose second text (after "@@" in the message file) holds an http or https URI gets
// that URI: the first run of characters that URIs allow, starting at "http://" or "https://".
#ifndef VELK_TOOLS_ZOX_OUTPUT_SARIFHELP_H
#define VELK_TOOLS_ZOX_OUTPUT_SARIFHELP_H

#include <string>

namespace zox {

// Checks a template; false with the reason in error when it is not an absolute URI ("scheme:...", scheme letters,
// digits, '+', '-', '.' after a letter) or has a placeholder other than those above.
bool checkHelpUriTemplate(std::string const& uriTemplate, std::string& error);

// The template (checked) with its placeholders replaced.
std::string expandHelpUri(std::string const& uriTemplate, std::string const& ruleId, int number, int language);

// The first http or https URI in a message's second text; empty when there is none.
std::string helpUriInText(std::string const& text);

}  // namespace zox

#endif
