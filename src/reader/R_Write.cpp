// The writer primitives.
#include "reader/R_Write.h"

#include <climits>
#include <stdexcept>
#include <vector>

#include "location/U_LocationData.h"
#include "reader/R_WriteException.h"
#include "util/U_EntityDisplayName.h"

// A refused byte throws the int exception, as every fixed-size number written here does.
void R_writeByte(R_BasicWriter& writer, unsigned char value) {
  if (!writer.write(&value, 1)) throw M_BadIntWriteException();
}

void R_writeBool(R_BasicWriter& writer, bool value) { R_writeByte(writer, value ? 1 : 0); }

void R_writeInt(R_BasicWriter& writer, int value) {
  // Converting to unsigned keeps the shifts well defined for negative values. The bytes go least
  // significant first: 258 becomes 02 01 00 00, and -1 becomes FF FF FF FF.
  unsigned int bits = static_cast<unsigned int>(value);
  unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  if (!writer.write(bytes, 4)) throw M_BadIntWriteException();
}

namespace {

void writeText(R_BasicWriter& writer, char const* text, unsigned long length) {
  // This check runs before the length is written, so no part of an overlong text reaches the
  // buffer. The length must fit the Int that precedes the bytes.
  if (length > static_cast<unsigned long>(INT_MAX)) throw M_BadTextWriteException();
  R_writeInt(writer, static_cast<int>(length));
  if (!writer.write(text, length)) throw M_BadTextWriteException();
}

}  // namespace

void R_writeString(R_BasicWriter& writer, U_String const& text) { writeText(writer, text.data(), text.size()); }

void R_writeIdentifier(R_Writer& writer, U_Identifier const& identifier) {
  // The index is always written. The text follows it only when the second member is true, which
  // marks the identifier's first write in the session.
  std::pair<int, bool> index = writer.data().identifierIndex(identifier);
  R_writeInt(writer, index.first);
  if (!index.second) return;
  U_String text = identifier.str();
  writeText(writer, text.data(), text.size());
}

void R_writeFilename(R_Writer& writer, U_Filename const& filename) {
  std::pair<int, bool> index = writer.data().filenameIndex(filename);
  R_writeInt(writer, index.first);
  if (!index.second) return;
  // An unset path is written as an empty String, so a first write always carries both Strings.
  R_writeString(writer, filename.getAbsPath().isSet() ? filename.getAbsPath().str() : U_String());
  R_writeString(writer, filename.getGivenPath().isSet() ? filename.getGivenPath().str() : U_String());
}

void R_writeLocation(R_Writer& writer, U_Location const& location) {
  if (!location.getData().isSet()) {
    // A location without data has no key for locationIndex, so it is written as a reference to
    // slot 0. Until some location body has been written completely, -1 comes back and the write is
    // refused.
    int empty = writer.data().emptyLocationIndex();
    if (empty < 0) throw std::invalid_argument("a location without data needs an earlier location in the session");
    R_writeInt(writer, empty);
    return;
  }
  std::pair<int, bool> index = writer.data().locationIndex(location);
  R_writeInt(writer, index.first);
  if (!index.second) return;

  // The flag byte tells the reader which optional parts follow. The parts below are written in the
  // order the flags are tested: include, macro history, #line, instantiation, called-from.
  unsigned char flags = 0;
  if (location.hasInclLocation()) flags |= U_LOCPROP_INCL;
  if (location.isFromInstantiation()) flags |= U_LOCPROP_INST;
  if (location.isFromMacro()) flags |= U_LOCPROP_MACRO;
  if (location.isFromHashLine()) flags |= U_LOCPROP_HASHLINE;
  if (location.isFromFnCall()) flags |= U_LOCPROP_CALLED;

  R_writeFilename(writer, location.getFilename());
  R_writeInt(writer, location.getLine());
  R_writeInt(writer, location.getColumn());
  R_writeByte(writer, flags);
  if (flags & U_LOCPROP_INCL) R_writeLocation(writer, location.getInclLocation());
  if (flags & U_LOCPROP_MACRO) {
    U_MacroHistory const& history = location.getMacroHistory();
    // Each node is followed by a Bool saying whether another node follows. The iterator is
    // advanced before that Bool, so the last node writes false.
    for (auto node = history.begin(); node != history.end();) {
      R_writeLocation(writer, node->location);
      R_writeIdentifier(writer, node->macro);
      ++node;
      R_writeBool(writer, node != history.end());
    }
  }
  if (flags & U_LOCPROP_HASHLINE) {
    R_writeFilename(writer, location.getHashLineFilename());
    R_writeInt(writer, location.getHashLineLine());
  }
  if (flags & U_LOCPROP_INST) {
    R_writeLocation(writer, location.getInstLocation());
    U_BPtr<U_EntityDisplayName> args = location.getInstArgs();
    R_writeString(writer, args.isSet() ? args->getName() : U_String());
  }
  if (flags & U_LOCPROP_CALLED) R_writeLocation(writer, location.getFnCallLocation());
  // Set only after the whole body, nested locations included, is out. This keeps
  // emptyLocationIndex at -1 until the reader holds a complete location.
  writer.data().locationWritten();
}
