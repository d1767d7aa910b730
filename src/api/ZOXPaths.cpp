// Paths for results clients (see ZOXPaths.h).
#include "api/ZOXPaths.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "api/M_DiagnosticManager.h"
#include "message/M_IOFormat.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_String.h"

namespace VELK {
namespace ZOXAPI {

std::string ZOXLocaleToUTF8(std::string const& path) { return QL_String::createSystem(U_String(path)).getUTF8(); }

std::string ZOXErrorFileName(std::string const& sourceFile, std::string const& outputDir) {
  std::string source = sourceFile;
  std::string directory = outputDir;
  std::replace(source.begin(), source.end(), '\\', '/');
  std::replace(directory.begin(), directory.end(), '\\', '/');
  // Cut at a NUL byte as ZOX::add() cuts the names it is given.
  return M_formErrFilename(QL_String::createUTF8(directory.c_str()), QL_String::createUTF8(source.c_str())).getUTF8();
}

std::string ZOXProductOutputDirectory() {
  try {
    // The manager installs the option set that the product's configuration is read from; getting it clears nothing.
    M_DiagnosticManager::getInstance();
    return C_ProductConfigs::getOutputPath().getUTF8();
  } catch (std::exception const&) {
    std::throw_with_nested(
        std::runtime_error("ZOXProductOutputDirectory() - the product's output path cannot be read"));
  }
}

}  // namespace ZOXAPI
}  // namespace VELK
