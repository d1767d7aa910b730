// Hash functions: the MurmurHash2 family (reference results on a little-endian machine), 64-bit FNV-1a, and the
// two string hashes used by interned strings and locations (MurmurHash2 and MurmurHash64A, both with the seed
// 0xc70f6907). A negative length is treated as 0. The functions read exactly len bytes and need no alignment.
#ifndef VELK_UTIL_U_HASH_H
#define VELK_UTIL_U_HASH_H

#include "util/U_StrongType.h"

// Tag of the 64-bit hash value type.
struct U_Hash64_Tag {};
typedef U_StrongType<unsigned long, U_Hash64_Tag> U_Hash64;

// The seed of U_getStringHash32 and U_getStringHash64 (decimal 3339675911).
const unsigned int U_kStringHashSeed = 0xc70f6907u;

// MurmurHash2, 32-bit (m 0x5bd1e995, r 24).
unsigned int MurmurHash2(void const* key, int len, unsigned int seed);
// MurmurHash2A, the incremental (Merkle-Damgard) form; a different result from MurmurHash2.
unsigned int MurmurHash2A(void const* key, int len, unsigned int seed);
// Endian-neutral MurmurHash2: the MurmurHash2 result whatever the machine's byte order.
unsigned int MurmurHashNeutral2(void const* key, int len, unsigned int seed);
// MurmurHash2 reading only aligned 32-bit words; same result as MurmurHash2.
unsigned int MurmurHashAligned2(void const* key, int len, unsigned int seed);
// MurmurHash64A, 64-bit for 64-bit machines (m 0xc6a4a7935bd1e995, r 47).
unsigned long MurmurHash64A(void const* key, int len, unsigned long seed);
// MurmurHash64B, 64-bit computed in two 32-bit lanes; a different result from MurmurHash64A.
unsigned long MurmurHash64B(void const* key, int len, unsigned long seed);

// MurmurHash2(s, len, 0xc70f6907); len is converted to int.
unsigned int U_getStringHash32(char const* s, unsigned long len);
// MurmurHash64A(s, len, 0xc70f6907); len is converted to int.
U_Hash64 U_getStringHash64(char const* s, unsigned long len);
// 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3) of len bytes.
unsigned long U_getStringFNV64a(char const* s, unsigned long len);

#endif
