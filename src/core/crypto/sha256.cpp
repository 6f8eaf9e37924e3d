// SHA-256 (FIPS 180-4): the context operations and the portable compression.

#include "core/crypto/sha256_core.h"
#include "core/crypto/ucryptointernal.h"

#include <algorithm>
#include <cstring>

namespace hushleaf::crypto {

namespace {

// Hashes input of any length by folding 64-byte blocks into an eight-word state. A context goes
// through Init, any number of Updates, then Final, and its buffer carries a partial block from one
// Update to the next. Every block goes through SHA256_Compress, which picks the implementation for
// the active path. The two portable variants share this one inlined body, so each is compiled for
// its own target.
__attribute__((always_inline)) inline void CompressBlocks(uint32_t state[8], const uint8_t *blocks,
                                                          std::size_t count) {
  uint32_t w[16];
  for (; count > 0; --count, blocks += 64) {
    for (int t = 0; t < 16; ++t)
      w[t] = uint32_t(blocks[4 * t]) << 24 | uint32_t(blocks[4 * t + 1]) << 16 |
             uint32_t(blocks[4 * t + 2]) << 8 | uint32_t(blocks[4 * t + 3]);
    SHA256_CompressWords(state, w);
  }
  // The words are a copy of the last block, which may be key material.
  SecureWipeObject(w);
}

} // namespace

void SHA256_CompressPortable(uint32_t state[8], const uint8_t *blocks, std::size_t count) {
  CompressBlocks(state, blocks, count);
}

// The same source; the compiler's rorx and andn save a third of the instructions.
__attribute__((target("bmi,bmi2"))) void
SHA256_CompressPortableBmi2(uint32_t state[8], const uint8_t *blocks, std::size_t count) {
  CompressBlocks(state, blocks, count);
}

void SHA256_Compress(uint32_t state[8], const uint8_t *blocks, std::size_t count) {
  switch (ActiveShaImpl()) {
  case TShaImpl::ShaNi:
    SHA256_CompressShaNi(state, blocks, count);
    break;
  case TShaImpl::Bmi2:
    SHA256_CompressPortableBmi2(state, blocks, count);
    break;
  case TShaImpl::Baseline:
    SHA256_CompressPortable(state, blocks, count);
    break;
  }
}

} // namespace hushleaf::crypto

using namespace hushleaf::crypto;

void SHA256_Init(TSHA256Context &context) {
  std::memset(&context, 0, sizeof context);
  std::memcpy(context.State, SHA256_H0, sizeof context.State);
}

// Between calls BufferLen stays in 0..63, because a full buffer is compressed at once. With 60
// bytes held and 100 arriving, 4 complete the buffer, 64 go straight to compression and 32 are
// kept. A zero length never touches data.
void SHA256_Update(TSHA256Context &context, const void *data, uint64_t length) {
  context.BitCount += length * 8;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  if (context.BufferLen > 0 && length > 0) {
    const uint64_t take = std::min<uint64_t>(length, 64 - uint64_t(context.BufferLen));
    std::memcpy(context.Buffer + context.BufferLen, p, take);
    context.BufferLen += int32_t(take);
    p += take;
    length -= take;
    if (context.BufferLen == 64) {
      SHA256_Compress(context.State, context.Buffer, 1);
      context.BufferLen = 0;
    }
  }
  // Whole blocks straight from the input: the same blocks the buffer would have seen.
  if (length >= 64) {
    const uint64_t blocks = length / 64;
    SHA256_Compress(context.State, p, blocks);
    p += blocks * 64;
    length -= blocks * 64;
  }
  if (length > 0) {
    std::memcpy(context.Buffer, p, length);
    // Assigned, not added: bytes left over here mean the buffer was empty or has just been
    // flushed.
    context.BufferLen = int32_t(length);
  }
}

void SHA256_Final(TSHA256Context &context, TSHA256Digest &digest) {
  // There is always room for this byte, as Update leaves at most 63.
  context.Buffer[context.BufferLen++] = 0x80;
  // The last 8 bytes hold the bit count. A 55-byte message reaches exactly 56 and fits; a 56-byte
  // one reaches 57 and needs a second block.
  if (context.BufferLen > 56) {
    std::memset(context.Buffer + context.BufferLen, 0, 64 - context.BufferLen);
    SHA256_Compress(context.State, context.Buffer, 1);
    context.BufferLen = 0;
  }
  std::memset(context.Buffer + context.BufferLen, 0, 56 - context.BufferLen);
  for (int i = 0; i < 8; ++i)
    context.Buffer[56 + i] = uint8_t(context.BitCount >> (56 - 8 * i));
  SHA256_Compress(context.State, context.Buffer, 1);
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = uint8_t(context.State[i] >> 24);
    digest[4 * i + 1] = uint8_t(context.State[i] >> 16);
    digest[4 * i + 2] = uint8_t(context.State[i] >> 8);
    digest[4 * i + 3] = uint8_t(context.State[i]);
  }
}

void SHA256_Hash(TSHA256Digest &digest, const void *data, uint64_t length) {
  TSHA256Context context;
  SHA256_Init(context);
  SHA256_Update(context, data, length);
  SHA256_Final(context, digest);
  // The context still holds the message's tail and the final state.
  SecureWipeObject(context);
}
