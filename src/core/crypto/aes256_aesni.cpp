// AES-256 key expansion and block cipher with AES-NI, converting to and from the big-endian word
// form of TAES256RoundKeys. Only called when CPUID reports AES-NI.

#include "core/crypto/aesni_inline.h"
#include "core/crypto/ucryptointernal.h"

namespace hushleaf::crypto {

namespace {

// Reverses the bytes inside each 32-bit lane: round key bytes <-> big-endian words.
HL_AESNI inline __m128i SwapWordBytes(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
}

} // namespace

HL_AESNI void AES256_ExpandKeyAesNi(const TAES256Key &key, TAES256RoundKeys &roundKeys) {
  __m128i rk[15];
  aesni::ExpandKey(key.data(), rk);
  for (int r = 0; r < 15; ++r)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(roundKeys.W + 4 * r), SwapWordBytes(rk[r]));
  SecureWipeObject(rk);
}

HL_AESNI void AES256_EncryptBlockAesNi(const TAES256RoundKeys &roundKeys, const uint8_t *input,
                                       uint8_t *output) {
  __m128i rk[15];
  for (int r = 0; r < 15; ++r)
    rk[r] = SwapWordBytes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(roundKeys.W + 4 * r)));
  const __m128i b =
      aesni::EncryptBlock(rk, _mm_loadu_si128(reinterpret_cast<const __m128i *>(input)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(output), b);
  SecureWipeObject(rk);
}

} // namespace hushleaf::crypto
