#pragma once
// Large text buffers of the notebook file (tens of megabytes). The first touch of fresh memory
// costs one page fault per 4 KiB page, which for such buffers takes longer than the work done in
// them; huge pages cut that by a factor of 512 where the system offers them on request.

#include "core/crypto/ucryptointernal.h"
#include "core/security/usecurity.h"

// The crypto unit asks for huge pages the same way for its buffers.
using hushleaf::crypto::ReserveLargeBuffer;

#include <string.h>
#include <string>

// Overwrites a string's whole buffer, the capacity behind its text included (where a longer text
// it held before may still lie). The string keeps its length, now of zero bytes.
inline void WipeStringBuffer(std::string &text) {
  ::explicit_bzero(text.data(), text.capacity());
}

// Keeps a temporary text that holds a notebook's plaintext locked in memory (as far as the limit
// allows) while it lives, and wipes it when the scope ends, also on an exception.
class TWipeText {
public:
  explicit TWipeText(std::string &text)
      : FText(text), FLocked(text.data()), FLockedSize(text.capacity()) {
    LockMemory(FLocked, FLockedSize);
  }
  ~TWipeText() {
    if (!FText.empty())
      ::explicit_bzero(FText.data(), FText.size());
    UnlockMemory(FLocked, FLockedSize);
  }
  TWipeText(const TWipeText &) = delete;
  TWipeText &operator=(const TWipeText &) = delete;

private:
  std::string &FText;
  const char *FLocked;
  std::size_t FLockedSize;
};
