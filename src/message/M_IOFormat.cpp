// The error-file format constants and the error-file name.
#include "message/M_IOFormat.h"

#include "text/QL_FileStat.h"

int const M_IOFormatTag[8] = {0, 0, 0x7900, 0x9600, 0, 0, 0, 0x8100};

int& parserOutputFormat() {
  static int format = 0;
  return format;
}

QL_String M_formErrFilename(QL_String const& outputDir, QL_String const& source) {
  return QL_FileStat::addExt(QL_FileStat::join(outputDir, QL_FileStat::getFilename(source)),
                             QL_String::createUTF8("err"));
}
