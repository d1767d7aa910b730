// Opening input files that must be regular files, without ever blocking.
//
// Opening a FIFO for reading waits for a writer, and a device such as /dev/zero never ends. Where the library or a
// client expects a regular file (an error file, a message file, a list of sources), these helpers refuse anything
// else before it is opened, open the file non-blocking and check it again on the open descriptor (so a file
// replaced in between is refused too), and bound its size.
#ifndef VELK_TEXT_U_FILEINPUT_H
#define VELK_TEXT_U_FILEINPUT_H

#include <cstdint>
#include <iosfwd>

#include "util/U_String.h"

// Why a file could not be opened as a regular input file.
enum class U_FileInputStatus {
  kOpened,
  kMissing,      // no such file (or a path component is missing)
  kDirectory,    // a directory
  kNotRegular,   // a FIFO, a device, a socket
  kNotReadable,  // exists but cannot be opened for reading
  kTooLarge,     // a regular file larger than the caller's limit
};

// No limit on the size.
constexpr std::uint64_t U_noSizeLimit = ~std::uint64_t(0);

// Opens the file at path (a name in the system encoding) for reading into `file` when it is a regular file of at
// most maxBytes bytes; returns kOpened then, else the reason and `file` stays closed. Never blocks on a FIFO.
U_FileInputStatus U_openRegularFile(U_String const& path, std::uint64_t maxBytes, std::filebuf& file);

// Opens path non-blocking and returns the descriptor (close-on-exec; still O_NONBLOCK, which reads of a regular
// file ignore) when it is a regular file of at most maxBytes bytes, with its size in *size; else -1 with the reason
// in *status.
int U_openRegularFileDescriptor(U_String const& path, std::uint64_t maxBytes, U_FileInputStatus* status,
                                std::uint64_t* size);

// The reason as a short English phrase: "missing", "a directory", "not a regular file", "not readable", "too
// large"; "" for kOpened.
char const* U_describeFileInputStatus(U_FileInputStatus status);

#endif  // VELK_TEXT_U_FILEINPUT_H
