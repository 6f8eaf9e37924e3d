// Fuzzes DecryptArmored's marker and body handling: whatever the text, the only failure is an
// EHushleafCrypto, and the marker errors appear exactly when the markers say so.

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
  std::string expected;
  if (b == std::string::npos || e == std::string::npos)
    expected = "Missing encryption headers";
  else if (bodyEmpty)
    expected = "No encrypted content found";
  try {
    DecryptArmored(text, "password");
    if (!expected.empty())
      std::abort();
  } catch (const EHushleafCrypto &error) {
    if (!expected.empty() && expected != error.what())
      std::abort();
    if (expected.empty() && (std::string(error.what()) == "Missing encryption headers" ||
                             std::string(error.what()) == "No encrypted content found"))
      std::abort();
  }
  return 0;
}
