#include "core/notebook/uloaderror.h"

#include "core/crypto/uhushleafcrypto.h"

#include <cstring>
#include <utility>

namespace {

// The crypto unit raises one exception class with fixed messages; the failed tag check is the
// one a password can cause.
[[noreturn]] void ThrowLoadError(const EHushleafCrypto &error) {
  const bool tagMismatch = std::strcmp(error.what(), CryptoTagMismatchMessage) == 0;
  throw ELoadError(tagMismatch ? TLoadErrorKind::WrongPassword : TLoadErrorKind::DamagedStructure,
                   error.what());
}

} // namespace

std::string OpenArmored(const std::string &armored, std::string_view password) {
  try {
    return DecryptArmored(armored, password);
  } catch (const EHushleafCrypto &error) {
    ThrowLoadError(error);
  }
}

std::string OpenArmored(std::string &&armored, std::string_view password) {
  try {
    return DecryptArmored(std::move(armored), password);
  } catch (const EHushleafCrypto &error) {
    ThrowLoadError(error);
  }
}
