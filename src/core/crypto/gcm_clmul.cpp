// GCM with AES-NI and PCLMULQDQ on 128-bit registers. Only called when CPUID reports both.

#include "core/crypto/gcm_clmul_inline.h"

namespace hushleaf::crypto {

using namespace clmul;

HL_AESNI void GCM_EncryptClmul(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                               std::size_t length, uint8_t *out, uint8_t *tag) {
  TState s;
  TWipeOnExit wipe(s);
  Setup(s, key, iv, 8);
  const std::size_t whole = length / 16, rest = length % 16;
  EncryptBlocks(s, in, out, whole);
  if (rest) {
    CtrPartial(s, in + 16 * whole, out + 16 * whole, rest);
    GhashBlock(s, LoadPartial(out + 16 * whole, rest));
  }
  Finish(s, length, tag);
}

HL_AESNI bool GCM_DecryptClmul(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                               std::size_t length, const uint8_t *tag, uint8_t *out) {
  TState s;
  TWipeOnExit wipe(s);
  Setup(s, key, iv, 8);
  const std::size_t whole = length / 16, rest = length % 16;
  // The whole ciphertext is authenticated before a single plaintext byte is produced.
  GhashBlocks(s, in, whole);
  if (rest)
    GhashBlock(s, LoadPartial(in + 16 * whole, rest));
  alignas(16) uint8_t expected[16];
  Finish(s, length, expected);
  if (!ConstantTimeEqual16(expected, tag))
    return false;
  CtrBlocks(s, in, out, whole);
  if (rest)
    CtrPartial(s, in + 16 * whole, out + 16 * whole, rest);
  return true;
}

} // namespace hushleaf::crypto
