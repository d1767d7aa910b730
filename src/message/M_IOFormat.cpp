// The error-file format constants and the error-file name.
#include "message/M_IOFormat.h"

#include "text/QL_FileStat.h"

int const M_IOFormatTag[8] = {0, 0, M_VERSION_OLD_7900, M_VERSION_CURRENT, 0, 0, 0, M_VERSION_EUC_8100};

int& parserOutputFormat() {
  static int format = 0;
  return format;
}

QL_String M_formErrFilename(QL_String const& outputDir, QL_String const& source) {
  QL_String const name = QL_FileStat::getFilename(source);
  // Joined to the output folder, these would name the folder itself (giving "<folder>.err" beside it) or a place
  // that is no file of it.
  if (name.empty() || name.getUTF8() == "." || name.getUTF8() == "..") return QL_String();
  return QL_FileStat::addExt(QL_FileStat::join(outputDir, name), QL_String::createUTF8("err"));
}
