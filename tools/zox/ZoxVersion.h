// The version zox reports (--version, the JSON and SARIF tool records, the HTML page): the project's version, which
// the build defines as ZOX_VERSION.
#ifndef VELK_TOOLS_ZOX_ZOXVERSION_H
#define VELK_TOOLS_ZOX_ZOXVERSION_H

#ifndef ZOX_VERSION
#define ZOX_VERSION "0.0.0"
#endif

#endif  // VELK_TOOLS_ZOX_ZOXVERSION_H
