// M_OutputRavedi: the error-file writer, and the diagnostic body encoder.
#include "message/M_OutputRavedi.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "message/M_ErrorFileException.h"
#include "message/M_IOFormat.h"
#include "message/M_InputRavedi.h"
#include "message/M_ParamType.h"
#include "reader/R_Read.h"
#include "reader/R_ReplacingFile.h"
#include "reader/R_Write.h"

namespace {

void writeCount(R_Writer& writer, unsigned long count) {
  if (count > static_cast<unsigned long>(INT_MAX)) throw M_BadIntWriteException();
  R_writeInt(writer, static_cast<int>(count));
}

// Writes one parameter as its kind byte and data; recurses into message lists.
void writeParameter(R_Writer& writer, M_ParamType const& parameter) {
  if (auto const* text = dynamic_cast<M_ParamStringType const*>(&parameter)) {
    R_writeByte(writer, M_PARAM_TEXT);
    R_writeString(writer, text->text);
  } else if (auto const* list = dynamic_cast<M_ParamListType const*>(&parameter)) {
    R_writeByte(writer, M_PARAM_LIST);
    writeCount(writer, list->strings.size());
    for (U_String const& s : list->strings) R_writeString(writer, s);
  } else if (auto const* messages = dynamic_cast<M_ParamMsgListType const*>(&parameter)) {
    R_writeByte(writer, M_PARAM_MESSAGES);
    writeCount(writer, messages->messages.size());
    for (U_BPtr<M_Diagnostic> const& message : messages->messages) R_writeDiagnostic(writer, *message);
  } else if (auto const* entity = dynamic_cast<M_ParamEntityType const*>(&parameter)) {
    R_writeByte(writer, M_PARAM_TEXT);
    U_String name;
    if (entity->entity.isSet()) name = entity->isQualified() ? entity->entity->getQualifiedName() : entity->entity->getName();
    R_writeString(writer, name);
  } else {
    // A parameter kind this format does not know: a kind byte the reader skips, so the count stays right.
    R_writeByte(writer, 0);
  }
}

}  // namespace

void R_writeDiagnostic(R_Writer& writer, M_Diagnostic const& diagnostic) {
  R_writeLocation(writer, diagnostic.location);
  R_writeInt(writer, diagnostic.msgId);
  int const flags =
      (diagnostic.pragmaHidden ? M_DIAG_PRAGMA_HIDDEN : 0) | (diagnostic.userHidden ? M_DIAG_USER_HIDDEN : 0);
  R_writeInt(writer, flags);
  R_writeInt(writer, diagnostic.hardError ? 1 : 0);
  writeCount(writer, static_cast<unsigned long>(diagnostic.parameters()));
  for (int i = 0; i < diagnostic.parameters(); ++i) writeParameter(writer, diagnostic.parameter(i));
}

void R_writeDiagnostic2(R_Writer& writer, M_Diagnostic const& diagnostic, int trailer) {
  R_writeDiagnostic(writer, diagnostic);
  R_writeInt(writer, trailer);
}

M_OutputRavedi::M_OutputRavedi(R_ReplacingFile* file, U_String const& filename)
    : m_writer(new R_Writer(file)), m_file(file), m_filename(filename), m_closed(false), m_systemError(0), m_inRecord(false) {}

// Deleting the writer deletes its buffer, which removes the temporary file unless it was committed.
M_OutputRavedi::~M_OutputRavedi() { delete m_writer; }

namespace {

// Throws M_BadFileOpenException for filename; a systemError other than 0 travels nested in it as a
// std::system_error, so that a caller can tell why (a missing folder, a full disk).
[[noreturn]] void throwCannotWrite(U_String const& filename, int systemError) {
  if (systemError == 0) throw M_BadFileOpenException(filename);
  try {
    throw std::system_error(systemError, std::generic_category());
  } catch (std::system_error const&) {
    std::throw_with_nested(M_BadFileOpenException(filename));
  }
}

// The replacement file for errorFile; throws M_BadFileOpenException when it cannot be made.
R_ReplacingFile* openReplacement(QL_String const& errorFile, bool durable) {
  std::unique_ptr<R_ReplacingFile> file = R_ReplacingFile::open(errorFile.getSystem().str(), durable);
  if (!file) throwCannotWrite(errorFile.getLocale8Bit(), errno);
  return file.release();
}

void writeHeader(R_Writer& writer) {
  R_writeInt(writer, static_cast<int>(M_currentErrorFileVersion));
  R_writeInt(writer, 0);
}

}  // namespace

U_BPtr<M_OutputRavedi> M_OutputRavedi::create(QL_String const& errorFile, bool durable) {
  U_BPtr<M_OutputRavedi> output(new M_OutputRavedi(openReplacement(errorFile, durable), errorFile.getLocale8Bit()));
  writeHeader(*output->m_writer);
  output->writeSessionStart();
  return output;
}

