// The reading exceptions: their texts, and an errno named only where a system call failed.
#include "reader/R_ReadingException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "reader/R_BasicReader.h"

namespace {

// A stream buffer whose reads fail as a failing read(2) does: with errno set, after `good` bytes.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(int good) : m_good(good) {}

 protected:
  int_type underflow() override {
    if (m_good > 0) {
      --m_good;
      m_byte = 'x';
      setg(&m_byte, &m_byte, &m_byte + 1);
      return traits_type::to_int_type(m_byte);
    }
    errno = EIO;
    return traits_type::eof();
  }

 private:
  int m_good;
  char m_byte = 0;
};

// The text of the exception that reading n bytes from reader throws.
std::string failureOf(R_BasicReader& reader, unsigned long n, int* systemError) {
  std::string bytes(n, '\0');
  try {
    reader.read(&bytes[0], n);
  } catch (R_ReadingException const& e) {
    *systemError = e.systemError();
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(R_ReadingException, Texts) {
  EXPECT_STREQ(R_ReadingException().what(), "Problems reading binary file.");
  EXPECT_EQ(R_ReadingException().systemError(), 0);

  struct Case {
    int errnum;
    std::string read;
    std::string eof;
  } const cases[] = {
      {0, "Problems reading binary file. The input ends inside a record.",
       "Problems reading binary file at eof. The input ends."},
      {EACCES, "Problems reading binary file. errno (" + std::to_string(EACCES) + "): " + std::strerror(EACCES),
       "Problems reading binary file at eof. errno (" + std::to_string(EACCES) + "): " + std::strerror(EACCES)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.errnum);
    errno = ENOENT;  // a stale errno plays no part
    R_ReadingReadException const read(c.errnum);
    R_ReadingEOFException const eof(c.errnum);
    EXPECT_EQ(read.what(), c.read);
    EXPECT_EQ(eof.what(), c.eof);
    EXPECT_EQ(read.systemError(), c.errnum);
    R_ReadingException const& asBase = read;
    EXPECT_EQ(asBase.what(), c.read);
  }

  // Each exception keeps its own text: one kept as a cause still reports what happened to it.
  R_ReadingReadException const first(EACCES);
  R_ReadingReadException const second(0);
  EXPECT_NE(std::string(first.what()), second.what());
}

// A reader names an errno only when its stream buffer's read failed; input that ends early is no system error,
// whatever errno happened to hold before.
TEST(R_ReadingException, ReaderNamesAnErrnoOnlyForAFailedSystemCall) {
  int systemError = -1;
  R_BasicReader ended(new std::stringbuf("abc"));
  errno = ENOENT;
  EXPECT_EQ(failureOf(ended, 4, &systemError), "Problems reading binary file. The input ends inside a record.");
  EXPECT_EQ(systemError, 0);
  errno = ENOENT;
  EXPECT_EQ(failureOf(ended, 1, &systemError), "Problems reading binary file. The input ends inside a record.")
      << "a read after the failure";

  R_BasicReader failing(new FailingBuf(2));
  EXPECT_EQ(failureOf(failing, 3, &systemError),
            "Problems reading binary file. errno (" + std::to_string(EIO) + "): " + std::strerror(EIO));
  EXPECT_EQ(systemError, EIO);
}
