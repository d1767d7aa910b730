// The MurmurHash2 family follows the published reference algorithms; word loads go through memcpy so that no
// unaligned access or aliasing violation occurs.
#include "util/U_Hash.h"

#include <cstdint>
#include <cstring>

namespace {

// The MurmurHash2 multiplier and shift, used by every 32-bit function here and by both lanes of
// MurmurHash64B; the two below are MurmurHash64A's.
const unsigned int kM32 = 0x5bd1e995u;
const int kR32 = 24;
const uint64_t kM64 = 0xc6a4a7935bd1e995ull;
const int kR64 = 47;

// Reads four bytes in the machine's byte order, which is why MurmurHash2 and MurmurHash2A depend
// on byte order and MurmurHashNeutral2 assembles its words by hand.
inline uint32_t load32(unsigned char const* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t load64(unsigned char const* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One word step: scramble k by multiply, shift-xor and multiply, then fold it into h after
// multiplying h.
inline void mix32(uint32_t& h, uint32_t k) {
  k *= kM32;
  k ^= k >> kR32;
  k *= kM32;
  h *= kM32;
  h ^= k;
}

// The tail (fewer than 4 bytes) and the final avalanche shared by MurmurHash2 and its neutral form.
inline uint32_t finish32(uint32_t h, unsigned char const* data, int len) {
  // The cases fall through, so len 3 xors in bytes 2, 1 and 0; len 0 skips the tail and its
  // multiply and goes straight to the avalanche.
  switch (len) {
    case 3:
      h ^= uint32_t(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= uint32_t(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= uint32_t(data[0]);
      h *= kM32;
  }
  h ^= h >> 13;
  h *= kM32;
  h ^= h >> 15;
  return h;
}

}  // namespace

unsigned int MurmurHash2(void const* key, int len, unsigned int seed) {
  if (len < 0) len = 0;
  unsigned char const* data = static_cast<unsigned char const*>(key);
  // The length seeds h, so inputs that differ only by trailing zero bytes still hash differently.
  uint32_t h = seed ^ uint32_t(len);
  while (len >= 4) {
    mix32(h, load32(data));
    data += 4;
    len -= 4;
  }
  return finish32(h, data, len);
}

unsigned int MurmurHash2A(void const* key, int len, unsigned int seed) {
  if (len < 0) len = 0;
  unsigned char const* data = static_cast<unsigned char const*>(key);
  uint32_t l = uint32_t(len);
  uint32_t h = seed;
  while (len >= 4) {
    mix32(h, load32(data));
    data += 4;
    len -= 4;
  }
  // The 0 to 3 tail bytes form one word t, which is mixed like a full word even when it is empty;
  // the length is mixed last instead of seeding h.
  uint32_t t = 0;
  switch (len) {
    case 3:
      t ^= uint32_t(data[2]) << 16;
      [[fallthrough]];
    case 2:
      t ^= uint32_t(data[1]) << 8;
      [[fallthrough]];
    case 1:
      t ^= uint32_t(data[0]);
  }
  mix32(h, t);
  mix32(h, l);
  h ^= h >> 13;
  h *= kM32;
  h ^= h >> 15;
  return h;
}

unsigned int MurmurHashNeutral2(void const* key, int len, unsigned int seed) {
  if (len < 0) len = 0;
  unsigned char const* data = static_cast<unsigned char const*>(key);
  uint32_t h = seed ^ uint32_t(len);
  while (len >= 4) {
    // Assembles the word with byte 0 lowest, the same value load32 gives on a little-endian
    // machine.
    uint32_t k = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    mix32(h, k);
    data += 4;
    len -= 4;
  }
  return finish32(h, data, len);
}

// The aligned variant exists for machines that fault on unaligned word loads. The word loads here go through memcpy,
// which the compiler makes safe on any machine, so the aligned variant is MurmurHash2 itself.
unsigned int MurmurHashAligned2(void const* key, int len, unsigned int seed) { return MurmurHash2(key, len, seed); }

unsigned long MurmurHash64A(void const* key, int len, unsigned long seed) {
  if (len < 0) len = 0;
  unsigned char const* data = static_cast<unsigned char const*>(key);
  uint64_t h = uint64_t(seed) ^ (uint64_t(len) * kM64);
  // For len 13: one 8-byte block, then len & 7 = 5 tail bytes at data[0..4].
  for (int blocks = len / 8; blocks > 0; --blocks) {
    uint64_t k = load64(data);
    data += 8;
    k *= kM64;
    k ^= k >> kR64;
    k *= kM64;
    h ^= k;
    h *= kM64;
  }
  switch (len & 7) {
    case 7:
      h ^= uint64_t(data[6]) << 48;
      [[fallthrough]];
    case 6:
      h ^= uint64_t(data[5]) << 40;
      [[fallthrough]];
    case 5:
      h ^= uint64_t(data[4]) << 32;
      [[fallthrough]];
    case 4:
      h ^= uint64_t(data[3]) << 24;
      [[fallthrough]];
    case 3:
      h ^= uint64_t(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= uint64_t(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= uint64_t(data[0]);
      h *= kM64;
  }
  h ^= h >> kR64;
  h *= kM64;
  h ^= h >> kR64;
  return h;
}

unsigned long MurmurHash64B(void const* key, int len, unsigned long seed) {
  if (len < 0) len = 0;
  unsigned char const* data = static_cast<unsigned char const*>(key);
  // The low 32 bits of the seed xor the length start lane h1; the high 32 bits start lane h2.
  uint32_t h1 = uint32_t(seed) ^ uint32_t(len);
  uint32_t h2 = uint32_t(uint64_t(seed) >> 32);
  // Every 8 bytes feed their first word to h1 and their second to h2; a leftover full word goes to
  // h1 alone, and the last 0 to 3 bytes go to h2.
  while (len >= 8) {
    uint32_t k1 = load32(data);
    k1 *= kM32;
    k1 ^= k1 >> kR32;
    k1 *= kM32;
    h1 *= kM32;
    h1 ^= k1;
    uint32_t k2 = load32(data + 4);
    k2 *= kM32;
    k2 ^= k2 >> kR32;
    k2 *= kM32;
    h2 *= kM32;
    h2 ^= k2;
    data += 8;
    len -= 8;
  }
  if (len >= 4) {
    uint32_t k1 = load32(data);
    k1 *= kM32;
    k1 ^= k1 >> kR32;
    k1 *= kM32;
    h1 *= kM32;
    h1 ^= k1;
    data += 4;
    len -= 4;
  }
  switch (len) {
    case 3:
      h2 ^= uint32_t(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h2 ^= uint32_t(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h2 ^= uint32_t(data[0]);
      h2 *= kM32;
  }
  // Cross-mix the lanes four times so that each bit of either lane reaches both halves of the
  // result, with h1 high and h2 low.
  h1 ^= h2 >> 18;
  h1 *= kM32;
  h2 ^= h1 >> 22;
  h2 *= kM32;
  h1 ^= h2 >> 17;
  h1 *= kM32;
  h2 ^= h1 >> 19;
  h2 *= kM32;
  return (uint64_t(h1) << 32) | h2;
}

unsigned int U_getStringHash32(char const* s, unsigned long len) {
  return MurmurHash2(s, static_cast<int>(len), U_kStringHashSeed);
}

U_Hash64 U_getStringHash64(char const* s, unsigned long len) {
  return U_Hash64(MurmurHash64A(s, static_cast<int>(len), U_kStringHashSeed));
}

unsigned long U_getStringFNV64a(char const* s, unsigned long len) {
  // The offset basis: an empty input returns it unchanged. Each byte is xored in before the
  // multiply, which is the FNV-1a order.
  uint64_t h = 0xcbf29ce484222325ull;
  unsigned char const* p = reinterpret_cast<unsigned char const*>(s);
  for (unsigned long i = 0; i < len; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}
