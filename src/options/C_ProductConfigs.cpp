// Product file locations: environment look-ups, localised variants and the implicit-header locations.
#include "options/C_ProductConfigs.h"

#include <vector>

#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "options/C_Options.h"
#include "options/C_Product.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"
#include "text/QT_Locale.h"
#include "util/U_StringUtil.h"

namespace {

// The product's row. An invalid product (an executable name that selects none) has no files: it is reported as a
// configuration error with an empty message, as validation reports it.
C_ProductTableEntry const& rowOf(C_Product const& product) {
  // An invalid product throws here before getTableEntry is reached, so every accessor below that
  // reads a row field fails in the same way, with an empty message.
  if (!product.isValid()) throw C_ConfigurationException(U_String());
  return product.getTableEntry();
}

// Interprets the literal as UTF-8; used for the fixed names and extensions such as "cfg", "msg",
// "usr", "implicit.h" and ".".
QL_String utf8(char const* text) { return QL_String::createUTF8(U_String(text)); }

// The value of an environment variable as a normalised path; empty when unset.
QL_String envPath(U_String const& variable) {
  char const* value = U_SystemEnvStrings(variable);
  // Null means the variable is unset, and only then is the result empty without going through
  // normalisation.
  if (!value) return QL_String();
  return QL_FileStat::getNormalisedFilename(QL_String::createSystem(U_String(value)));
}

// The localised suffixes of the current locale in the order they are tried (see the header).
std::vector<U_String> languageSuffixes(char const* separator) {
  // Function-local statics, so the two codecs are looked up once per process; after that they are
  // only compared by pointer with the locale's codec.
  static QTextCodec* const eucJp = QT_Locale::codecForString("EUC-JP");
  static QTextCodec* const shiftJis = QT_Locale::codecForString("Shift-JIS");
  std::vector<U_String> suffixes;
  QTextCodec* codec = QT_Locale::codecForLocale();
  // The null test on codec keeps an unknown locale codec from matching a codec that could not be
  // found. Example: a Shift-JIS locale with code "ja_JP" and separator "_" yields "jp_sj", then
  // "ja_JP", then "ja".
  if (codec && codec == eucJp) suffixes.push_back(U_String("jp") + separator + "euc");
  if (codec && codec == shiftJis) suffixes.push_back(U_String("jp") + separator + "sj");
  U_String code = QL_getLanguageCountryCode();
  // An empty code adds nothing here and fails the length test below too, so without a codec match
  // the list is empty and callers fall straight back to the unlocalised name.
  if (!code.empty()) suffixes.push_back(code);
  if (code.size() > 2) suffixes.push_back(code.substr(0, 2));
  return suffixes;
}

// The first existing directory <directory>/<prefix><suffix>, else `directory`.
QL_String localisedDirectory(QL_String const& directory, char const* prefix) {
  // Example: directory /opt/h with prefix "help_" tries /opt/h/help_jp_sj, /opt/h/help_ja_JP and
  // /opt/h/help_ja in that order; getResourceDir passes an empty prefix, so its candidates are the
  // bare suffixes.
  for (U_String const& suffix : languageSuffixes("_")) {
    QL_String candidate = QL_FileStat::join(directory, QL_String::createUTF8(U_String(prefix) + suffix));
    if (QL_FileStat::isDirectory(candidate)) return candidate;
  }
  return directory;
}

// The first readable <base>.<suffix>.<ext>, else <base>.<ext>.
QL_String localisedFile(QL_String const& base, QL_String const& ext) {
  for (U_String const& suffix : languageSuffixes(".")) {
    // The suffix goes between base and extension: base /b/ruv, suffix ja and ext msg give
    // /b/ruv.ja.msg. The fallback /b/ruv.msg below is returned without any readability check.
    QL_String candidate = QL_FileStat::addExt(QL_FileStat::addExt(base, QL_String::createUTF8(suffix)), ext);
    if (QL_FileStat::canRead(candidate)) return candidate;
  }
  return QL_FileStat::addExt(base, ext);
}

QL_String userMessageFileIn(C_Product const& product, QL_String const& usrfileValue, QL_String const& directory) {
  // Builds <directory>/<config>.usr; the usrfile value then serves as the final extension, with
  // the language suffix inserted before it.
  QL_String base = QL_FileStat::addExt(QL_FileStat::join(directory, utf8(rowOf(product).configName)), utf8("usr"));
  return localisedFile(base, usrfileValue);
}

// The option set of `args`; an argument set of an invalid product has none and is reported like rowOf does.
C_Options& optionsOf(C_CmdArgs const& args) {
  // Checked before getOptions so that an argument set of an invalid product raises the same
  // empty-message exception as rowOf.
  if (!args.getProd().isValid()) throw C_ConfigurationException(U_String());
  return args.getOptions();
}

C_Product const& currentProduct() { return C_Product::getGlobal(); }

C_CmdArgs const& globalArgs() { return C_CmdArgs::getGlobal(); }

}  // namespace

