// The encrypted payload: version byte, salt, IV, GCM ciphertext and tag, carried as Base64.

#include "crypto/ucryptointernal.h"

#include <cstring>

using namespace hushleaf::crypto;

namespace {

constexpr uint8_t FormatVersion = 0x01;
constexpr std::size_t SaltSize = 16, IvSize = 12, TagSize = 16;
// 1 + 16 + 12 = 29 bytes stand before the ciphertext. With the tag that makes 45, the size of a
// payload whose ciphertext is empty.
constexpr std::size_t HeaderSize = 1 + SaltSize + IvSize;
constexpr std::size_t MinPayloadSize = HeaderSize + TagSize;

} // namespace

std::string EncryptPayload(const std::string &password, const std::string &plaintext) {
  // Drawn anew for each call, because GCM must not use the same IV twice under one key.
  const std::vector<uint8_t> salt = RandomBytes(SaltSize);
  const std::vector<uint8_t> iv = RandomBytes(IvSize);
  TAES256Key key = DeriveKey(password, salt);
  // Declared after key and so destroyed before it, while key still exists, also when a later call
  // throws.
  TWipeOnExit wipeKey(key);
  std::vector<uint8_t> plainBytes(plaintext.begin(), plaintext.end());
  TAESBlock tag;
  const std::vector<uint8_t> ciphertext = AES256GCM_Encrypt(key, iv, plainBytes, tag);
  SecureWipeVector(plainBytes);

  // Five bytes of ciphertext give 50 in all: version at 0, salt at 1 to 16, IV at 17 to 28,
  // ciphertext at 29 to 33, tag at 34 to 49. DecryptPayload cuts at the same offsets.
  std::vector<uint8_t> payload(ciphertext.size() + MinPayloadSize);
  payload[0] = FormatVersion;
  std::memcpy(payload.data() + 1, salt.data(), SaltSize);
  std::memcpy(payload.data() + 1 + SaltSize, iv.data(), IvSize);
  // An empty vector may have a null data(), which memcpy must not get even for size 0.
  if (!ciphertext.empty())
    std::memcpy(payload.data() + HeaderSize, ciphertext.data(), ciphertext.size());
  std::memcpy(payload.data() + HeaderSize + ciphertext.size(), tag.data(), TagSize);
  return Base64Encode(payload);
}

std::string DecryptPayload(const std::string &password, const std::string &payloadText) {
  const std::vector<uint8_t> payload = Base64Decode(payloadText);
  // The cheap checks come first: a damaged or foreign text costs no key derivation.
  if (payload.size() < MinPayloadSize)
    throw EHushleafCrypto("Encrypted payload too short");
  if (payload[0] != FormatVersion)
    throw EHushleafCrypto("Unsupported format version: " + std::to_string(int(payload[0])));

  // The size check above keeps these ranges valid: at 45 bytes the ciphertext is empty and the tag
  // is bytes 29 to 44.
  const std::vector<uint8_t> salt(payload.begin() + 1, payload.begin() + 1 + SaltSize);
  const std::vector<uint8_t> iv(payload.begin() + 1 + SaltSize, payload.begin() + HeaderSize);
  const std::vector<uint8_t> ciphertext(payload.begin() + HeaderSize, payload.end() - TagSize);
  TAESBlock tag;
  std::memcpy(tag.data(), payload.data() + payload.size() - TagSize, TagSize);

  TAES256Key key = DeriveKey(password, salt);
  TWipeOnExit wipeKey(key);
  std::vector<uint8_t> plainBytes;
  // A wrong password merely derives another key, so it shows up here as a tag mismatch and cannot
  // be told from damaged data.
  if (!AES256GCM_Decrypt(key, iv, ciphertext, tag, plainBytes))
    throw EHushleafCrypto("Decryption failed: wrong password or corrupted data (tag mismatch)");
  std::string plaintext(plainBytes.begin(), plainBytes.end());
  SecureWipeVector(plainBytes);
  return plaintext;
}
