#pragma once
// GCM on 128-bit registers with AES-NI and PCLMULQDQ: counter mode eight blocks at a time and
// GHASH with one reduction per eight blocks. The wide (VAES) file reuses these for its tails.
//
// GHASH works on byte-reversed blocks, where GCM's reflected bit order becomes a plain carry-less
// product followed by a one-bit left shift; the reduction modulo x^128 + x^7 + x^2 + x + 1 then
// needs only shifts and XORs.

#include "core/crypto/aesni_inline.h"
#include "core/crypto/ucryptointernal.h"

#include <cstring>

namespace hushleaf::crypto::clmul {

HL_AESNI inline __m128i ByteReverse(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// Counter blocks are kept with their 32-bit counter in lane 3 in host order, so that a 32-bit
// lane addition is inc32; this shuffle converts between that form and the block's bytes.
HL_AESNI inline __m128i CounterSwap(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(12, 13, 14, 15, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// Unreduced 256-bit product, kept as three parts so that several products can be summed first.
struct TProduct {
  __m128i Lo, Mid, Hi;
};

HL_AESNI inline void MulAdd(TProduct &p, __m128i a, __m128i b) {
  p.Lo = _mm_xor_si128(p.Lo, _mm_clmulepi64_si128(a, b, 0x00));
  p.Hi = _mm_xor_si128(p.Hi, _mm_clmulepi64_si128(a, b, 0x11));
  p.Mid = _mm_xor_si128(
      p.Mid, _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01)));
}

HL_AESNI inline TProduct Mul(__m128i a, __m128i b) {
  TProduct p{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  MulAdd(p, a, b);
  return p;
}

HL_AESNI inline __m128i Reduce(const TProduct &p) {
  __m128i lo = _mm_xor_si128(p.Lo, _mm_slli_si128(p.Mid, 8));
  __m128i hi = _mm_xor_si128(p.Hi, _mm_srli_si128(p.Mid, 8));
  // Shift the 256-bit product left by one bit (the reflected representation's offset).
  __m128i carryLo = _mm_srli_epi32(lo, 31);
  __m128i carryHi = _mm_srli_epi32(hi, 31);
  lo = _mm_slli_epi32(lo, 1);
  hi = _mm_slli_epi32(hi, 1);
  const __m128i crossing = _mm_srli_si128(carryLo, 12);
  carryHi = _mm_slli_si128(carryHi, 4);
  carryLo = _mm_slli_si128(carryLo, 4);
  lo = _mm_or_si128(lo, carryLo);
  hi = _mm_or_si128(_mm_or_si128(hi, carryHi), crossing);
  // Fold the low half into the high half.
  __m128i a = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(lo, 31), _mm_slli_epi32(lo, 30)),
                            _mm_slli_epi32(lo, 25));
  const __m128i b = _mm_srli_si128(a, 4);
  a = _mm_slli_si128(a, 12);
  lo = _mm_xor_si128(lo, a);
  __m128i c = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(lo, 1), _mm_srli_epi32(lo, 2)),
                            _mm_srli_epi32(lo, 7));
  c = _mm_xor_si128(c, b);
  lo = _mm_xor_si128(lo, c);
  return _mm_xor_si128(hi, lo);
}

HL_AESNI inline __m128i Load(const uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
HL_AESNI inline void Store(uint8_t *p, __m128i x) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
}

// Loads 1 to 15 bytes, zero-filled to a block.
HL_AESNI inline __m128i LoadPartial(const uint8_t *p, std::size_t n) {
  alignas(16) uint8_t buffer[16] = {};
  std::memcpy(buffer, p, n);
  return _mm_load_si128(reinterpret_cast<const __m128i *>(buffer));
}

// One GCM call's state. HPow[k] is H^(k+1) byte-reversed; X is the byte-reversed accumulator.
struct TState {
  __m128i RoundKeys[15];
  __m128i HPow[32];
  __m128i X;
  __m128i Counter;
  __m128i J0;
};

