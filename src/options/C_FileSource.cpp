// File argument sources (via files and the option region of the configuration file) and the configuration stage
// of argument processing.
#include "options/C_FileSource.h"

#include <fstream>
#include <utility>

#include "options/C_AnalyserConfig.h"
#include "options/C_CmdArgs.h"
#include "options/C_ConfigFileReader.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_FileStat.h"
#include "text/QL_IUTF8Streambuf.h"
#include "text/QT_Locale.h"

namespace {

// The file opened for reading and decoded into UTF-8, or null when it is not a readable regular file. Under a UTF-8
// locale the bytes need no decoding and get none: a file name in another encoding (caf\xE9.c) must keep its bytes
// to name its file. A byte-order mark still selects its codec.
std::unique_ptr<std::streambuf> openDecoded(QL_String const& name) {
  if (!QL_FileStat::isRegularFile(name) || !QL_FileStat::canRead(name)) return nullptr;
  std::unique_ptr<std::filebuf> file(new std::filebuf());
  if (!file->open(name.getSystem().data(), std::ios::in | std::ios::binary)) return nullptr;
  QTextCodec* codec = QT_Locale::codecForLocale();
  if (QT_Locale::isUtf8(codec)) codec = nullptr;
  return std::unique_ptr<std::streambuf>(
      new QL_IUTF8Streambuf(file.release(), true, codec, U_StrongType<bool, AUTO_DETECT_UTF_CODEC>(true)));
}

}  // namespace

C_FileSource::C_FileSource(QL_String const& fileName)
    : m_fileName(QL_FileStat::getRealPath(fileName)),
      m_buffer(openDecoded(fileName)),
      m_stream(m_buffer.get()),
      m_reader(new C_ConfigFileReader()) {}

C_FileSource::C_FileSource(std::istream& stream) : m_stream(stream.rdbuf()), m_reader(new C_ConfigFileReader()) {}

C_FileSource::C_FileSource(std::unique_ptr<std::streambuf> buffer)
    : m_buffer(std::move(buffer)), m_stream(m_buffer.get()), m_reader(new C_ConfigFileReader()) {}

C_FileSource::~C_FileSource() {}

QL_String C_FileSource::getWord(bool expandVariables) {
  if (!m_stream.rdbuf()) return QL_String();
  return QL_String::createUTF8(m_reader->getNextFileToken(m_stream, expandVariables));
}

bool C_CmdArgParser::isReadingFile(QL_String const& realPath) const {
  if (realPath.empty()) return false;
  for (U_BPtr<C_ArgsSource> const& source : m_sources) {
    C_FileSource const* file = dynamic_cast<C_FileSource const*>(source.pointer());
    if (file && file->getFileName() == realPath) return true;
  }
  return false;
}

std::vector<QL_String> C_CmdArgParser::readingFiles() const {
  std::vector<QL_String> files;
  for (U_BPtr<C_ArgsSource> const& source : m_sources) {
    C_FileSource const* file = dynamic_cast<C_FileSource const*>(source.pointer());
    if (file && !file->getFileName().empty()) files.push_back(file->getFileName());
  }
  return files;
}

void C_CmdArgStreamBuffer::openViaFile(QL_String const& name) {
  m_parser->push(U_BPtr<C_ArgsSource>(new C_FileSource(name)));
}

void C_pushProductConfigFile(C_CmdArgs& cmdArgs, C_CmdArgParser& parser) {
  if (!cmdArgs.getProd().isValid()) return;
  std::unique_ptr<std::streambuf> decoded = openDecoded(C_ProductConfigs::getConfigFilename(cmdArgs.getProd()));
  if (!decoded) return;
  // Both regions come from one stream: the analyser sections up to "#options", then the option words.
  std::istream in(decoded.get());
  readConfiguration(in, cmdArgs.getProd().getTableEntry().config, true);
  parser.push(U_BPtr<C_ArgsSource>(new C_FileSource(std::move(decoded))));
}
