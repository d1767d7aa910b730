// The argument source of a via file or of the option region of a configuration file.
//
// Words are split by the file token reader (C_ConfigFileReader: quoting, escapes, comment lines, variable
// substitution, continuation) and returned as UTF-8. A source built from a file name opens the file only when it
// exists, is readable and is a regular file, and decodes it into UTF-8 with byte-order-mark detection; otherwise
// it yields no words. A source built from a stream reads that stream's buffer without owning it; one built from
// a stream buffer owns it.
#ifndef VELK_OPTIONS_C_FILESOURCE_H
#define VELK_OPTIONS_C_FILESOURCE_H

#include <istream>
#include <memory>
#include <streambuf>

#include "options/C_CmdArgParser.h"
#include "text/QL_String.h"

class C_ConfigFileReader;

class C_FileSource : public C_ArgsSource {
 public:
  explicit C_FileSource(QL_String const& fileName);
  // Reads the rest of `stream`'s buffer, which must outlive the source.
  explicit C_FileSource(std::istream& stream);
  // Reads the rest of `buffer` (for example the option region of a configuration file whose head was read).
  explicit C_FileSource(std::unique_ptr<std::streambuf> buffer);
  ~C_FileSource() override;

  // The next word; throws C_ConfigurationException on a quote left open at a line end.
  QL_String getWord(bool expandVariables) override;

  // The real path of the file read, or an empty string for a source built from a stream.
  QL_String const& getFileName() const { return m_fileName; }

 private:
  QL_String m_fileName;
  std::unique_ptr<std::streambuf> m_buffer;  // owned decoding buffer, or null
  std::istream m_stream;
  std::unique_ptr<C_ConfigFileReader> m_reader;
};

#endif  // VELK_OPTIONS_C_FILESOURCE_H
