// Fuzzes DecryptPayload's header checks: the error that comes out must be the first check that
// the decoded bytes fail, and nothing but EHushleafCrypto may escape. Built with the cheap key
// derivation so that inputs passing the header checks cost little.

#include "core/crypto/ucryptolayers.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::vector<uint8_t> bytes = Base64Decode(text);
  std::string expected;
  if (bytes.size() < 45)
    expected = "Encrypted payload too short";
  else if (bytes[0] != 0x01)
    expected = "Unsupported format version: " + std::to_string(int(bytes[0]));
  try {
    const std::string plaintext = DecryptPayload("password", text);
    if (!expected.empty() || plaintext.size() != bytes.size() - 45)
      std::abort();
  } catch (const EHushleafCrypto &error) {
    if (expected.empty())
      expected = "Decryption failed: wrong password or corrupted data (tag mismatch)";
    if (expected != error.what())
      std::abort();
  }
  return 0;
}
