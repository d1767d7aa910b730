// Paths for results clients: the name a path given in the system's encoding has in the UTF-8 that ZOX takes, the
// error file ZOX::add() reads for a source, and the output directory the product's configuration names. Beside ZOX
// in namespace VELK::ZOXAPI; like ZOX.h this header uses nothing but the standard library.
#ifndef VELK_API_ZOXPATHS_H
#define VELK_API_ZOXPATHS_H

#include <string>

namespace VELK {
namespace ZOXAPI {

/// @p path, given in the locale's encoding (as a program gets it in argv), as UTF-8, the form the paths of ZOX are
/// taken in. Under a UTF-8 locale, and without a locale codec, the bytes are kept as they are; bytes the locale's
/// codec cannot decode are kept unchanged too, so no name is lost. Text after a NUL byte is dropped.
std::string ZOXLocaleToUTF8(std::string const& path);

/// The error file that ZOX::add() reads for @p sourceFile from @p outputDir (both UTF-8; backslashes are taken as
/// forward slashes, as ZOX::add() takes them): the last component of the source with ".err" added, in the output
/// directory ("src/main.c" in "/out" gives "/out/main.c.err"; an output directory "" or "." adds nothing). Both are
/// cut at a NUL byte, as ZOX::add() cuts them. A source whose last component is empty, "." or ".." (such as "" or
/// "/") names no file and has no error file: the result is then empty.
std::string ZOXErrorFileName(std::string const& sourceFile, std::string const& outputDir);

/// The output directory the product's configuration names, the usual default for the output directory of
/// ZOX::add(): the outputpath option of the library's option set when it is set, else the directory the ZOCPPOUTPATH
/// environment variable names, else ".". UTF-8. Reading it leaves what ZOX has loaded as it is. Throws
/// std::runtime_error, with the cause nested in it (std::rethrow_if_nested), when the configuration cannot be
/// read.
std::string ZOXProductOutputDirectory();

}  // namespace ZOXAPI
}  // namespace VELK

#endif
