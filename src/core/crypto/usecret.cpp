#include "core/crypto/usecret.h"
#include "core/security/usecurity.h"
#include "core/security/uwipe.h"

#include <cstring>
#include <string.h>

namespace {

TSecretWipeHook WipeHook = nullptr;

// Every buffer of a secret comes from here and goes back through ReleaseBytes, locked against
// swapping meanwhile as far as the limit allows.
char *AllocateBytes(std::size_t size) {
  if (size == 0)
    return nullptr;
  char *data = new char[size];
  LockMemory(data, size);
  return data;
}

void ReleaseBytes(char *data, std::size_t size) noexcept {
  if (!data)
    return;
  SecureWipe(data, size);
  UnlockMemory(data, size);
  if (WipeHook)
    WipeHook(data, size);
  delete[] data;
}

} // namespace

void SetSecretWipeHook(TSecretWipeHook hook) noexcept {
  WipeHook = hook;
}

TSecret::TSecret(std::string_view text) {
  Assign(text);
}

TSecret::TSecret(TSecret &&other) noexcept : FData(other.FData), FSize(other.FSize) {
  other.FData = nullptr;
  other.FSize = 0;
}

TSecret &TSecret::operator=(TSecret &&other) noexcept {
  if (this != &other) {
    Clear();
    FData = other.FData;
    FSize = other.FSize;
    other.FData = nullptr;
    other.FSize = 0;
  }
  return *this;
}

TSecret::~TSecret() {
  Clear();
}

void TSecret::Assign(std::string_view text) {
  // The new buffer first: text may be a view of this secret's own bytes.
  char *fresh = AllocateBytes(text.size());
  if (!text.empty())
    std::memcpy(fresh, text.data(), text.size());
  Clear();
  FData = fresh;
  FSize = text.size();
}

void TSecret::Clear() noexcept {
  ReleaseBytes(FData, FSize);
  FData = nullptr;
  FSize = 0;
}

bool TSecret::Equals(std::string_view text) const noexcept {
  if (text.size() != FSize)
    return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < FSize; ++i)
    difference |= static_cast<unsigned char>(FData[i] ^ text[i]);
  return difference == 0;
}
