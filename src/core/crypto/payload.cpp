// The encrypted payload: version byte, salt, IV, GCM ciphertext and tag, carried as Base64.

#include "core/crypto/ucryptointernal.h"

#include <cstring>

using namespace hushleaf::crypto;

namespace {

constexpr uint8_t FormatVersion = 0x01;
constexpr std::size_t SaltSize = 16, IvSize = 12, TagSize = 16;
// The salt starts at offset 1, the IV at 17 and the ciphertext at 29; with the 16-byte tag, the
// smallest payload is 45 bytes. Changing any size changes the stored format.
constexpr std::size_t HeaderSize = 1 + SaltSize + IvSize;
constexpr std::size_t MinPayloadSize = HeaderSize + TagSize;

} // namespace

namespace {

// The version appears only in the UnsupportedVersion text; the other kinds ignore it.
std::string CryptoMessage(TCryptoFailure kind, int version) {
  switch (kind) {
  case TCryptoFailure::TagMismatch:
    return "Decryption failed: wrong password or corrupted data (tag mismatch)";
  case TCryptoFailure::MissingHeaders:
    return "Missing encryption headers";
  case TCryptoFailure::CutShort:
    return "The encrypted text is cut short: its end is missing";
  case TCryptoFailure::NoContent:
    return "No encrypted content found";
  case TCryptoFailure::PayloadTooShort:
    return "Encrypted payload too short";
  case TCryptoFailure::UnsupportedVersion:
    return "Unsupported format version: " + std::to_string(version);
  case TCryptoFailure::RandomDeviceShort:
    return "/dev/urandom read failed";
  }
  // Reached only when kind holds a value that has no case above.
  return "Decryption failed";
}

} // namespace

EHushleafCrypto::EHushleafCrypto(TCryptoFailure kind, int version)
    : std::runtime_error(CryptoMessage(kind, version)), FKind(kind), FVersion(version) {}

namespace hushleaf::crypto {

// The size of the buffer SealPayload fills: 100 plaintext bytes need 145.
std::size_t PayloadSize(std::size_t plainLength) {
  return plainLength + MinPayloadSize;
}

// Salt and IV are drawn anew for each call, so sealing the same text twice under one password
// gives different payloads. The header is written before plain is read, so plain must not overlap
// it.
void SealPayload(std::string_view password, const uint8_t *plain, std::size_t length,
                 uint8_t *payload) {
  const std::vector<uint8_t> salt = RandomBytes(SaltSize);
  const std::vector<uint8_t> iv = RandomBytes(IvSize);
  TAES256Key key = DeriveKey(password, salt);
  TWipeOnExit wipeKey(key);
  payload[0] = FormatVersion;
  std::memcpy(payload + 1, salt.data(), SaltSize);
  std::memcpy(payload + 1 + SaltSize, iv.data(), IvSize);
  // The tag goes directly behind the ciphertext, where OpenPayload looks for it by counting back
  // from the end.
  GCM_Encrypt(key, iv.data(), plain, length, payload + HeaderSize, payload + HeaderSize + length);
}

// Returns the plaintext length, and throws if the payload is too short, has another version or
// fails the tag check. out needs room for size - 45 bytes and may be payload itself.
std::size_t OpenPayload(std::string_view password, const uint8_t *payload, std::size_t size,
                        uint8_t *out) {
  // The cheap checks come first: a damaged or foreign text costs no key derivation.
  if (size < MinPayloadSize)
    throw EHushleafCrypto(TCryptoFailure::PayloadTooShort);
  if (payload[0] != FormatVersion)
    throw EHushleafCrypto(TCryptoFailure::UnsupportedVersion, int(payload[0]));

  // Copied out first: the plaintext may overwrite the header as it is written.
  const std::vector<uint8_t> salt(payload + 1, payload + 1 + SaltSize);
  uint8_t iv[IvSize];
  std::memcpy(iv, payload + 1 + SaltSize, IvSize);
  // Cannot wrap below zero after the size check above; a 45-byte payload gives an empty plaintext.
  const std::size_t length = size - MinPayloadSize;
  uint8_t tag[TagSize];
  std::memcpy(tag, payload + HeaderSize + length, TagSize);

  TAES256Key key = DeriveKey(password, salt);
  // Also wipes the key when the tag mismatch below throws.
  TWipeOnExit wipeKey(key);
  if (!GCM_Decrypt(key, iv, payload + HeaderSize, length, tag, out))
    throw EHushleafCrypto(TCryptoFailure::TagMismatch);
  return length;
}

} // namespace hushleaf::crypto

std::string EncryptPayload(std::string_view password, const std::string &plaintext) {
  std::vector<uint8_t> payload(PayloadSize(plaintext.size()));
  SealPayload(password, reinterpret_cast<const uint8_t *>(plaintext.data()), plaintext.size(),
              payload.data());
  return Base64Encode(payload);
}

std::string DecryptPayload(std::string_view password, const std::string &payloadText) {
  // One buffer: the Base64 is decoded into it and the plaintext decrypted in place.
  std::string result;
  ReserveLargeBuffer(result, Base64DecodedMaxLength(payloadText.size()));
  result.resize(Base64DecodedMaxLength(payloadText.size()));
  // Taken after the resize, which may move the string's storage.
  auto *bytes = reinterpret_cast<uint8_t *>(result.data());
  // The returned count, not result.size(), is the payload size; the tag is located from it.
  const std::size_t size = Base64DecodeTo(payloadText.data(), payloadText.size(), bytes);
  // The plaintext is written from the start of the buffer while the ciphertext is read 29 bytes
  // further on, so writing never overtakes reading. The resize then cuts off the leftover bytes
  // behind the plaintext.
  result.resize(OpenPayload(password, bytes, size, bytes));
  return result;
}
