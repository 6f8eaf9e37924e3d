// GCM on 512-bit registers with VAES and VPCLMULQDQ: thirty-two blocks per step, four to a
// register, GHASH reduced once per step. Eight registers in flight keep both AES units busy through
// the rounds' latency (one register's fourteen rounds are a chain), and encryption computes the
// GHASH products of the previous step between its rounds. A sixteen-block step and the 128-bit code
// take the tails. Only called when CPUID reports VAES, VPCLMULQDQ and AVX-512 F/BW/VL with OS
// support.

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/crypto/gcm_clmul_inline.h"

#define HL_VAES                                                                                    \
  __attribute__((target("vaes,vpclmulqdq,avx512f,avx512bw,avx512vl,avx2,avx,aes,pclmul,ssse3,"     \
                        "sse4.1")))

namespace hushleaf::crypto {

using namespace clmul;

namespace {

struct TWide {
  __m512i RoundKeys[15];
  // HPow4[j] multiplies register j of a 16-block step: lane l holds H^(16 - 4j - l).
  __m512i HPow4[4];
  // The same for the 32-block steps: lane l of HPow8[j] is H^(32 - 4j - l).
  __m512i HPow8[8];
  // For Karatsuba's middle product: each lane's low half is the XOR of that power's two halves.
  __m512i HSum4[4], HSum8[8];
};

HL_VAES inline __m512i ByteReverse512(__m512i x) {
  const __m512i mask =
      _mm512_broadcast_i32x4(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  return _mm512_shuffle_epi8(x, mask);
}

HL_VAES inline __m512i CounterSwap512(__m512i x) {
  const __m512i mask =
      _mm512_broadcast_i32x4(_mm_set_epi8(12, 13, 14, 15, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  return _mm512_shuffle_epi8(x, mask);
}

HL_VAES inline __m128i Fold(__m512i v) {
  const __m256i a = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
  return _mm_xor_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
}

// Each lane's two 64-bit halves XORed, in both halves.
HL_VAES inline __m512i HalvesXor(__m512i x) {
  return _mm512_xor_si512(x, _mm512_shuffle_epi32(x, _MM_PERM_BADC));
}

HL_VAES void SetupWide(TWide &w, const TState &s, int powers) {
  for (int r = 0; r < 15; ++r)
    w.RoundKeys[r] = _mm512_broadcast_i32x4(s.RoundKeys[r]);
  alignas(64) __m128i ordered[32];
  for (int i = 0; i < 16; ++i)
    ordered[i] = s.HPow[15 - i];
  for (int j = 0; j < 4; ++j) {
    w.HPow4[j] = _mm512_load_si512(reinterpret_cast<const void *>(ordered + 4 * j));
    w.HSum4[j] = HalvesXor(w.HPow4[j]);
  }
  if (powers >= 32) {
    for (int i = 0; i < 32; ++i)
      ordered[i] = s.HPow[31 - i];
    for (int j = 0; j < 8; ++j) {
      w.HPow8[j] = _mm512_load_si512(reinterpret_cast<const void *>(ordered + 4 * j));
      w.HSum8[j] = HalvesXor(w.HPow8[j]);
    }
  }
  SecureWipeObject(ordered);
}

// Lane sums of unreduced products of blocks with powers of H, by Karatsuba: three carry-less
// multiplications per block instead of four (the multiplier is the narrower resource here).
struct TWideSum {
  __m512i Lo, Mid, Hi;
};

HL_VAES inline TWideSum ZeroSum() {
  return {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
}

HL_VAES inline void MulAccumulate(TWideSum &a, __m512i blocks, __m512i power, __m512i powerSum) {
  const __m512i d = ByteReverse512(blocks);
  a.Lo = _mm512_xor_si512(a.Lo, _mm512_clmulepi64_epi128(d, power, 0x00));
  a.Hi = _mm512_xor_si512(a.Hi, _mm512_clmulepi64_epi128(d, power, 0x11));
  a.Mid = _mm512_xor_si512(a.Mid, _mm512_clmulepi64_epi128(HalvesXor(d), powerSum, 0x00));
}

// The sum over the four lanes, with the middle term corrected to d.lo * p.hi + d.hi * p.lo.
HL_VAES inline TProduct Combine(const TWideSum &a) {
  const __m128i lo = Fold(a.Lo), hi = Fold(a.Hi);
  return TProduct{lo, _mm_xor_si128(Fold(a.Mid), _mm_xor_si128(lo, hi)), hi};
}

// Sum of the unreduced products of N registers of blocks with their powers of H.
template <int N>
HL_VAES inline TProduct MulSum(const __m512i *c, const __m512i *powers, const __m512i *sums) {
  TWideSum a = ZeroSum();
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    MulAccumulate(a, c[j], powers[j], sums[j]);
  return Combine(a);
}

// X' = X H^16 + C0 H^16 + C1 H^15 + ... + C15 H. The blocks' products do not wait for X; only
// X H^16 and the reduction lie on the chain from one step to the next.
HL_VAES inline void Ghash16(TState &s, const TWide &w, const __m512i c[4]) {
  TProduct p = MulSum<4>(c, w.HPow4, w.HSum4);
  MulAdd(p, s.X, s.HPow[15]);
  s.X = Reduce(p);
}

HL_VAES inline void Ghash32(TState &s, const TWide &w, const uint8_t *data) {
  __m512i c[8];
  for (int j = 0; j < 8; ++j)
    c[j] = _mm512_loadu_si512(data + 64 * j);
  TProduct p = MulSum<8>(c, w.HPow8, w.HSum8);
  MulAdd(p, s.X, s.HPow[31]);
  s.X = Reduce(p);
}

HL_VAES inline void Encrypt4(const TWide &w, __m512i b[4]) {
  for (int j = 0; j < 4; ++j)
    b[j] = _mm512_xor_si512(b[j], w.RoundKeys[0]);
#pragma GCC unroll 13
  for (int r = 1; r < 14; ++r)
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
      b[j] = _mm512_aesenc_epi128(b[j], w.RoundKeys[r]);
  for (int j = 0; j < 4; ++j)
    b[j] = _mm512_aesenclast_epi128(b[j], w.RoundKeys[14]);
}

// The next 4N counter blocks; s.Counter moves on by 4N.
template <int N> HL_VAES inline void NextCounters(TState &s, __m512i b[N]) {
  const __m512i base =
      _mm512_add_epi32(_mm512_broadcast_i32x4(s.Counter),
                       _mm512_set_epi32(3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
  const __m512i four = _mm512_set_epi32(4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0);
  __m512i c = base;
  for (int j = 0; j < N; ++j) {
    b[j] = CounterSwap512(c);
    c = _mm512_add_epi32(c, four);
  }
  s.Counter = _mm_add_epi32(s.Counter, _mm_set_epi32(4 * N, 0, 0, 0));
}

// Counter blocks of one 32-block step through all rounds. When previous is given, its blocks'
// GHASH products with the step's powers of H are accumulated between the rounds, one register per
// round, and folded into s.X at the end.
HL_VAES inline void Encrypt8(TState &s, const TWide &w, __m512i b[8], const __m512i *previous) {
  TWideSum a = ZeroSum();
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j)
    b[j] = _mm512_xor_si512(b[j], w.RoundKeys[0]);
#pragma GCC unroll 13
  for (int r = 1; r < 14; ++r) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j)
      b[j] = _mm512_aesenc_epi128(b[j], w.RoundKeys[r]);
    if (previous && r <= 8)
      MulAccumulate(a, previous[r - 1], w.HPow8[r - 1], w.HSum8[r - 1]);
  }
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j)
    b[j] = _mm512_aesenclast_epi128(b[j], w.RoundKeys[14]);
  if (previous) {
    TProduct p = Combine(a);
    MulAdd(p, s.X, s.HPow[31]);
    s.X = Reduce(p);
  }
}

HL_VAES inline __m512i Load512(const uint8_t *p) {
  return _mm512_loadu_si512(p);
}
HL_VAES inline void Store512(uint8_t *p, __m512i x) {
  _mm512_storeu_si512(p, x);
}

} // namespace

HL_VAES void GCM_EncryptVaes(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                             std::size_t length, uint8_t *out, uint8_t *tag) {
  TState s;
  TWipeOnExit wipe(s);
  TWide w;
  TWipeOnExit wipeWide(w);
  const int powers = length >= 512 ? 32 : 16;
  Setup(s, key, iv, powers);
  SetupWide(w, s, powers);
  std::size_t whole = length / 16;
  const std::size_t rest = length % 16;
  std::size_t done = 0;
  if (whole >= 32) {
    // GHASH of each step's ciphertext runs one step behind, between the next step's rounds.
    __m512i previous[8];
    NextCounters<8>(s, previous);
    Encrypt8(s, w, previous, nullptr);
    for (int j = 0; j < 8; ++j) {
      previous[j] = _mm512_xor_si512(previous[j], Load512(in + 64 * j));
      Store512(out + 64 * j, previous[j]);
    }
    done = 512;
    whole -= 32;
    for (; whole >= 32; whole -= 32, done += 512) {
      __m512i b[8];
      NextCounters<8>(s, b);
      Encrypt8(s, w, b, previous);
      for (int j = 0; j < 8; ++j) {
        b[j] = _mm512_xor_si512(b[j], Load512(in + done + 64 * j));
        Store512(out + done + 64 * j, b[j]);
        previous[j] = b[j];
      }
    }
    Ghash32(s, w, out + done - 512);
  }
  if (whole >= 16) {
    __m512i b[4];
    NextCounters<4>(s, b);
    Encrypt4(w, b);
    for (int j = 0; j < 4; ++j) {
      b[j] = _mm512_xor_si512(b[j], Load512(in + done + 64 * j));
      Store512(out + done + 64 * j, b[j]);
    }
    Ghash16(s, w, b);
    done += 256;
    whole -= 16;
  }
  EncryptBlocks(s, in + done, out + done, whole);
  done += 16 * whole;
  if (rest) {
    CtrPartial(s, in + done, out + done, rest);
    GhashBlock(s, LoadPartial(out + done, rest));
  }
  Finish(s, length, tag);
}

HL_VAES bool GCM_DecryptVaes(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                             std::size_t length, const uint8_t *tag, uint8_t *out) {
  TState s;
  TWipeOnExit wipe(s);
  TWide w;
  TWipeOnExit wipeWide(w);
  Setup(s, key, iv, 32);
  SetupWide(w, s, 32);
  const std::size_t whole = length / 16, rest = length % 16;

  // The whole ciphertext is authenticated before a single plaintext byte is produced.
  std::size_t blocks = whole, done = 0;
  for (; blocks >= 32; blocks -= 32, done += 512)
    Ghash32(s, w, in + done);
  for (; blocks >= 16; blocks -= 16, done += 256) {
    __m512i c[4];
    for (int j = 0; j < 4; ++j)
      c[j] = Load512(in + done + 64 * j);
    Ghash16(s, w, c);
  }
  GhashBlocks(s, in + done, blocks);
  if (rest)
    GhashBlock(s, LoadPartial(in + 16 * whole, rest));
  alignas(16) uint8_t expected[16];
  Finish(s, length, expected);
  if (!ConstantTimeEqual16(expected, tag))
    return false;

  blocks = whole;
  done = 0;
  for (; blocks >= 32; blocks -= 32, done += 512) {
    __m512i b[8];
    NextCounters<8>(s, b);
    Encrypt8(s, w, b, nullptr);
    for (int j = 0; j < 8; ++j)
      Store512(out + done + 64 * j, _mm512_xor_si512(b[j], Load512(in + done + 64 * j)));
  }
  for (; blocks >= 16; blocks -= 16, done += 256) {
    __m512i b[4];
    NextCounters<4>(s, b);
    Encrypt4(w, b);
    for (int j = 0; j < 4; ++j)
      Store512(out + done + 64 * j, _mm512_xor_si512(b[j], Load512(in + done + 64 * j)));
  }
  CtrBlocks(s, in + done, out + done, blocks);
  if (rest)
    CtrPartial(s, in + 16 * whole, out + 16 * whole, rest);
  return true;
}

} // namespace hushleaf::crypto
