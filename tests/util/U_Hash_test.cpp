#include "util/U_Hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The published verification procedure of the MurmurHash family: hash the keys {}, {0}, {0,1}, ..., {0..254}
// with seed 256 - length, store each result little-endian in one buffer, hash that buffer with seed 0 and read the
// low 32 bits.
typedef std::function<uint64_t(void const*, int, uint32_t)> HashFn;

uint32_t verificationCode(HashFn const& hash, int hashBytes) {
  std::vector<unsigned char> key(256), hashes(256 * hashBytes);
  for (int i = 0; i < 256; ++i) {
    key[i] = static_cast<unsigned char>(i);
    uint64_t h = hash(key.data(), i, 256u - i);
    for (int b = 0; b < hashBytes; ++b) hashes[i * hashBytes + b] = static_cast<unsigned char>(h >> (8 * b));
  }
  return static_cast<uint32_t>(hash(hashes.data(), 256 * hashBytes, 0));
}

TEST(U_Hash, MurmurFamilyMatchesPublishedVerificationCodes) {
  struct Case {
    char const* name;
    HashFn fn;
    int bytes;
    uint32_t expected;
  };
  Case const cases[] = {
      {"MurmurHash2", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHash2(k, n, s)); }, 4, 0x27864C1E},
      {"MurmurHash2A", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHash2A(k, n, s)); }, 4,
       0x7FBD4396},
      {"MurmurHashNeutral2", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHashNeutral2(k, n, s)); },
       4, 0x27864C1E},
      {"MurmurHashAligned2", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHashAligned2(k, n, s)); },
       4, 0x27864C1E},
      {"MurmurHash64A", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHash64A(k, n, s)); }, 8,
       0x1F0D3804},
      {"MurmurHash64B", [](void const* k, int n, uint32_t s) { return uint64_t(MurmurHash64B(k, n, s)); }, 8,
       0xDD537C05},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verificationCode(c.fn, c.bytes), c.expected);
  }
}

// The aligned-read variant must give the MurmurHash2 result at every start offset and length, including the
// paths where the data starts unaligned and ends before or after completing a word.
TEST(U_Hash, AlignedAndNeutralAgreeWithMurmurHash2AtEveryOffset) {
  alignas(8) unsigned char buffer[64];
  for (int i = 0; i < 64; ++i) buffer[i] = static_cast<unsigned char>(i * 37 + 11);
  for (int offset = 0; offset < 4; ++offset) {
    for (int len = 0; len <= 40; ++len) {
      SCOPED_TRACE("offset " + std::to_string(offset) + " len " + std::to_string(len));
      unsigned int expected = MurmurHash2(buffer + offset, len, 0x1234567u);
      EXPECT_EQ(MurmurHashAligned2(buffer + offset, len, 0x1234567u), expected);
      EXPECT_EQ(MurmurHashNeutral2(buffer + offset, len, 0x1234567u), expected);
    }
  }
}

TEST(U_Hash, Fnv1a64ReferenceVectors) {
  struct Case {
    char const* text;
    unsigned long expected;
  };
  Case const cases[] = {
      {"", 0xcbf29ce484222325ul},
      {"a", 0xaf63dc4c8601ec8cul},
      {"foobar", 0x85944171f73967e8ul},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(U_getStringFNV64a(c.text, std::strlen(c.text)), c.expected);
  }
}

TEST(U_Hash, StringHashesUseTheFixedSeed) {
  std::string const text = "velk/src/main.c";
  EXPECT_EQ(U_getStringHash32(text.data(), text.size()), MurmurHash2(text.data(), int(text.size()), 3339675911u));
  EXPECT_EQ(U_getStringHash64(text.data(), text.size()).get(),
            MurmurHash64A(text.data(), int(text.size()), 3339675911ul));
  EXPECT_NE(U_getStringHash64("a", 1), U_getStringHash64("b", 1));
  // Only len bytes are read: a prefix hashes like the shorter text.
  EXPECT_EQ(U_getStringHash64("abc", 2), U_getStringHash64("ab", 2));
}

TEST(U_Hash, NegativeLengthReadsNothing) {
  char const text[] = "abcdefgh";
  EXPECT_EQ(MurmurHash2(text, -5, 7), MurmurHash2(text, 0, 7));
  EXPECT_EQ(MurmurHash64A(text, -1, 7), MurmurHash64A(text, 0, 7));
  EXPECT_EQ(MurmurHash64B(text, -9, 7), MurmurHash64B(text, 0, 7));
  EXPECT_EQ(MurmurHashAligned2(text + 1, -3, 7), MurmurHash2(text, 0, 7));
}

}  // namespace
