// Fuzzes DecryptPayload's header checks: the error that comes out must be the first check that
// the decoded bytes fail, and nothing but EHushleafCrypto may escape. Built with the cheap key
// derivation so that inputs passing the header checks cost little.

#include "core/crypto/ucryptolayers.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::vector<uint8_t> bytes = Base64Decode(text);
  TCryptoFailure expected = TCryptoFailure::TagMismatch;
  if (bytes.size() < 45)
    expected = TCryptoFailure::PayloadTooShort;
  else if (bytes[0] != 0x01)
    expected = TCryptoFailure::UnsupportedVersion;
  const bool headerFails = expected != TCryptoFailure::TagMismatch;
  try {
    const std::string plaintext = DecryptPayload("password", text);
    if (headerFails || plaintext.size() != bytes.size() - 45)
      std::abort();
  } catch (const EHushleafCrypto &error) {
    if (error.Kind() != expected)
      std::abort();
    if (expected == TCryptoFailure::UnsupportedVersion && error.Version() != int(bytes[0]))
      std::abort();
  }
  return 0;
}