U_BPtr<M_OutputRavedi> M_OutputRavedi::append(QL_String const& errorFile, bool durable) {
  U_BPtr<M_OutputRavedi> output(new M_OutputRavedi(openReplacement(errorFile, durable), errorFile.getLocale8Bit()));
  R_Writer& writer = *output->m_writer;
  bool empty = true;
  if (output->m_file->replacesExisting()) {
    // The new file starts as a copy of the old one, which must be an error file of this version.
    std::ifstream existing(output->m_file->target(), std::ios_base::in | std::ios_base::binary);
    if (!existing) throw M_BadFileOpenException(output->m_filename);
    std::vector<char> buffer(64 * 1024);
    char* bytes = buffer.data();
    existing.read(bytes, 4);
    std::streamsize got = existing.gcount();
    if (got > 0) {
      empty = false;
      // Fewer than 4 bytes leave zeros (the buffer's initial content) in the rest of the version.
      unsigned version = static_cast<unsigned>(R_decodeInt(reinterpret_cast<unsigned char const*>(bytes)));
      if (got < 4 || version != M_currentErrorFileVersion) throw M_BadVersionForAppendException(version);
    }
    while (got > 0) {
      if (!writer.write(bytes, static_cast<unsigned long>(got)))
        throwCannotWrite(output->m_filename, output->m_file->systemError());
      existing.read(bytes, static_cast<std::streamsize>(buffer.size()));
      got = existing.gcount();
    }
    if (existing.bad()) throw M_BadFileOpenException(output->m_filename);
    if (!writer.flush()) throwCannotWrite(output->m_filename, output->m_file->systemError());
    // The copy must read to its end: appending to a damaged file would leave the new records unreadable behind the
    // damage. The reader's own exception tells what is wrong.
    if (!empty) {
      U_BPtr<M_InputRavedi> check(new M_InputRavedi);
      check->openFile(QL_String::createSystem(QT_SystemStringType<std::string>(output->m_file->temporaryName())));
    }
  }
  if (empty) writeHeader(writer);
  output->writeSessionStart();
  return output;
}

void M_OutputRavedi::writeSessionStart(U_String const& payload) {
  m_inRecord = true;
  m_writer->resetData();
  R_writeByte(*m_writer, M_RECORD_SESSION_START);
  writeCount(*m_writer, payload.size());
  if (!m_writer->write(payload.data(), payload.size())) throw M_BadTextWriteException();
  m_inRecord = false;
}

void M_OutputRavedi::requireWritable(U_Location const& location) {
  if (!location.hasData() && m_writer->data().emptyLocationIndex() < 0) {
    throw std::invalid_argument("a location without data needs an earlier location in the session");
  }
}

void M_OutputRavedi::writeDiagnostic(M_Diagnostic const& diagnostic) {
  requireWritable(diagnostic.location);
  m_inRecord = true;
  R_writeByte(*m_writer, M_RECORD_DIAGNOSTIC);
  R_writeDiagnostic(*m_writer, diagnostic);
  m_inRecord = false;
}

void M_OutputRavedi::writeDiagnostic2(M_Diagnostic const& diagnostic, int trailer) {
  requireWritable(diagnostic.location);
  m_inRecord = true;
  R_writeByte(*m_writer, M_RECORD_DIAGNOSTIC_TRAILER);
  R_writeDiagnostic2(*m_writer, diagnostic, trailer);
  m_inRecord = false;
}

void M_OutputRavedi::writeSuppression(M_SuppressionRecord const& record) {
  requireWritable(record.getTagLocation());
  m_inRecord = true;
  R_writeByte(*m_writer, M_RECORD_SUPPRESSION);
  R_writeSuppressionRecord(*m_writer, record);
  m_inRecord = false;
}

void M_OutputRavedi::close() {
  if (m_closed) return;
  m_closed = true;
  // A record left half-written by an exception makes the file unreadable from there on: it is not committed.
  bool committed = !m_inRecord && m_writer->flush() && m_file->commit();
  int const systemError = committed ? 0 : m_file->systemError();
  m_systemError = systemError;
  m_writer->close();
  m_file = nullptr;
  if (!committed) throwCannotWrite(m_filename, systemError);
}

int M_OutputRavedi::systemError() const { return m_file ? m_file->systemError() : m_systemError; }

void R_writeSuppressionRecord(R_Writer& writer, M_SuppressionRecord const& record) {
  R_writeByte(writer, static_cast<unsigned char>(record.getKind()));
  R_writeLocation(writer, record.getTagLocation());
  R_writeString(writer, record.getTag());
  std::vector<std::pair<U_String, U_String>> const& messages = record.getMessages();
  if (messages.size() > static_cast<unsigned long>(INT_MAX)) throw M_BadIntWriteException();
  R_writeInt(writer, static_cast<int>(messages.size()));
  for (auto const& entry : messages) {
    R_writeString(writer, entry.first);
    R_writeString(writer, entry.second);
  }
  R_writeByte(writer, 0);
  R_writeLocation(writer, record.getStartLocation());
  bool hasEnd = record.getEndLocation().getData().isSet();
  R_writeByte(writer, hasEnd ? 1 : 0);
  if (hasEnd) R_writeLocation(writer, record.getEndLocation());
}
