// Fuzzes DecryptArmored's marker and body handling: whatever the text, the only failure is an
// EHushleafCrypto, and the marker errors (by their kind) appear exactly when the markers say so.

#include "core/crypto/uhushleafcrypto.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::size_t b = text.find("-----BEGIN-----");
  const std::size_t e = text.find("-----END ENCRYPTED MESSAGE-----");
  bool bodyEmpty = true;
  if (b != std::string::npos && e != std::string::npos)
    for (std::size_t i = b + 15; i < e; ++i)
      bodyEmpty =
          bodyEmpty && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n');
  const bool markersMissing = b == std::string::npos || e == std::string::npos;
  const bool noContent = !markersMissing && bodyEmpty;
  try {
    DecryptArmored(text, "password");
    if (markersMissing || noContent)
      std::abort();
  } catch (const EHushleafCrypto &error) {
    // A missing end marker is reported as missing headers, or as a text of ours cut short.
    const bool markerError =
        error.Kind() == TCryptoFailure::MissingHeaders || error.Kind() == TCryptoFailure::CutShort;
    if (markerError != markersMissing)
      std::abort();
    if ((error.Kind() == TCryptoFailure::NoContent) != noContent)
      std::abort();
  }
  return 0;
}
