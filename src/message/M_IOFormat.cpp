// The error-file format constants and the error-file name.
#include "message/M_IOFormat.h"

#include <string>

int const M_IOFormatTag[8] = {0, 0, M_VERSION_OLD_7900, M_VERSION_CURRENT, 0, 0, 0, M_VERSION_EUC_8100};

int& parserOutputFormat() {
  static int format = 0;
  return format;
}

QL_String M_formErrFilename(QL_String const& outputDir, QL_String const& source) {
  // The rules of U_FileStat::getFilename, join and addExt, applied to the UTF-8 texts in one buffer: this runs once
  // per added file.
  U_String const sourceText = source.getUTF8();
  std::string::size_type end = sourceText.size();
  if (end > 1 && sourceText[end - 1] == '/') --end;  // one trailing slash is not part of the name
  std::string::size_type const slash = end == 0 ? std::string::npos : sourceText.rfind('/', end - 1);
  std::string::size_type const begin = slash == std::string::npos ? 0 : slash + 1;
  std::string::size_type const length = end - begin;
  char const* name = sourceText.data() + begin;
  // Joined to the output folder, these would name the folder itself (giving "<folder>.err" beside it) or a place
  // that is no file of it.
  if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
    return QL_String();
  U_String const dir = outputDir.getUTF8();
  U_String path;
  path.reserve(dir.size() + length + 5);
  if (!dir.empty() && dir != "." && dir != "./") {
    path += dir;
    if (path.back() != '/') path += '/';
  }
  path.append(name, length);
  if (path.back() != '.') path += '.';
  path += "err";
  return QL_String::createUTF8(path);
}