U_String C_ProductConfigs::getBinEnvVariable(C_Product const& product) {
  return U_String(rowOf(product).binEnvVariable);
}
U_String C_ProductConfigs::getBinEnvVariable() { return getBinEnvVariable(currentProduct()); }

QL_String C_ProductConfigs::getBinDirectory(C_Product const& product) {
  U_String variable = getBinEnvVariable(product);
  // Tested explicitly because envPath would turn an unset variable into an empty directory without
  // complaint; here that case becomes an error that names the variable.
  if (!U_SystemEnvStrings(variable))
    throw C_ConfigurationException(U_String("\nERROR: " + variable + " environment variable not found\n"));
  return envPath(variable);
}
QL_String C_ProductConfigs::getBinDirectory() { return getBinDirectory(currentProduct()); }

U_String C_ProductConfigs::getConfigName(C_Product const& product) { return U_String(rowOf(product).configName); }
U_String C_ProductConfigs::getConfigName() { return getConfigName(currentProduct()); }

QL_String C_ProductConfigs::getConfigFilename(C_Product const& product) {
  return QL_FileStat::addExt(QL_FileStat::join(getBinDirectory(product), utf8(rowOf(product).configName)), utf8("cfg"));
}
QL_String C_ProductConfigs::getConfigFilename() { return getConfigFilename(currentProduct()); }

U_String C_ProductConfigs::getKeyName(C_Product const& product) { return U_String(rowOf(product).keyName); }
U_String C_ProductConfigs::getKeyName() { return getKeyName(currentProduct()); }

U_String C_ProductConfigs::getHelpEnvVariable(C_Product const& product) {
  return U_String(rowOf(product).helpEnvVariable);
}
U_String C_ProductConfigs::getHelpEnvVariable() { return getHelpEnvVariable(currentProduct()); }

QL_String C_ProductConfigs::getHelpPath(C_Product const& product) {
  // An unset help variable yields an empty path, not an exception.
  QL_String directory = envPath(getHelpEnvVariable(product));
  if (directory.empty()) return QL_String();
  return localisedDirectory(directory, "help_");
}
QL_String C_ProductConfigs::getHelpPath() { return getHelpPath(currentProduct()); }

QL_String C_ProductConfigs::getUserHelpPath(C_CmdArgs const& args) {
  C_OptionFilename& usrpath = C_getArgUsrPath(optionsOf(args));
  // There is no fallback: when the option was not given, the result is empty.
  return usrpath.isSet() ? usrpath.str() : QL_String();
}
QL_String C_ProductConfigs::getUserHelpPath() { return getUserHelpPath(globalArgs()); }

U_String C_ProductConfigs::getOutputPathEnvVariable(C_Product const& product) {
  return U_String(rowOf(product).outputPathEnvVariable);
}
U_String C_ProductConfigs::getOutputPathEnvVariable() { return getOutputPathEnvVariable(currentProduct()); }

