// M_OutputRavedi: the error-file writer, and the diagnostic body encoder.
#include "message/M_OutputRavedi.h"

#include <climits>
#include <fstream>
#include <stdexcept>

#include "message/M_ErrorFileException.h"
#include "message/M_IOFormat.h"
#include "message/M_ParamType.h"
#include "reader/R_Write.h"

namespace {

// Record types of the current family.
constexpr unsigned char kSessionStart = 1;
constexpr unsigned char kDiagnostic = 2;
constexpr unsigned char kSuppression = 4;
constexpr unsigned char kDiagnosticWithTrailer = 8;

void writeCount(R_Writer& writer, unsigned long count) {
  if (count > static_cast<unsigned long>(INT_MAX)) throw M_BadIntWriteException();
  R_writeInt(writer, static_cast<int>(count));
}

// Writes one parameter as its kind byte and data; recurses into message lists.
void writeParameter(R_Writer& writer, M_ParamType const& parameter) {
  if (auto const* text = dynamic_cast<M_ParamStringType const*>(&parameter)) {
    R_writeByte(writer, 1);
    R_writeString(writer, text->text);
  } else if (auto const* list = dynamic_cast<M_ParamListType const*>(&parameter)) {
    R_writeByte(writer, 2);
    writeCount(writer, list->strings.size());
    for (U_String const& s : list->strings) R_writeString(writer, s);
  } else if (auto const* messages = dynamic_cast<M_ParamMsgListType const*>(&parameter)) {
    R_writeByte(writer, 4);
    writeCount(writer, messages->messages.size());
    for (U_BPtr<M_Diagnostic> const& message : messages->messages) R_writeDiagnostic(writer, *message);
  } else if (auto const* entity = dynamic_cast<M_ParamEntityType const*>(&parameter)) {
    R_writeByte(writer, 1);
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
  R_writeInt(writer, (diagnostic.pragmaHidden ? 1 : 0) | (diagnostic.userHidden ? 2 : 0));
  R_writeInt(writer, diagnostic.hardError ? 1 : 0);
  writeCount(writer, static_cast<unsigned long>(diagnostic.parameters()));
  for (int i = 0; i < diagnostic.parameters(); ++i) writeParameter(writer, diagnostic.parameter(i));
}

void R_writeDiagnostic2(R_Writer& writer, M_Diagnostic const& diagnostic, int trailer) {
  R_writeDiagnostic(writer, diagnostic);
  R_writeInt(writer, trailer);
}

M_OutputRavedi::M_OutputRavedi(R_Writer* writer, U_String const& filename)
    : m_writer(writer), m_filename(filename), m_closed(false) {}

M_OutputRavedi::~M_OutputRavedi() { delete m_writer; }

namespace {

// Opens name for binary output (truncating or appending); throws M_BadFileOpenException when it cannot.
std::filebuf* openOutput(QL_String const& name, std::ios_base::openmode mode) {
  std::filebuf* buffer = new std::filebuf;
  if (buffer->open(name.getSystem().data(), mode | std::ios_base::out | std::ios_base::binary) == nullptr) {
    delete buffer;
    throw M_BadFileOpenException(name.getLocale8Bit());
  }
  return buffer;
}

void writeHeader(R_Writer& writer) {
  R_writeInt(writer, static_cast<int>(M_currentErrorFileVersion));
  R_writeInt(writer, 0);
}

}  // namespace

U_BPtr<M_OutputRavedi> M_OutputRavedi::create(QL_String const& errorFile) {
  U_BPtr<M_OutputRavedi> output(
      new M_OutputRavedi(new R_Writer(openOutput(errorFile, std::ios_base::trunc)), errorFile.getLocale8Bit()));
  writeHeader(*output->m_writer);
  output->writeSessionStart();
  return output;
}

U_BPtr<M_OutputRavedi> M_OutputRavedi::append(QL_String const& errorFile) {
  // Look at the version id of what is there already.
  bool empty = true;
  {
    std::ifstream existing(errorFile.getSystem().data(), std::ios_base::in | std::ios_base::binary);
    if (existing) {
      unsigned char bytes[4] = {0, 0, 0, 0};
      existing.read(reinterpret_cast<char*>(bytes), 4);
      std::streamsize got = existing.gcount();
      if (got > 0) {
        empty = false;
        unsigned version = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned>(bytes[3]) << 24;
        if (got < 4 || version != M_currentErrorFileVersion) throw M_BadVersionForAppendException(version);
      }
    }
  }
  U_BPtr<M_OutputRavedi> output(
      new M_OutputRavedi(new R_Writer(openOutput(errorFile, std::ios_base::app)), errorFile.getLocale8Bit()));
  if (empty) writeHeader(*output->m_writer);
  output->writeSessionStart();
  return output;
}

void M_OutputRavedi::writeSessionStart(U_String const& payload) {
  m_writer->resetData();
  R_writeByte(*m_writer, kSessionStart);
  writeCount(*m_writer, payload.size());
  if (!m_writer->write(payload.data(), payload.size())) throw M_BadTextWriteException();
}

void M_OutputRavedi::requireWritable(U_Location const& location) {
  if (!location.hasData() && m_writer->data().emptyLocationIndex() < 0) {
    throw std::invalid_argument("a location without data needs an earlier location in the session");
  }
}

void M_OutputRavedi::writeDiagnostic(M_Diagnostic const& diagnostic) {
  requireWritable(diagnostic.location);
  R_writeByte(*m_writer, kDiagnostic);
  R_writeDiagnostic(*m_writer, diagnostic);
}

void M_OutputRavedi::writeDiagnostic2(M_Diagnostic const& diagnostic, int trailer) {
  requireWritable(diagnostic.location);
  R_writeByte(*m_writer, kDiagnosticWithTrailer);
  R_writeDiagnostic2(*m_writer, diagnostic, trailer);
}

void M_OutputRavedi::writeSuppression(M_SuppressionRecord const& record) {
  requireWritable(record.getTagLocation());
  R_writeByte(*m_writer, kSuppression);
  R_writeSuppressionRecord(*m_writer, record);
}

void M_OutputRavedi::close() {
  if (m_closed) return;
  m_closed = true;
  if (!m_writer->close()) throw M_BadFileOpenException(m_filename);
}
