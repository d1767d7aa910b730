// Helpers for the tests of binary record files: a tiny little-endian byte builder (each call appends one encoding
// and returns the builder, so a fixture reads like the record layout it spells out) and a field-by-field comparison
// of two locations with all of their context.
#ifndef VELK_TESTS_READER_READERTESTSUPPORT_H
#define VELK_TESTS_READER_READERTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "location/U_Location.h"

namespace velktest {

class ByteBuilder {
 public:
  ByteBuilder& byte(unsigned value) {
    m_bytes.push_back(static_cast<char>(value & 0xff));
    return *this;
  }
  ByteBuilder& i32(long long value) {
    unsigned long long bits = static_cast<unsigned long long>(value);
    for (int i = 0; i < 4; ++i) byte(static_cast<unsigned>(bits >> (8 * i)));
    return *this;
  }
  // Int length, then the bytes.
  ByteBuilder& str(std::string const& text) {
    i32(static_cast<long long>(text.size()));
    return raw(text);
  }
  ByteBuilder& raw(std::string const& bytes) {
    m_bytes += bytes;
    return *this;
  }
  std::string const& bytes() const { return m_bytes; }
  unsigned long size() const { return m_bytes.size(); }

 private:
  std::string m_bytes;
};

// Field-by-field equality of two locations and all of their context, recursively.
inline void expectSameLocation(U_Location const& a, U_Location const& b, std::string const& where = "location") {
  SCOPED_TRACE(where);
  ASSERT_EQ(a.hasData(), b.hasData());
  if (!a.hasData()) return;
  EXPECT_EQ(a.getFilename().getAbsPath().str(), b.getFilename().getAbsPath().str());
  EXPECT_EQ(a.getFilename().getGivenPath().str(), b.getFilename().getGivenPath().str());
  EXPECT_EQ(a.getLine(), b.getLine());
  EXPECT_EQ(a.getColumn(), b.getColumn());
  ASSERT_EQ(a.hasInclLocation(), b.hasInclLocation());
  if (a.hasInclLocation()) expectSameLocation(a.getInclLocation(), b.getInclLocation(), where + ".incl");
  ASSERT_EQ(a.getMacroHistory().size(), b.getMacroHistory().size());
  auto bn = b.getMacroHistory().begin();
  for (auto an = a.getMacroHistory().begin(); an != a.getMacroHistory().end(); ++an, ++bn) {
    EXPECT_EQ(an->macro, bn->macro);
    expectSameLocation(an->location, bn->location, where + ".macro");
  }
  ASSERT_EQ(a.isFromHashLine(), b.isFromHashLine());
  if (a.isFromHashLine()) {
    EXPECT_EQ(a.getHashLineFilename().getAbsPath().str(), b.getHashLineFilename().getAbsPath().str());
    EXPECT_EQ(a.getHashLineLine(), b.getHashLineLine());
  }
  ASSERT_EQ(a.isFromInstantiation(), b.isFromInstantiation());
  if (a.isFromInstantiation()) {
    EXPECT_EQ(a.getInstDepth(), b.getInstDepth());
    EXPECT_EQ(a.getInstArgs()->getName(), b.getInstArgs()->getName());
    expectSameLocation(a.getInstLocation(), b.getInstLocation(), where + ".inst");
  }
  ASSERT_EQ(a.isFromFnCall(), b.isFromFnCall());
  if (a.isFromFnCall()) expectSameLocation(a.getFnCallLocation(), b.getFnCallLocation(), where + ".call");
}

}  // namespace velktest

#endif
