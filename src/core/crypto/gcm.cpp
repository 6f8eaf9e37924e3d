// AES-256-GCM (NIST SP 800-38D) restricted to a 96-bit IV, no additional data and the full tag:
// the portable version with the plain bit-serial field multiplication, and the public entry
// points that pick the fastest version the CPU runs.

#include "core/crypto/ucryptointernal.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace hushleaf::crypto {

namespace {

// Adds one to the last four bytes read as a big-endian number: 00 00 00 FF becomes 00 00 01 00. FF
// FF FF FF wraps to zero with no carry into byte 11, so the IV part of the block never changes.
void Inc32(uint8_t block[16]) {
  uint32_t c = uint32_t(block[12]) << 24 | uint32_t(block[13]) << 16 | uint32_t(block[14]) << 8 |
               uint32_t(block[15]);
  ++c;
  block[12] = uint8_t(c >> 24);
  block[13] = uint8_t(c >> 16);
  block[14] = uint8_t(c >> 8);
  block[15] = uint8_t(c);
}

// Everything one portable GCM call needs; wiped when the call ends.
struct TPortableGcm {
  TAES256RoundKeys RoundKeys;
  uint8_t H[16];
  uint8_t J0[16];
  uint8_t Block[16];
};

// Must run before Gctr and ComputeTag, which take the round keys, H and J0 from g. H is the
// encryption of the zero block; J0 is the IV followed by a 32-bit counter of 1. Exactly 12 bytes
// are read from iv.
void Setup(TPortableGcm &g, const TAES256Key &key, const uint8_t *iv) {
  AES256_ExpandKeyPortable(key, g.RoundKeys);
  std::memset(g.Block, 0, 16);
  AES256_EncryptBlockPortable(g.RoundKeys, g.Block, g.H);
  std::memcpy(g.J0, iv, 12);
  g.J0[12] = g.J0[13] = g.J0[14] = 0;
  g.J0[15] = 1;
}

// Serves both directions, since XOR with the same keystream undoes itself. Bytes are handled in
// rising order and read before they are written, so out may equal in or start below it.
void Gctr(TPortableGcm &g, const uint8_t *in, std::size_t length, uint8_t *out) {
  uint8_t counter[16];
  std::memcpy(counter, g.J0, 16);
  // Counter value 1 is kept for masking the tag in ComputeTag, so the data starts at 2.
  Inc32(counter);
  for (std::size_t offset = 0; offset < length; offset += 16) {
    AES256_EncryptBlockPortable(g.RoundKeys, counter, g.Block);
    // For 20 bytes the pieces are 16 and 4; the last 12 keystream bytes are dropped.
    const std::size_t piece = std::min<std::size_t>(16, length - offset);
    for (std::size_t i = 0; i < piece; ++i)
      out[offset + i] = in[offset + i] ^ g.Block[i];
    Inc32(counter);
  }
}

// Tag = E(J0) xor GHASH(C || length block).
void ComputeTag(TPortableGcm &g, const uint8_t *ciphertext, std::size_t length, uint8_t tag[16]) {
  uint8_t x[16] = {};
  for (std::size_t offset = 0; offset < length; offset += 16) {
    // A short last piece leaves the remaining bytes of x as they are, which equals XOR with zero
    // padding.
    const std::size_t piece = std::min<std::size_t>(16, length - offset);
    for (std::size_t i = 0; i < piece; ++i)
      x[i] ^= ciphertext[offset + i];
    GF128_Multiply(x, g.H, x);
  }
  // The first half of the length block counts additional data, which is absent here, so x[0] to
  // x[7] stay untouched. A length of 20 gives 160 bits, which puts 0xA0 into x[15].
  const uint64_t bits = uint64_t(length) * 8;
  for (int i = 0; i < 8; ++i)
    x[8 + i] ^= uint8_t(bits >> (56 - 8 * i));
  GF128_Multiply(x, g.H, x);
  AES256_EncryptBlockPortable(g.RoundKeys, g.J0, g.Block);
  for (int i = 0; i < 16; ++i)
    tag[i] = x[i] ^ g.Block[i];
}

bool UseWide() {
  return ActiveCryptoPath() == TCryptoPath::Wide && CpuFeatures().VaesAvx512;
}
// Relies on the order of the enumerators. The callers ask UseWide first, so a Wide path on a CPU
// without VaesAvx512 can still be served here if it ranks above Hardware.
bool UseClmul() {
  return ActiveCryptoPath() >= TCryptoPath::Hardware && CpuFeatures().AesClmul;
}

} // namespace

