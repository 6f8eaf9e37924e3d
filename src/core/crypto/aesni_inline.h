#pragma once
// AES-NI building blocks shared by the AES-NI and GCM files: key expansion into 15 round keys and
// the rounds over several blocks at once. Include only from files that dispatch on CpuFeatures().

#include <immintrin.h>

#define HL_AESNI __attribute__((target("aes,pclmul,ssse3,sse4.1")))

namespace hushleaf::crypto::aesni {

// One step of the AES-256 schedule: the next even round key from the previous pair.
HL_AESNI inline __m128i NextEven(__m128i prev2, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xff);
  __m128i t = _mm_slli_si128(prev2, 4);
  prev2 = _mm_xor_si128(prev2, t);
  t = _mm_slli_si128(t, 4);
  prev2 = _mm_xor_si128(prev2, t);
  t = _mm_slli_si128(t, 4);
  prev2 = _mm_xor_si128(prev2, t);
  return _mm_xor_si128(prev2, assist);
}

// The odd round key: SubWord without rotation or round constant.
HL_AESNI inline __m128i NextOdd(__m128i even, __m128i prev2) {
  const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0x00), 0xaa);
  __m128i t = _mm_slli_si128(prev2, 4);
  prev2 = _mm_xor_si128(prev2, t);
  t = _mm_slli_si128(t, 4);
  prev2 = _mm_xor_si128(prev2, t);
  t = _mm_slli_si128(t, 4);
  prev2 = _mm_xor_si128(prev2, t);
  return _mm_xor_si128(prev2, assist);
}

// rk[0..14] from the 32-byte key, in the byte order aesenc uses.
HL_AESNI inline void ExpandKey(const unsigned char *key, __m128i rk[15]) {
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(key));
  rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + 16));
#define HL_AES256_STEP(i, rcon)                                                                    \
  rk[i] = NextEven(rk[i - 2], _mm_aeskeygenassist_si128(rk[i - 1], rcon));                         \
  if (i + 1 < 15)                                                                                  \
    rk[i + 1] = NextOdd(rk[i], rk[i - 1]);
  HL_AES256_STEP(2, 0x01)
  HL_AES256_STEP(4, 0x02)
  HL_AES256_STEP(6, 0x04)
  HL_AES256_STEP(8, 0x08)
  HL_AES256_STEP(10, 0x10)
  HL_AES256_STEP(12, 0x20)
  rk[14] = NextEven(rk[12], _mm_aeskeygenassist_si128(rk[13], 0x40));
#undef HL_AES256_STEP
}

HL_AESNI inline __m128i EncryptBlock(const __m128i rk[15], __m128i b) {
  b = _mm_xor_si128(b, rk[0]);
#pragma GCC unroll 13
  for (int r = 1; r < 14; ++r)
    b = _mm_aesenc_si128(b, rk[r]);
  return _mm_aesenclast_si128(b, rk[14]);
}

// N blocks side by side so the rounds of different blocks overlap in the pipeline.
template <int N> HL_AESNI inline void EncryptBlocks(const __m128i rk[15], __m128i *b) {
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i)
    b[i] = _mm_xor_si128(b[i], rk[0]);
#pragma GCC unroll 13
  for (int r = 1; r < 14; ++r) {
    const __m128i k = rk[r];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
      b[i] = _mm_aesenc_si128(b[i], k);
  }
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i)
    b[i] = _mm_aesenclast_si128(b[i], rk[14]);
}

} // namespace hushleaf::crypto::aesni