QL_String C_ProductConfigs::getOutputPath(C_CmdArgs const& args) {
  QL_String const& option = C_getArgOutputPath(optionsOf(args)).str();
  // An empty option value counts as absent, so the environment and then "." decide.
  if (!option.empty()) return option;
  // Only reached once optionsOf has accepted the product, so rowOf cannot throw here.
  QL_String fromEnvironment = envPath(getOutputPathEnvVariable(args.getProd()));
  if (!fromEnvironment.empty()) return fromEnvironment;
  return utf8(".");
}
QL_String C_ProductConfigs::getOutputPath() { return getOutputPath(globalArgs()); }

QL_String C_ProductConfigs::getMessageFilename(C_Product const& product) {
  return localisedFile(QL_FileStat::join(getBinDirectory(product), utf8(rowOf(product).configName)), utf8("msg"));
}
QL_String C_ProductConfigs::getMessageFilename() { return getMessageFilename(currentProduct()); }

QL_String C_ProductConfigs::getUserMessageFilename(C_CmdArgs const& args) {
  C_OptionFilename& usrpath = C_getArgUsrPath(optionsOf(args));
  // The conditional evaluates getBinDirectory only when usrpath is unset, so at this step an unset
  // binary variable throws only in that case.
  QL_String directory = usrpath.isSet() ? usrpath.str() : getBinDirectory(args.getProd());
  return getUserMessageFilename(args.getProd(), C_getArgUsrFile(optionsOf(args)).str(), directory);
}
QL_String C_ProductConfigs::getUserMessageFilename() { return getUserMessageFilename(globalArgs()); }

QL_String C_ProductConfigs::getUserMessageFilename(C_Product const& product, QL_String const& usrfileValue,
                                                   QL_String const& directory) {
  QL_String found = userMessageFileIn(product, usrfileValue, directory);
  // When the first search finds nothing readable, the result of the repeated search in the binary
  // directory is returned unchecked. That call can throw even when the directory came from
  // usrpath.
  if (QL_FileStat::canRead(found)) return found;
  return userMessageFileIn(product, usrfileValue, getBinDirectory(product));
}
QL_String C_ProductConfigs::getUserMessageFilename(QL_String const& usrfileValue, QL_String const& directory) {
  return getUserMessageFilename(currentProduct(), usrfileValue, directory);
}

QL_String C_ProductConfigs::getResourceDir(U_String const& variable, U_String const& defaultDirectory) {
  // The default is only converted from the system encoding; it is neither normalised nor
  // localised.
  if (!U_SystemEnvStrings(variable)) return QL_String::createSystem(defaultDirectory);
  return localisedDirectory(envPath(variable), "");
}

U_Location C_ProductConfigs::getImplicitFile(C_CmdArgs const& args, ImplicitFileLine line) {
  static int const kLines[8] = {1, 11, 21, 35, 45, 54, 65, 70};
  static U_Location locations[8];
  static bool computed[8] = {};
  int index = static_cast<int>(line);
  // An out-of-range enum value falls back to slot 0, the first line.
  if (index < 0 || index > 7) index = 0;
  // The validity test keeps getOptions from being reached for an invalid product. In that case
  // getBinDirectory below throws through rowOf, unless the slot is already cached.
  bool alwaysFirst = args.getProd().isValid() && C_hasDebug(args.getOptions(), "always-first");
  // The cache is per slot and shared by every argument set, so once computed, a slot ignores later
  // arguments and environment changes unless "always-first" is set.
  if (computed[index] && !alwaysFirst) return locations[index];
  QL_String header = QL_FileStat::join(getBinDirectory(args.getProd()), utf8("implicit.h"));
  // The header path is resolved with getRealPath before the location is built from that slot's
  // line in kLines and column 0.
  locations[index] = U_Location(QL_Filename::create(QL_FileStat::getRealPath(header)), kLines[index], 0);
  computed[index] = true;
  return locations[index];
}
U_Location C_ProductConfigs::getImplicitFile(ImplicitFileLine line) { return getImplicitFile(globalArgs(), line); }
