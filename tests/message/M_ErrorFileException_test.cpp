/*
 * Checks the message text of each error-file exception against a table. Every case must give the
 * same text from what() and from print() into a stream. The version exceptions write their version
 * in hexadecimal with no prefix, so 0xabcd reads "abcd".
 */
#include "message/M_ErrorFileException.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(M_ErrorFileException, Texts) {
  struct Case {
    M_ErrorFileException const& e;
    char const* text;
  } cases[] = {
      {M_BadFileOpenException("dir/x.err"), "Cannot write error file 'dir/x.err'."},
      {M_BadIntReadException(), "problems reading an int from error file"},
      {M_BadTextReadException(), "problems reading a text string from error file"},
      {M_BadIntWriteException(), "problems writing an int from error file"},
      {M_BadTextWriteException(), "problems writing a text string from error file"},
      {M_BadErrorFileVersion(0x9700), "Error file has incorrect version: 9700. Expected: 9600\n"},
      {M_BadVersionForAppendException(0xabcd),
       "Cannot append to error file with incorrect version.  Error file has version: abcd. Expected: 9600\n"},
      {M_BadInfoTypeException(), "unknown error record type in error file"},
      {M_HasListParameterException(), "error file has string list parameter"},
      {M_EOFException(), "M_EOFException"},
  };
  // SCOPED_TRACE labels each case with its expected text, so a failure names the exception it came
  // from.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(c.e.what(), c.text);
    std::ostringstream os;
    c.e.print(os);
    EXPECT_EQ(os.str(), c.text);
  }
}
