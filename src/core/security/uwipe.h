#pragma once
// Overwriting memory that held a secret (a password, a key, a notebook's text) so that nothing of
// it stays behind once it is no longer needed. Every wipe of the program goes through here, in a
// way the compiler may not drop as a dead store.

#include "core/security/usecurity.h"

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline void SecureWipe(void *data, std::size_t length) noexcept {
  if (data && length)
    ::explicit_bzero(data, length);
}

template <typename T> void SecureWipeObject(T &object) noexcept {
  SecureWipe(&object, sizeof object);
}

inline void SecureWipeVector(std::vector<uint8_t> &v) noexcept {
  SecureWipe(v.data(), v.size());
}

// Overwrites a string's whole buffer, the capacity behind its text included (where a longer text
// it held before may still lie). The string keeps its length, now of zero bytes.
inline void WipeStringBuffer(std::string &text) noexcept {
  SecureWipe(text.data(), text.capacity());
}

// True when freeing the text's buffer overwrites it: the wiping allocator front is in force and
// the text lies in a heap block (a short one is kept inside the string object, which no free
// sees). A text about to go is then left to the front: wiping it first would be a second pass
// over the same memory.
inline bool FreeWipesText(const std::string &text) noexcept {
  const auto *data = reinterpret_cast<const unsigned char *>(text.data());
  const auto *object = reinterpret_cast<const unsigned char *>(&text);
  const bool inside = data >= object && data < object + sizeof text;
  return !inside && WipeFreedMemory() && WipingFreeLinked();
}

// Wipes the buffer of a text whose string is destroyed right after, unless freeing it will.
inline void WipeStringBeforeFree(std::string &text) noexcept {
  if (!FreeWipesText(text))
    WipeStringBuffer(text);
}

// Wipes an object when the scope ends, also on an exception.
template <typename T> class TWipeOnExit {
public:
  explicit TWipeOnExit(T &object) : FObject(object) {}
  ~TWipeOnExit() { SecureWipeObject(FObject); }
  TWipeOnExit(const TWipeOnExit &) = delete;
  TWipeOnExit &operator=(const TWipeOnExit &) = delete;

private:
  T &FObject;
};

// Keeps a temporary text that holds a notebook's plaintext locked in memory (as far as the limit
// allows) while it lives, and wipes it when the scope ends, also on an exception. The text goes
// right after (it is declared before this), so where freeing it wipes it, that is left to the free.
class TWipeText {
public:
  explicit TWipeText(std::string &text)
      : FText(text), FLocked(text.data()), FLockedSize(text.capacity()) {
    LockMemory(FLocked, FLockedSize);
  }
  ~TWipeText() {
    if (!FreeWipesText(FText))
      SecureWipe(FText.data(), FText.size());
    UnlockMemory(FLocked, FLockedSize);
  }
  TWipeText(const TWipeText &) = delete;
  TWipeText &operator=(const TWipeText &) = delete;

private:
  std::string &FText;
  const char *FLocked;
  std::size_t FLockedSize;
};
