// The record primitives and their back-reference rules.
#include "reader/R_Read.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "location/U_LocationData.h"
#include "reader/R_ReaderData.h"
#include "reader/R_ReadingException.h"
#include "util/U_EntityDisplayName.h"

namespace {

// Smallest encoding of a new location: index, file-name back-reference, line, column, flags.
constexpr unsigned kMinLocationBytes = 17;
// Slots a location index may add beyond the table when the size of the input is unknown.
constexpr long long kUnknownInputSlotLimit = 1 << 20;
// Slots a location index may always add beyond what the rest of the input could define.
constexpr long long kSlotSlack = 64;
// Strings longer than this are read in pieces, so memory grows only with bytes actually delivered.
constexpr unsigned long kReadPiece = 1 << 20;
constexpr int kLocalStringBuffer = 64;

// Reads a length-prefixed byte run (the length already read) without conversion.
std::string readBytes(R_BasicReader& reader, int length) {
  if (length < 0) throw R_ReadingException();
  if (char const* inMemory = reader.readInPlace(static_cast<unsigned long>(length))) {
    return std::string(inMemory, static_cast<unsigned long>(length));
  }
  if (length <= kLocalStringBuffer) {
    char local[kLocalStringBuffer];
    reader.read(local, static_cast<unsigned long>(length));
    return std::string(local, static_cast<unsigned long>(length));
  }
  // A length beyond the end of the input: the input ends inside the record, no system call failed.
  if (!reader.mayHold(static_cast<unsigned long long>(length))) throw R_ReadingReadException(0);
  std::string bytes;
  unsigned long total = static_cast<unsigned long>(length);
  // When the input is known to hold the whole text, it is read into a string of its final size: growing the string
  // piece by piece would copy a large text several times and need up to three times its size at once.
  long long const left = reader.bytesLeft();
  if (left >= 0 && static_cast<unsigned long long>(left) >= total) {
    bytes.resize(total);
    reader.read(&bytes[0], total);
    return bytes;
  }
  while (bytes.size() < total) {
    unsigned long done = bytes.size();
    unsigned long piece = total - done < kReadPiece ? total - done : kReadPiece;
    bytes.resize(done + piece);
    reader.read(&bytes[done], piece);
  }
  return bytes;
}

// True when a new location `gap` slots beyond the table is plausible: the `pending` enclosing locations still
// being read will fill slots below it, and the rest of the input could define the others (with a little slack).
// This keeps the growth of the table proportional to the input.
bool slotsFillable(R_BasicReader& reader, long long gap, long long pending) {
  gap -= pending + kSlotSlack;
  if (gap <= 0) return true;
  long long left = reader.bytesLeft();
  if (left < 0) return gap <= kUnknownInputSlotLimit;
  return gap <= left / kMinLocationBytes;
}

// A String interned as a file path; straight from the input's bytes when R_readStringInPlace can have them.
U_FileSingletonString readFilePath(R_BasicReader& reader) {
  char const* bytes = nullptr;
  unsigned long length = 0;
  if (R_readStringInPlace(reader, &bytes, &length)) return U_FileSingletonString::getString(bytes, length);
  return U_FileSingletonString::getString(R_readString(reader));
}

}  // namespace

R_NestingGuard::R_NestingGuard(R_Reader& reader) : m_depth(R_getReaderUtilData(reader).nestingDepth) {
  if (m_depth >= R_maxNestingDepth) throw R_ReadingException();
  ++m_depth;
}

R_NestingGuard::~R_NestingGuard() { --m_depth; }

void R_checkCount(R_BasicReader& reader, int count, unsigned minBytesEach) {
  if (count < 0) throw R_ReadingException();
  if (!reader.mayHold(static_cast<unsigned long long>(count) * minBytesEach)) throw R_ReadingReadException(0);
}

U_String R_readString(R_BasicReader& reader) {
  std::string bytes = readBytes(reader, R_readInt(reader));
  if (R_BasicReader::Converter* converter = reader.getConverter()) return converter->convert(bytes);
  return U_String(std::move(bytes));
}

bool R_readStringInPlace(R_BasicReader& reader, char const** bytes, unsigned long* length) {
  if (reader.getConverter() != nullptr) return false;
  unsigned char const* head = reinterpret_cast<unsigned char const*>(reader.peekInPlace(4));
  if (head == nullptr) return false;
  int n = static_cast<int>(static_cast<unsigned int>(head[0]) | static_cast<unsigned int>(head[1]) << 8 |
                           static_cast<unsigned int>(head[2]) << 16 | static_cast<unsigned int>(head[3]) << 24);
  if (n < 0) return false;
  unsigned long const total = 4ul + static_cast<unsigned long>(n);
  char const* all = reader.readInPlace(total);
  if (all == nullptr) return false;
  *bytes = all + 4;
  *length = static_cast<unsigned long>(n);
  return true;
}

