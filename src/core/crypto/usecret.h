#pragma once
// TSecret: a password in memory. Its bytes live in a buffer of its own that is wiped whenever the
// value is replaced, cleared or destroyed, and it reaches the crypto functions as a view, so no
// plain std::string copy of it is made on the way. Move-only: every copy is one more place a
// password would have to be wiped from.

#include <cstddef>
#include <string_view>

class TSecret {
public:
  TSecret() noexcept = default;
  explicit TSecret(std::string_view text);
  TSecret(TSecret &&other) noexcept;
  TSecret &operator=(TSecret &&other) noexcept;
  TSecret(const TSecret &) = delete;
  TSecret &operator=(const TSecret &) = delete;
  ~TSecret();

  // Replaces the value; the old bytes are wiped before their buffer is freed.
  void Assign(std::string_view text);
  // Wipes and frees the bytes; the secret is empty afterwards.
  void Clear() noexcept;

  bool Empty() const noexcept { return FSize == 0; }
  std::size_t Size() const noexcept { return FSize; }
  // The bytes as held (UTF-8 for a password). Valid until the secret changes or goes.
  std::string_view View() const noexcept { return {FData, FSize}; }

  // Compares the whole length every time, so the time taken says nothing about where a
  // difference lies.
  bool Equals(std::string_view text) const noexcept;

private:
  char *FData = nullptr;
  std::size_t FSize = 0;
};

// For tests: called with every buffer of a secret right after it was wiped and right before it is
// freed, so a test can see the wipe without reading freed memory. nullptr turns it off.
using TSecretWipeHook = void (*)(const char *data, std::size_t size);
void SetSecretWipeHook(TSecretWipeHook hook) noexcept;
