// M_InputRavedi: the error-file reader for both record families, and the diagnostic body decoder.
#include "message/M_InputRavedi.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "message/M_ErrorFileException.h"
#include "message/M_IOFormat.h"
#include "options/C_ProductConfigs.h"
#include "reader/R_MemoryBuffer.h"
#include "reader/R_Read.h"
#include "reader/R_ReadingException.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"
#include "text/QT_Locale.h"
#include "text/U_FileInput.h"

namespace {

// Converts every String of an error file from the EUC encoding of the system's locale to UTF-8.
class ConvertEUCToUTF8 : public R_BasicReader::Converter {
 public:
  ConvertEUCToUTF8() : m_codec(QT_Locale::codecForString("EUC")) {}
  U_String convert(std::string const& bytes) override { return QT_Locale::codecToUtf8(m_codec, bytes); }

 private:
  QTextCodec* m_codec;
};

// Smallest encoding of a diagnostic body: location back-reference, message number, flags, hard error, count.
constexpr unsigned kMinDiagnosticBytes = 20;
// Parameters reserved at once for a diagnostic; more grow the vector as usual.
constexpr int kParamReserveLimit = 8;
// Smallest encoding of a String.
constexpr unsigned kMinStringBytes = 4;

// Old-family texts count their terminating NUL: one trailing NUL is dropped.
U_String trimNul(U_String text) {
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Old-family columns count from 0 in the file and from 1 in memory (wrapping rather than overflowing).
int oneBased(int column) { return static_cast<int>(static_cast<unsigned>(column) + 1u); }

enum Family { kOldFamily, kNewFamilyEUC, kNewFamily, kUnknownFamily };

Family familyOf(unsigned version) {
  switch (version) {
    case M_VERSION_OLD_7700:
    case M_VERSION_OLD_7800:
    case M_VERSION_OLD_7900:
      return kOldFamily;
    case M_VERSION_EUC_8100:
    case M_VERSION_EUC_8200:
    case M_VERSION_EUC_9100:
    case M_VERSION_EUC_9200:
    case M_VERSION_EUC_9300:
    case M_VERSION_EUC_9500:
      return kNewFamilyEUC;
    case M_VERSION_CURRENT:
      return kNewFamily;
    default:
      return kUnknownFamily;
  }
}

}  // namespace

U_BPtr<M_Diagnostic> R_readDiagnostic(R_Reader& reader) {
  R_NestingGuard nesting(reader);
  U_Location location = R_readLocation(reader);
  int msgId = R_readInt(reader);
  int flags = R_readInt(reader);
  int hardError = R_readInt(reader);
  U_BPtr<M_Diagnostic> diagnostic(new M_Diagnostic(msgId, location));
  diagnostic->pragmaHidden = (flags & M_DIAG_PRAGMA_HIDDEN) != 0;
  diagnostic->setUserHidden((flags & M_DIAG_USER_HIDDEN) != 0);
  diagnostic->hardError = hardError != 0;

  int count = R_readInt(reader);
  if (count > 0) {
    R_checkCount(reader, count, 1);
    // Room for the usual few parameters at once (the count itself is not trusted for a larger reservation).
    diagnostic->params.reserve(static_cast<unsigned long>(std::min(count, kParamReserveLimit)));
  }
  for (int i = 0; i < count; ++i) {
    switch (R_readByte(reader)) {
      case M_PARAM_TEXT: {
        // Texts repeat across a project's diagnostics; equal texts share one immutable parameter object. Looked up
        // straight from the input's bytes when they are in memory, so a text seen before costs no string.
        char const* bytes = nullptr;
        unsigned long length = 0;
        if (R_readStringInPlace(reader, &bytes, &length)) {
          diagnostic->addParameter(M_getSharedParamType(bytes, length));
        } else {
          diagnostic->addParameter(M_getSharedParamType(R_readString(reader)));
        }
        break;
      }
      case M_PARAM_LIST: {
        int k = R_readInt(reader);
        R_checkCount(reader, k, kMinStringBytes);
        std::vector<U_String> strings;
        strings.reserve(static_cast<unsigned long>(k));
        for (int j = 0; j < k; ++j) strings.push_back(R_readString(reader));
        diagnostic->addParameter(M_createParamType(strings));
        break;
      }
      case M_PARAM_MESSAGES: {
        int k = R_readInt(reader);
        if (k > 0) R_checkCount(reader, k, kMinDiagnosticBytes);
        M_DiagnosticMsgList messages;
        for (int j = 0; j < k; ++j) messages.push_back(R_readDiagnostic(reader));
        diagnostic->addParameter(messages);
        break;
      }
      default:
        break;
    }
  }
  return diagnostic;
}

U_BPtr<M_Diagnostic> R_readDiagnostic2(R_Reader& reader) {
  U_BPtr<M_Diagnostic> diagnostic = R_readDiagnostic(reader);
  R_readInt(reader);
  return diagnostic;
}

namespace {

// The exception nested in e, if any.
std::exception_ptr nestedIn(std::exception const& e) {
  auto const* nested = dynamic_cast<std::nested_exception const*>(&e);
  return nested != nullptr ? nested->nested_ptr() : std::exception_ptr();
}

M_ErrorFileFailure::Kind kindOf(U_FileInputStatus status) {
  switch (status) {
    case U_FileInputStatus::kMissing:
      return M_ErrorFileFailure::kMissing;
    case U_FileInputStatus::kNotRegular:
      return M_ErrorFileFailure::kNotRegularFile;
    case U_FileInputStatus::kTooLarge:
      return M_ErrorFileFailure::kTooLarge;
    case U_FileInputStatus::kDirectory:
    case U_FileInputStatus::kNotReadable:
    case U_FileInputStatus::kOpened:
      break;
  }
  return M_ErrorFileFailure::kNotReadable;
}

// The text without the line breaks and blanks some exception texts end with.
std::string trimmed(char const* text) {
  std::string s(text != nullptr ? text : "");
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

M_ErrorFileFailure M_describeErrorFileFailure(std::exception_ptr const& thrown) {
  M_ErrorFileFailure failure;
  failure.exception = thrown;
  if (!thrown) return failure;
  // From the outermost exception inwards; each cause found replaces what the exception around it said.
  std::exception_ptr current = thrown;
  while (current) {
    std::exception_ptr inner;
    try {
      std::rethrow_exception(current);
    } catch (M_ErrorFileOpenFailure const& e) {
      failure.kind = kindOf(e.getStatus());
      failure.systemError = e.systemError();
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (M_BadErrorFileVersion const& e) {
      failure.kind = M_ErrorFileFailure::kUnknownVersion;
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (R_ReadingException const& e) {
      // A read whose system call failed is an unreadable file; any other reading failure is the file's damage.
      failure.kind = e.systemError() != 0 ? M_ErrorFileFailure::kNotReadable : M_ErrorFileFailure::kDamaged;
      failure.systemError = e.systemError();
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (M_BadFileOpenException const& e) {
      failure.kind = M_ErrorFileFailure::kNotReadable;
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (M_ErrorFileException const& e) {
      failure.kind = M_ErrorFileFailure::kDamaged;
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (std::exception const& e) {
      failure.kind = M_ErrorFileFailure::kOther;
      failure.systemError = 0;
      failure.message = trimmed(e.what());
      inner = nestedIn(e);
    } catch (...) {
      failure.kind = M_ErrorFileFailure::kOther;
      failure.systemError = 0;
      failure.message = "an exception of unknown type";
    }
    current = inner;
  }
  return failure;
}

U_BPtr<M_InputRavedi> M_InputRavedi::openForSourceFileWithErrorFile(QL_String const& source, QL_String const& errorFile,
                                                                    M_ErrorFileFailure* failure) {
  if (failure != nullptr) *failure = M_ErrorFileFailure();
  try {
    U_BPtr<M_InputRavedi> input(new M_InputRavedi);
    input->setSourceFilenameDeferred(source);
    input->openFile(errorFile);
    return input;
  } catch (...) {
    if (failure != nullptr) *failure = M_describeErrorFileFailure(std::current_exception());
    return U_BPtr<M_InputRavedi>();
  }
}

U_BPtr<M_InputRavedi> M_InputRavedi::openForSourceFile(QL_String const& source, QL_String const& outputDir) {
  return openForSourceFileWithErrorFile(source, M_formErrFilename(outputDir, source));
}

U_BPtr<M_InputRavedi> M_InputRavedi::openForSourceFile(QL_String const& source) {
  return openForSourceFile(source, C_ProductConfigs::getOutputPath());
}

U_BPtr<M_InputRavedi> M_InputRavedi::open(QL_String const& file, M_ErrorFileFailure* failure) {
  return openForSourceFileWithErrorFile(file, file, failure);
}

M_InputRavedi::M_InputRavedi() : m_headerWord(0), m_format(M_FORMAT_NONE), m_versionId(0) {}

M_InputRavedi::~M_InputRavedi() = default;

void M_InputRavedi::setCurrentFilename(QL_String const& name) {
  QL_Filename file = QL_Filename::create(QL_FileStat::getNormalisedFilename(name));
  m_currentFile = file;
  m_sourceFile = file;
  m_deferredSource = QL_String();
  m_sourceDeferred = false;
}

void M_InputRavedi::setSourceFilenameDeferred(QL_String const& name) {
  m_currentFile = U_Filename();
  m_sourceFile = U_Filename();
  m_deferredSource = name;
  m_sourceDeferred = true;
}

namespace {

// Throws M_BadFileOpenException for errorFile with an M_ErrorFileOpenFailure nested in it. REQUIRES: errno is
// still that of the failed system call when status is kMissing or kNotReadable.
[[noreturn]] void refuseToOpen(QL_String const& errorFile, U_FileInputStatus status) {
  bool const systemCallFailed = status == U_FileInputStatus::kMissing || status == U_FileInputStatus::kNotReadable;
  int const systemError = systemCallFailed ? errno : 0;
  try {
    throw M_ErrorFileOpenFailure(errorFile.getLocale8Bit(), status, systemError);
  } catch (...) {
    std::throw_with_nested(M_BadFileOpenException(errorFile.getLocale8Bit()));
  }
}

// The whole error file in memory (R_readWholeFile, at most R_maxFileInMemory bytes): a regular file is read in one
// pass, one whose size reads as 0 to its end. Anything but a regular file (a directory, a FIFO, a device) is no
// error file and is refused without being read, or for a FIFO even opened, so that nothing blocks or runs on
// forever; so is a file beyond the bound. Throws M_BadFileOpenException with the reason nested in it.
std::unique_ptr<R_MemoryBuffer> readErrorFile(QL_String const& errorFile) {
  std::unique_ptr<R_MemoryBuffer> memory;
  U_FileInputStatus status = U_FileInputStatus::kNotReadable;
  if (R_readWholeFile(errorFile.getSystem().data(), R_maxFileInMemory, &memory, &status) != R_FileReadResult::kRead)
    refuseToOpen(errorFile, status);
  return memory;
}

}  // namespace

void M_InputRavedi::openFile(QL_String const& errorFile) {
  m_reader.reset(new R_Reader(readErrorFile(errorFile).release()));
  // An empty file is no error: the object stays empty.
  if (m_reader->eof()) return;
  readHeader(errorFile);
  readRecords();
}

void M_InputRavedi::readHeader(QL_String const& errorFile) {
  // A file too short for its version id is no error file.
  try {
    m_versionId = static_cast<unsigned>(R_readInt(*m_reader));
  } catch (R_ReadingException const&) {
    std::throw_with_nested(M_BadFileOpenException(errorFile.getLocale8Bit()));
  }

  switch (familyOf(m_versionId)) {
    case kOldFamily:
      m_format = M_FORMAT_OLD_FAMILY;
      // Resolving the source's real path costs system calls; only this family needs it.
      if (m_sourceDeferred) setCurrentFilename(m_deferredSource);
      break;
    case kNewFamilyEUC:
      m_reader->setConverter(new ConvertEUCToUTF8);
      m_format = M_FORMAT_CURRENT_FAMILY;
      break;
    case kNewFamily:
      m_format = M_FORMAT_CURRENT_FAMILY;
      break;
    case kUnknownFamily:
      std::cerr << "Unknown error file format: id=" << std::hex << m_versionId << std::dec << "\n";
      throw M_BadErrorFileVersion(m_versionId);
  }
  m_headerWord = R_readInt(*m_reader);
}

void M_InputRavedi::readRecords() {
  try {
    while (!atEnd()) readRecord();
    // Everything is read: the input's bytes are no longer needed. The stream keeps its end-of-file state, so atEnd()
    // stays true.
    m_reader->close();
  } catch (R_ReadingException const& e) {
    std::cerr << "caught a R_ReadingException in getNextMessage()." << "\n"
              << "  reason: " << e.what() << "\n";
    throw;
  }
}

bool M_InputRavedi::atEnd() { return m_reader == nullptr || m_reader->eof(); }

void M_InputRavedi::readRecord() {
  if (m_format == M_FORMAT_CURRENT_FAMILY) {
    switch (R_readByte(*m_reader)) {
      case M_RECORD_SESSION_START:
        readSessionStart();
        return;
      case M_RECORD_DIAGNOSTIC:
        readDiagnostic();
        return;
      case M_RECORD_SUPPRESSION:
        readSuppression();
        return;
      case M_RECORD_DIAGNOSTIC_TRAILER:
        readDiagnostic2();
        return;
      default:
        throw M_BadInfoTypeException();
    }
  }
  // A file change is always followed by another record in the same step. A loop rather than recursion, so that a
  // long run of file changes cannot exhaust the stack.
  for (;;) {
    U_BPtr<M_Diagnostic> diagnostic;
    switch (R_readInt(*m_reader)) {
      case M_OLD_MESSAGE:
        diagnostic = readMessage_0();
        break;
      case M_OLD_FILE_CHANGE:
        readFileChange();
        continue;
      case M_OLD_MESSAGE_FLAGS:
        diagnostic = readMessage_1();
        break;
      case M_OLD_MESSAGE_FLAGS_TEXTS:
        diagnostic = readMessage_2();
        break;
      default:
        throw M_BadInfoTypeException();
    }
    if (diagnostic.isSet()) m_diagnostics.push_back(diagnostic);
    return;
  }
}

void M_InputRavedi::readSessionStart() {
  m_reader->resetData();
  int skip = R_readInt(*m_reader);
  R_checkCount(*m_reader, skip, 1);
  m_sessions.push_back(Session{m_diagnostics.size(), m_suppressions.size(), skip});
  char scratch[256];
  while (skip > 0) {
    int piece = skip < static_cast<int>(sizeof scratch) ? skip : static_cast<int>(sizeof scratch);
    m_reader->read(scratch, static_cast<unsigned long>(piece));
    skip -= piece;
  }
}

void M_InputRavedi::readFileChange() {
  U_String name = trimNul(R_readString(*m_reader));
  QL_String system = QL_String::createSystem(name);
  m_currentFile = QL_Filename::create(QL_FileStat::getNormalisedFilename(system));
}

void M_InputRavedi::readDiagnostic() { m_diagnostics.push_back(R_readDiagnostic(*m_reader)); }

void M_InputRavedi::readDiagnostic2() { m_diagnostics.push_back(R_readDiagnostic2(*m_reader)); }

void M_InputRavedi::readSuppression() { m_suppressions.push_back(R_readSuppressionRecord(*m_reader)); }

U_Location M_InputRavedi::oldFamilyLocation(int line, int inclLine, int column) const {
  if (inclLine == M_OLD_NOT_INCLUDED) return U_Location(m_currentFile, line, column);
  return U_Location(U_Location(m_sourceFile, inclLine, 0), m_currentFile, line, column);
}

U_BPtr<M_Diagnostic> M_InputRavedi::readMessage_0() {
  int line = R_readInt(*m_reader);
  int inclLine = R_readInt(*m_reader);
  int column = oneBased(R_readInt(*m_reader));
  int msgId = R_readInt(*m_reader);
  U_String text = trimNul(R_readString(*m_reader));
  U_BPtr<M_Diagnostic> diagnostic(new M_Diagnostic(msgId, oldFamilyLocation(line, inclLine, column)));
  if (!text.empty()) diagnostic->addParameter(M_createParamType(text));
  return diagnostic;
}

namespace {

// Flags of old-family forms 1 and 2: bit 0 pragma-hidden, bit 1 user-hidden, either of them macro-hidden too.
void applyOldFlags(M_Diagnostic& diagnostic, int flags) {
  if (flags & M_DIAG_PRAGMA_HIDDEN) diagnostic.pragmaHidden = true;
  if (flags & M_DIAG_USER_HIDDEN) diagnostic.setUserHidden(true);
  if (flags & (M_DIAG_PRAGMA_HIDDEN | M_DIAG_USER_HIDDEN)) diagnostic.setMacroHidden(true);
}

}  // namespace

U_BPtr<M_Diagnostic> M_InputRavedi::readMessage_1() {
  int line = R_readInt(*m_reader);
  int inclLine = R_readInt(*m_reader);
  int column = oneBased(R_readInt(*m_reader));
  int msgId = R_readInt(*m_reader);
  int flags = R_readInt(*m_reader);
  U_String text = trimNul(R_readString(*m_reader));
  U_BPtr<M_Diagnostic> diagnostic(new M_Diagnostic(msgId, oldFamilyLocation(line, inclLine, column)));
  if (!text.empty()) diagnostic->addParameter(M_createParamType(text));
  applyOldFlags(*diagnostic, flags);
  return diagnostic;
}

U_BPtr<M_Diagnostic> M_InputRavedi::readMessage_2() {
  int line = R_readInt(*m_reader);
  int inclLine = R_readInt(*m_reader);
  int column = oneBased(R_readInt(*m_reader));
  int msgId = R_readInt(*m_reader);
  int flags = R_readInt(*m_reader);
  int flags2 = R_readInt(*m_reader);
  U_BPtr<M_Diagnostic> diagnostic(new M_Diagnostic(msgId, oldFamilyLocation(line, inclLine, column)));
  readExtraText_2(diagnostic);
  applyOldFlags(*diagnostic, flags);
  if (flags2 & M_OLD_FLAGS2_HARD_ERROR) diagnostic->hardError = true;
  return diagnostic;
}

void M_InputRavedi::readExtraText_2(U_BPtr<M_Diagnostic>& diagnostic) {
  int count = R_readInt(*m_reader);
  if (count > 0) R_checkCount(*m_reader, count, kMinStringBytes);
  for (int i = 0; i < count; ++i) diagnostic->addParameter(M_createParamType(trimNul(R_readString(*m_reader))));
  if (R_readInt(*m_reader) != 0) throw M_HasListParameterException();
}

U_BPtr<M_SuppressionRecord> R_readSuppressionRecord(R_Reader& reader) {
  unsigned kind = R_readByte(reader);
  U_Location tagLocation = R_readLocation(reader);
  U_String tag = R_readString(reader);
  int count = R_readInt(reader);
  R_checkCount(reader, count, 2 * kMinStringBytes);
  std::vector<std::pair<U_String, U_String>> messages;
  messages.reserve(static_cast<unsigned long>(count));
  for (int i = 0; i < count; ++i) {
    U_String from = R_readString(reader);
    U_String to = R_readString(reader);
    messages.emplace_back(from, to);
  }
  R_readByte(reader);
  U_Location startLocation = R_readLocation(reader);
  U_Location endLocation;
  if (R_readByte(reader) != 0) endLocation = R_readLocation(reader);
  return U_BPtr<M_SuppressionRecord>(
      new M_SuppressionRecord(kind, tagLocation, tag, U_String(), messages, startLocation, endLocation));
}
