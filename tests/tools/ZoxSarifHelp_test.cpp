// Help URIs of SARIF rules: templates checked and expanded, and URIs found in a message's second text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/SarifHelp.h"

namespace {

TEST(ZoxSarifHelpTest, TemplatesAreCheckedAndExpanded) {
  struct Case {
    std::string uriTemplate;
    std::string expanded;  // empty: refused, error starts with the text below
    std::string error;
  };
  std::vector<Case> const cases = {
      {"https://docs.example.org/rules/{id}.html", "https://docs.example.org/rules/M2012.html", ""},
      {"https://x.example/m?n={number}&l={language}#{id}", "https://x.example/m?n=2012&l=1#M2012", ""},
      {"file:///usr/share/doc/rules/{{{id}}}", "file:///usr/share/doc/rules/{M2012}", ""},
      {"urn:x-rules:{id}", "urn:x-rules:M2012", ""},
      {"docs/{id}.html", "", "'docs/{id}.html' is not an absolute URI"},
      {"https:", "", "'https:' is not an absolute URI"},
      {"https://x.example/{nubmer}", "", "'https://x.example/{nubmer}': unknown placeholder '{nubmer}'"},
      {"https://x.example/{id", "", "'https://x.example/{id': a '{' without its '}'"},
      {"https://x.example/id}", "", "'https://x.example/id}': a '}' without its '{'"},
      {"https://x.example/a b/{id}", "", "'https://x.example/a b/{id}' holds a character that a URI does not allow"},
      {"https://x.example/\xc3\xa9", "", "'https://x.example/\xc3\xa9' holds a character"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.uriTemplate);
    std::string error;
    bool const ok = zox::checkHelpUriTemplate(c.uriTemplate, error);
    EXPECT_EQ(ok, !c.expanded.empty());
    if (ok) {
      EXPECT_EQ(zox::expandHelpUri(c.uriTemplate, "M2012", 2012, 1), c.expanded);
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

TEST(ZoxSarifHelpTest, TheFirstWebUriOfAMessageTextIsItsHelp) {
  struct Case {
    std::string text;
    std::string uri;
  };
  std::vector<Case> const cases = {
      {"See https://docs.example.org/m/2012.html.", "https://docs.example.org/m/2012.html"},
      {"(details: http://x.example/a?b=c&d=e), and https://y.example/", "http://x.example/a?b=c&d=e"},
      {"Uses ftp://x.example/ only", ""},
      {"https:// alone", ""},
      {"https://x.example/\"><script>", "https://x.example/"},
      {"", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zox::helpUriInText(c.text), c.uri);
  }
}

}  // namespace
