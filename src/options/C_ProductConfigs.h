// Where an installed analyser finds its files: the binary, help and output directories named by product-specific
// environment variables, the configuration file, the message files with their language variants, localised
// resource directories and the implicit header. All functions are static; each one that takes a C_Product or a
// C_CmdArgs also exists without it, using the current product (C_Product::getGlobal()) or the global argument set
// (C_CmdArgs::getGlobal()). The main-source-file registry (C_MainSourceFiles.h) comes with this header.
//
// Localised variants: from the language-country code of the current locale (e.g. ja_JP) and a separator ('_' for
// directories, '.' for message files) the candidates are, in the order they are tried: "jp<sep>euc" or "jp<sep>sj"
// when the locale's codec is EUC-JP or Shift-JIS, then the whole code, then its first two characters (the language)
// when the code is longer than two characters.
//
// Errors: anything located in the binary directory requires its variable; when it is unset the lookup throws
// C_ConfigurationException "\nERROR: <variable> environment variable not found\n". Unset help or output variables
// are not errors (empty help path, output path "."). An invalid product (or an argument set of one) throws
// C_ConfigurationException with an empty message, as validation does.
#ifndef VELK_OPTIONS_C_PRODUCTCONFIGS_H
#define VELK_OPTIONS_C_PRODUCTCONFIGS_H

#include "location/U_Location.h"
#include "options/C_MainSourceFiles.h"
#include "text/QL_String.h"
#include "util/U_String.h"

class C_CmdArgs;
class C_Product;

// Fixed lines of the implicit header "implicit.h" in the binary directory; the value n designates line 1, 11, 21,
// 35, 45, 54, 65 or 70.
enum ImplicitFileLine {
  ImplicitFileLine1 = 0,
  ImplicitFileLine11 = 1,
  ImplicitFileLine21 = 2,
  ImplicitFileLine35 = 3,
  ImplicitFileLine45 = 4,
  ImplicitFileLine54 = 5,
  ImplicitFileLine65 = 6,
  ImplicitFileLine70 = 7
};

class C_ProductConfigs {
 public:
  // The binary-directory variable name ("ZOCBIN", "ZOCPPBIN").
  static U_String getBinEnvVariable(C_Product const& product);
  static U_String getBinEnvVariable();
  // The variable's value, normalised. Throws C_ConfigurationException when the variable is unset.
  static QL_String getBinDirectory(C_Product const& product);
  static QL_String getBinDirectory();
  // The configuration name ("ruv", "duver").
  static U_String getConfigName(C_Product const& product);
  static U_String getConfigName();
  // The configuration file: <binary directory>/<configuration name>.cfg. Throws like getBinDirectory.
  static QL_String getConfigFilename(C_Product const& product);
  static QL_String getConfigFilename();
  // The key name ("ruv", "duver").
  static U_String getKeyName(C_Product const& product);
  static U_String getKeyName();

  // The help-directory variable name and the localised help directory (the first existing help_<suffix> below the
  // variable's directory, else that directory); empty when the variable is unset.
  static U_String getHelpEnvVariable(C_Product const& product);
  static U_String getHelpEnvVariable();
  static QL_String getHelpPath(C_Product const& product);
  static QL_String getHelpPath();
  // The usrpath option's value if it was given, else empty.
  static QL_String getUserHelpPath(C_CmdArgs const& args);
  static QL_String getUserHelpPath();

  // The output-directory variable name; the output path: the outputpath option if not empty, else the variable's
  // value normalised, else ".".
  static U_String getOutputPathEnvVariable(C_Product const& product);
  static U_String getOutputPathEnvVariable();
  static QL_String getOutputPath(C_CmdArgs const& args);
  static QL_String getOutputPath();

  // The product's message file: the first readable <bin>/<config>.<suffix>.msg, else <bin>/<config>.msg (which
  // need not exist). Throws like getBinDirectory.
  static QL_String getMessageFilename(C_Product const& product);
  static QL_String getMessageFilename();
  // The user message file for the usrfile option, looked up in the usrpath directory if given, else the binary
  // directory.
  static QL_String getUserMessageFilename(C_CmdArgs const& args);
  static QL_String getUserMessageFilename();
  // The user message file: the first readable <directory>/<config>.usr.<suffix>.<usrfileValue>, else
  // <directory>/<config>.usr.<usrfileValue>; when that is not readable either, the same search in the binary
  // directory decides. Throws like getBinDirectory.
  static QL_String getUserMessageFilename(C_Product const& product, QL_String const& usrfileValue,
                                          QL_String const& directory);
  static QL_String getUserMessageFilename(QL_String const& usrfileValue, QL_String const& directory);

  // A localised directory below the value of the environment variable `variable` (the first existing
  // <value>/<suffix>, else the value normalised); `defaultDirectory` (system encoding) when it is unset.
  static QL_String getResourceDir(U_String const& variable, U_String const& defaultDirectory);

  // The location (line of `line`, column 0) in the real path of implicit.h in the binary directory. Computed once
  // per line, or on every call when the debug option holds "always-first". Throws like getBinDirectory.
  static U_Location getImplicitFile(C_CmdArgs const& args, ImplicitFileLine line);
  static U_Location getImplicitFile(ImplicitFileLine line);
};

#endif