HL_AESNI inline void Setup(TState &s, const TAES256Key &key, const uint8_t *iv, int powers) {
  aesni::ExpandKey(key.data(), s.RoundKeys);
  s.HPow[0] = ByteReverse(aesni::EncryptBlock(s.RoundKeys, _mm_setzero_si128()));
  for (int k = 1; k < powers; ++k)
    s.HPow[k] = Reduce(Mul(s.HPow[k - 1], s.HPow[0]));
  alignas(16) uint8_t j0[16] = {};
  std::memcpy(j0, iv, 12);
  j0[15] = 1;
  s.J0 = _mm_load_si128(reinterpret_cast<const __m128i *>(j0));
  s.Counter = _mm_add_epi32(CounterSwap(s.J0), _mm_set_epi32(1, 0, 0, 0));
  s.X = _mm_setzero_si128();
}

HL_AESNI inline __m128i NextCounter(TState &s) {
  const __m128i block = CounterSwap(s.Counter);
  s.Counter = _mm_add_epi32(s.Counter, _mm_set_epi32(1, 0, 0, 0));
  return block;
}

HL_AESNI inline void GhashBlock(TState &s, __m128i block) {
  s.X = Reduce(Mul(_mm_xor_si128(s.X, ByteReverse(block)), s.HPow[0]));
}

// GHASH over eight blocks with a single reduction: X' = (X+C0)H^8 + C1 H^7 + ... + C7 H.
HL_AESNI inline void Ghash8(TState &s, const __m128i c[8]) {
  TProduct p = Mul(_mm_xor_si128(s.X, ByteReverse(c[0])), s.HPow[7]);
#pragma GCC unroll 7
  for (int i = 1; i < 8; ++i)
    MulAdd(p, ByteReverse(c[i]), s.HPow[7 - i]);
  s.X = Reduce(p);
}

HL_AESNI inline void GhashBlocks(TState &s, const uint8_t *p, std::size_t blocks) {
  for (; blocks >= 8; blocks -= 8, p += 128) {
    __m128i c[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      c[i] = Load(p + 16 * i);
    Ghash8(s, c);
  }
  for (; blocks > 0; --blocks, p += 16)
    GhashBlock(s, Load(p));
}

// Counter mode over whole blocks, no GHASH.
HL_AESNI inline void CtrBlocks(TState &s, const uint8_t *in, uint8_t *out, std::size_t blocks) {
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      b[i] = NextCounter(s);
    aesni::EncryptBlocks<8>(s.RoundKeys, b);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      Store(out + 16 * i, _mm_xor_si128(b[i], Load(in + 16 * i)));
  }
  for (; blocks > 0; --blocks, in += 16, out += 16)
    Store(out, _mm_xor_si128(aesni::EncryptBlock(s.RoundKeys, NextCounter(s)), Load(in)));
}

// Counter mode and GHASH of the ciphertext in one pass over whole blocks (encryption).
HL_AESNI inline void EncryptBlocks(TState &s, const uint8_t *in, uint8_t *out, std::size_t blocks) {
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      b[i] = NextCounter(s);
    aesni::EncryptBlocks<8>(s.RoundKeys, b);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      b[i] = _mm_xor_si128(b[i], Load(in + 16 * i));
      Store(out + 16 * i, b[i]);
    }
    Ghash8(s, b);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i c = _mm_xor_si128(aesni::EncryptBlock(s.RoundKeys, NextCounter(s)), Load(in));
    Store(out, c);
    GhashBlock(s, c);
  }
}

// The last 1 to 15 bytes through counter mode.
HL_AESNI inline void CtrPartial(TState &s, const uint8_t *in, uint8_t *out, std::size_t n) {
  alignas(16) uint8_t buffer[16];
  Store(buffer,
        _mm_xor_si128(aesni::EncryptBlock(s.RoundKeys, NextCounter(s)), LoadPartial(in, n)));
  std::memcpy(out, buffer, n);
  SecureWipeObject(buffer);
}

// Length block, then tag = E(J0) xor S.
HL_AESNI inline void Finish(TState &s, std::size_t length, uint8_t *tag) {
  const __m128i lengthBlock = _mm_set_epi64x(0, (long long)(uint64_t(length) * 8));
  s.X = Reduce(Mul(_mm_xor_si128(s.X, lengthBlock), s.HPow[0]));
  Store(tag, _mm_xor_si128(ByteReverse(s.X), aesni::EncryptBlock(s.RoundKeys, s.J0)));
}

} // namespace hushleaf::crypto::clmul