U_Identifier R_readIdentifier(R_Reader& reader) {
  R_ReaderSimpleData<U_Identifier>& cache = R_getReaderUtilData(reader).identifiers;
  int index = R_readInt(reader);
  if (cache.hasObject(index)) return cache.getObject(index);
  std::string text = readBytes(reader, R_readInt(reader));
  U_Identifier identifier = U_getIdentifier(text.c_str());
  cache.addObject(identifier);
  return identifier;
}

U_Filename R_readFilename(R_Reader& reader) {
  R_ReaderSimpleData<U_Filename>& cache = R_getReaderUtilData(reader).filenames;
  int index = R_readInt(reader);
  if (cache.hasObject(index)) return cache.getObject(index);
  U_FileSingletonString absPath = readFilePath(reader);
  U_FileSingletonString givenPath = readFilePath(reader);
  U_Filename filename(absPath, givenPath);
  cache.addObject(filename);
  return filename;
}

namespace {

// Refuses a new location's index when it is negative or lies further beyond the table than the input could fill.
void checkNewLocationIndex(R_Reader& reader, R_ReaderUtilData const& data, int index) {
  if (index < 0 || !slotsFillable(reader, static_cast<long long>(index) - data.locations.size(), data.nestingDepth)) {
    throw R_ReadingException();
  }
}

// The entries of a macro history (Location, Identifier, Bool "another follows"), in file order.
U_MacroHistory readMacroHistory(R_Reader& reader) {
  std::deque<U_MacroHistoryNode> nodes;  // grows without copying, so memory stays proportional to the input
  bool more = true;
  while (more) {
    U_Location expansion = R_readLocation(reader);
    U_Identifier macro = R_readIdentifier(reader);
    more = R_readBool(reader);
    nodes.push_back(U_MacroHistoryNode(expansion, macro, 0));
  }
  // The history is a list built at its front: push the last entry first to keep file order.
  U_MacroHistory history;
  for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) history.push_front(*node);
  return history;
}

// The location at file, line and column with its include location and macro history. A location without context,
// or with only an include location, shares its data object with the others of its kind, file and include location
// when its position on that object is still free.
U_Location positionedLocation(R_ReaderUtilData& data, U_Filename const& file, int line, int column, unsigned char flags,
                              U_Location const& inclLocation, U_MacroHistory const& history) {
  if ((flags & U_LOCPROP_ALL) == 0) {
    if (!data.plainData.isSet() || data.plainFile.getAbsPath() != file.getAbsPath() ||
        data.plainFile.getGivenPath() != file.getGivenPath()) {
      data.plainData = U_getLocationData(file);
      data.plainFile = file;
    }
    if (data.claimSharedPosition(data.plainData.getHandle(), line, column))
      return U_Location(data.plainData, line, column);
    return U_Location(file, line, column);
  }
  if ((flags & U_LOCPROP_ALL) == U_LOCPROP_INCL) {
    U_BPtr<U_LocationData> const shared = data.includedData(file, inclLocation);
    if (data.claimSharedPosition(shared.getHandle(), line, column)) return U_Location(shared, line, column);
    return U_Location(inclLocation, file, line, column);
  }
  return U_Location(inclLocation, file, line, column, history);
}

// Reads the context that follows the macro history (#line mapping, instantiation, called-from) as flags says and
// adds it to location.
U_Location withTrailingContext(R_Reader& reader, U_Location location, unsigned char flags) {
  if (flags & U_LOCPROP_HASHLINE) {
    U_Filename hashLineFile = R_readFilename(reader);
    int hashLineLine = R_readInt(reader);
    location = location.addHashLine(hashLineFile, hashLineLine);
  }
  if (flags & U_LOCPROP_INST) {
    U_Location instLocation = R_readLocation(reader);
    U_String text = R_readString(reader);
    location = location.instantiateLocation(instLocation, U_getObjectDisplayName(text));
  }
  if (flags & U_LOCPROP_CALLED) {
    U_Location callLocation = R_readLocation(reader);
    location = location.addCalledFromLocation(callLocation);
  }
  return location;
}

}  // namespace

U_Location R_readLocation(R_Reader& reader) {
  R_NestingGuard nesting(reader);
  R_ReaderUtilData& data = R_getReaderUtilData(reader);
  int index = R_readInt(reader);
  if (data.locations.hasObject(index)) return data.locations.getObject(index);
  checkNewLocationIndex(reader, data, index);

  U_Filename file = R_readFilename(reader);
  int line = R_readInt(reader);
  int column = R_readInt(reader);
  unsigned char flags = R_readByte(reader);
  U_Location inclLocation;
  if (flags & U_LOCPROP_INCL) inclLocation = R_readLocation(reader);
  U_MacroHistory history;
  if (flags & U_LOCPROP_MACRO) history = readMacroHistory(reader);

  U_Location location =
      withTrailingContext(reader, positionedLocation(data, file, line, column, flags, inclLocation, history), flags);
  data.locations.addObject(index, location);
  return location;
}
