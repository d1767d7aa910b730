// The record primitives: decoders for the value encodings that every record of a binary record file is made of.
//
// Encodings (all integers little-endian two's complement, no padding anywhere):
//   Byte        1 byte, 0 to 255.               Bool    1 byte, true when not 0.
//   Int         4 bytes, signed 32-bit.         String  Int length n, then n bytes (no terminator).
//   Identifier  Int index; for a new identifier Int length n and n bytes.
//   Filename    Int index; for a new file name String absolute path and String given path.
//   Location    Int index; for a new location the location body (see R_readLocation).
// Identifiers, file names and locations are written in full the first time within a session and afterwards by
// index; the caches of the R_Reader resolve those back-references.
//
// Every primitive throws R_ReadingReadException when the input ends early. The input is never trusted: a negative
// length, a length or count that the rest of the input could not hold, a negative location index, a location
// index the input could never fill, and nesting deeper than R_maxNestingDepth are refused with an
// R_ReadingException before anything is allocated for them.
#ifndef VELK_READER_R_READ_H
#define VELK_READER_R_READ_H

#include "location/U_Location.h"
#include "reader/R_BasicReader.h"
#include "reader/R_Reader.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"
#include "util/U_String.h"

// Deepest nesting of locations and message lists that a reader accepts; it keeps the recursion of the readers
// well inside the stack whatever the input says.
constexpr int R_maxNestingDepth = 1000;

// Inline: every record is made of these, and over an input in memory each is a bounds check and a load.
inline unsigned char R_readByte(R_BasicReader& reader) {
  unsigned char value = 0;
  reader.read(&value, 1);
  return value;
}
inline bool R_readBool(R_BasicReader& reader) { return R_readByte(reader) != 0; }
// The Int encoded in the 4 bytes at bytes.
inline int R_decodeInt(unsigned char const* bytes) {
  unsigned int value = static_cast<unsigned int>(bytes[0]) | static_cast<unsigned int>(bytes[1]) << 8 |
                       static_cast<unsigned int>(bytes[2]) << 16 | static_cast<unsigned int>(bytes[3]) << 24;
  return static_cast<int>(value);
}
inline int R_readInt(R_BasicReader& reader) {
  unsigned char bytes[4];
  reader.read(bytes, 4);
  return R_decodeInt(bytes);
}

// The n bytes of a String; passed through the reader's converter when it has one. Taken from the input in place
// when the reader holds it in memory; otherwise the length is checked against the rest of the input before
// anything is allocated for it.
U_String R_readString(R_BasicReader& reader);

// The bytes of a String without a copy, when the reader holds its input in memory, has no converter and the whole
// String (a non-negative length and that many bytes) is there: consumes the String, sets *bytes (valid while the
// reader's buffer lives) and *length and returns true. Otherwise consumes nothing and returns false; R_readString
// then reads the String, or fails, as usual.
bool R_readStringInPlace(R_BasicReader& reader, char const** bytes, unsigned long* length);

// An identifier, interned as NUL-terminated text (so it ends at an embedded NUL); never converted. A new
// identifier is appended to the cache whatever index was written for it.
U_Identifier R_readIdentifier(R_Reader& reader);

// A file name; both strings pass through the converter. A new one is appended to the cache whatever index was
// written for it.
U_Filename R_readFilename(R_Reader& reader);

// A location. For a new location the body is, in order: Filename, Int line, Int column, Byte flags, then the data
// of the set flags in the order 0x01 (Location: include), 0x04 (macro history: entries of Location, Identifier,
// Bool "another follows"), 0x08 (Filename and Int: #line file and line), 0x02 (Location and String: instantiated
// from, entity display text), 0x10 (Location: called from). Flags 0x20, 0x40, 0x80 carry no data. The finished
// location is stored in the slot the index names; a back-reference to a slot made by growth and never filled
// yields the empty location.
U_Location R_readLocation(R_Reader& reader);

// Refuses a count of entries that each take at least minBytesEach bytes when it is negative or when the rest of
// the input could not hold them: throws R_ReadingException for a negative count, R_ReadingReadException for one
// the input cannot hold.
void R_checkCount(R_BasicReader& reader, int count, unsigned minBytesEach);

// Counts the depth of nested values being read by one reader; the constructor throws R_ReadingException when the
// depth would exceed R_maxNestingDepth. Record readers that recurse hold one per level.
class R_NestingGuard {
 public:
  explicit R_NestingGuard(R_Reader& reader);
  ~R_NestingGuard();
  R_NestingGuard(R_NestingGuard const&) = delete;
  R_NestingGuard& operator=(R_NestingGuard const&) = delete;

 private:
  int& m_depth;
};

#endif
