// Files for results clients (see ZOXFiles.h): the library's regular-file opening and replacing file behind names of
// the facade.
#include "api/ZOXFiles.h"

#include <cerrno>
#include <fstream>
#include <utility>

#include "reader/R_ReplacingFile.h"
#include "text/U_FileInput.h"

namespace VELK {
namespace ZOXAPI {

namespace {

// Maps each library status to the facade value of the same meaning.
ZOXFileInputStatus toFacade(U_FileInputStatus status) {
  switch (status) {
    case U_FileInputStatus::kOpened:
      return ZOX_FILE_OPENED;
    case U_FileInputStatus::kMissing:
      return ZOX_FILE_MISSING;
    case U_FileInputStatus::kDirectory:
      return ZOX_FILE_DIRECTORY;
    case U_FileInputStatus::kNotRegular:
      return ZOX_FILE_NOT_REGULAR;
    case U_FileInputStatus::kNotReadable:
      return ZOX_FILE_NOT_READABLE;
    case U_FileInputStatus::kTooLarge:
      return ZOX_FILE_TOO_LARGE;
  }
  // A value outside the enumerators, such as a cast integer, falls through the switch and is
  // reported as not readable.
  return ZOX_FILE_NOT_READABLE;
}

// The downcast holds because m_file is only ever filled by open(), which moves in an
// R_ReplacingFile.
R_ReplacingFile& replacing(std::unique_ptr<std::streambuf> const& file) {
  return static_cast<R_ReplacingFile&>(*file);
}

}  // namespace

// ZOX_NO_SIZE_LIMIT has all bits set. It must equal the library's value so that it passes through
// unchanged as "no bound".
static_assert(ZOX_NO_SIZE_LIMIT == U_noSizeLimit, "one value means no size limit");

ZOXFileInputStatus ZOXOpenRegularFile(std::string const& path, std::uint64_t maxBytes, std::filebuf& file) {
  return toFacade(U_openRegularFile(U_String(path), maxBytes, file));
}

int ZOXOpenRegularFileDescriptor(std::string const& path, std::uint64_t maxBytes, ZOXFileInputStatus* status,
                                 std::uint64_t* size) {
  U_FileInputStatus reason = U_FileInputStatus::kOpened;
  std::uint64_t bytes = 0;
  int const fd = U_openRegularFileDescriptor(U_String(path), maxBytes, &reason, &bytes);
  // Both outputs are optional. On success the status is forced to opened, and on failure the size
  // is 0 whatever the library left in bytes.
  if (status != nullptr) *status = fd < 0 ? toFacade(reason) : ZOX_FILE_OPENED;
  if (size != nullptr) *size = fd < 0 ? 0 : bytes;
  return fd;
}

char const* ZOXDescribeFileInputStatus(ZOXFileInputStatus status) {
  switch (status) {
    case ZOX_FILE_OPENED:
      // Returns an empty text for success, as the header promises. Every other status delegates,
      // so the phrases are defined in one place.
      return "";
    case ZOX_FILE_MISSING:
      return U_describeFileInputStatus(U_FileInputStatus::kMissing);
    case ZOX_FILE_DIRECTORY:
      return U_describeFileInputStatus(U_FileInputStatus::kDirectory);
    case ZOX_FILE_NOT_REGULAR:
      return U_describeFileInputStatus(U_FileInputStatus::kNotRegular);
    case ZOX_FILE_NOT_READABLE:
      return U_describeFileInputStatus(U_FileInputStatus::kNotReadable);
    case ZOX_FILE_TOO_LARGE:
      return U_describeFileInputStatus(U_FileInputStatus::kTooLarge);
  }
  return "";
}

std::unique_ptr<ZOXReplacingFile> ZOXReplacingFile::open(std::string const& target, bool durable) {
  std::unique_ptr<R_ReplacingFile> file = R_ReplacingFile::open(target, durable);
  // Nothing between the failed open and this return touches errno, so the library's reason reaches
  // the caller.
  if (!file) return nullptr;
  // Uses new rather than std::make_unique because the constructor is private.
  return std::unique_ptr<ZOXReplacingFile>(new ZOXReplacingFile(std::move(file)));
}

ZOXReplacingFile::ZOXReplacingFile(std::unique_ptr<std::streambuf> file) : m_file(std::move(file)) {}

// Deleting through the std::streambuf pointer runs R_ReplacingFile's destructor, because
// std::streambuf's destructor is virtual.
ZOXReplacingFile::~ZOXReplacingFile() = default;

// The pointer stays owned by this object and is valid only as long as it lives.
std::streambuf* ZOXReplacingFile::buffer() { return m_file.get(); }

std::string const& ZOXReplacingFile::target() const { return replacing(m_file).target(); }

bool ZOXReplacingFile::replacesExisting() const { return replacing(m_file).replacesExisting(); }

bool ZOXReplacingFile::commit() { return replacing(m_file).commit(); }

void ZOXReplacingFile::discard() { replacing(m_file).discard(); }

}  // namespace ZOXAPI
}  // namespace VELK