// Shift-and-add: step i adds v, which is y times x^i, when bit i of x is set, counting from the
// top bit of byte 0. The result is gathered in z and copied last, so product may be the same array
// as x or y, as in ComputeTag.
void GF128_Multiply(const uint8_t *x, const uint8_t *y, uint8_t *product) {
  uint8_t z[16] = {}, v[16];
  std::memcpy(v, y, 16);
  for (int i = 0; i < 128; ++i) {
    if (x[i / 8] & (0x80 >> (i % 8)))
      for (int k = 0; k < 16; ++k)
        z[k] ^= v[k];
    // This bit is the coefficient of x^127. The shift would turn it into x^128, which reduces to
    // x^7 + x^2 + x + 1, or 0xE1 in the first byte in this bit order.
    const bool lsb = v[15] & 1;
    // Runs downwards so that v[k - 1] still holds its old value when its low bit moves into v[k].
    for (int k = 15; k > 0; --k)
      v[k] = uint8_t((v[k] >> 1) | (v[k - 1] << 7));
    v[0] >>= 1;
    if (lsb)
      v[0] ^= 0xE1;
  }
  std::memcpy(product, z, 16);
}

void GCM_EncryptPortable(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                         std::size_t length, uint8_t *out, uint8_t *tag) {
  TPortableGcm g;
  TWipeOnExit wipe(g);
  Setup(g, key, iv);
  Gctr(g, in, length, out);
  // The tag covers the ciphertext, so it reads out and has to follow Gctr.
  ComputeTag(g, out, length, tag);
}

bool GCM_DecryptPortable(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                         std::size_t length, const uint8_t *tag, uint8_t *out) {
  TPortableGcm g;
  TWipeOnExit wipe(g);
  Setup(g, key, iv);
  uint8_t expected[16];
  // Comes before Gctr, which overwrites the ciphertext when decrypting in place. On a mismatch out
  // has not been touched.
  ComputeTag(g, in, length, expected);
  if (!ConstantTimeEqual16(expected, tag))
    return false;
  Gctr(g, in, length, out);
  return true;
}

} // namespace hushleaf::crypto

namespace hushleaf::crypto {

void GCM_Encrypt(const TAES256Key &key, const uint8_t *iv, const uint8_t *in, std::size_t length,
                 uint8_t *out, uint8_t *tag) {
  if (UseWide())
    GCM_EncryptVaes(key, iv, in, length, out, tag);
  else if (UseClmul())
    GCM_EncryptClmul(key, iv, in, length, out, tag);
  else
    GCM_EncryptPortable(key, iv, in, length, out, tag);
  BurnStack();
}

bool GCM_Decrypt(const TAES256Key &key, const uint8_t *iv, const uint8_t *in, std::size_t length,
                 const uint8_t *tag, uint8_t *out) {
  // Holds the result so that BurnStack runs after a failed check as well as after a good one.
  bool ok;
  if (UseWide())
    ok = GCM_DecryptVaes(key, iv, in, length, tag, out);
  else if (UseClmul())
    ok = GCM_DecryptClmul(key, iv, in, length, tag, out);
  else
    ok = GCM_DecryptPortable(key, iv, in, length, tag, out);
  BurnStack();
  return ok;
}

} // namespace hushleaf::crypto

using namespace hushleaf::crypto;

std::vector<uint8_t> AES256GCM_Encrypt(const TAES256Key &key, const std::vector<uint8_t> &iv,
                                       const std::vector<uint8_t> &plaintext, TAESBlock &tag) {
  // The code below takes a bare pointer and copies 12 bytes from it, so the size has to be checked
  // here.
  if (iv.size() != 12)
    throw std::invalid_argument("AES256GCM_Encrypt: IV must be 12 bytes");
  std::vector<uint8_t> ciphertext(plaintext.size());
  GCM_Encrypt(key, iv.data(), plaintext.data(), plaintext.size(), ciphertext.data(), tag.data());
  return ciphertext;
}

bool AES256GCM_Decrypt(const TAES256Key &key, const std::vector<uint8_t> &iv,
                       const std::vector<uint8_t> &ciphertext, const TAESBlock &tag,
                       std::vector<uint8_t> &plaintext) {
  if (iv.size() != 12) {
    plaintext.clear();
    throw std::invalid_argument("AES256GCM_Decrypt: IV must be 12 bytes");
  }
  // The caller's plaintext may be the ciphertext itself; then the output goes to a fresh array.
  // Otherwise it is written in place, which spares clearing a buffer that is already sized.
  std::vector<uint8_t> separate;
  std::vector<uint8_t> &output = &plaintext == &ciphertext ? separate : plaintext;
  output.resize(ciphertext.size());
  const bool ok =
      GCM_Decrypt(key, iv.data(), ciphertext.data(), ciphertext.size(), tag.data(), output.data());
  if (!ok) {
    // Leaves no output from a failed call. If plaintext is the ciphertext object, this empties the
    // caller's ciphertext too.
    plaintext.clear();
    return false;
  }
  if (&output != &plaintext)
    plaintext = std::move(output);
  return true;
}
