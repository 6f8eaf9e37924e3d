#pragma once
// Large text buffers of the notebook file (tens of megabytes). The first touch of fresh memory
// costs one page fault per 4 KiB page, which for such buffers takes longer than the work done in
// them; huge pages cut that by a factor of 512 where the system offers them on request.

#include "core/crypto/ucryptointernal.h"

// The crypto unit asks for huge pages the same way for its buffers.
using hushleaf::crypto::ReserveLargeBuffer;

#include <string.h>
#include <string>

// Wipes a temporary text that held a notebook's plaintext when the scope ends, also on an
// exception.
class TWipeText {
public:
  explicit TWipeText(std::string &text) : FText(text) {}
  ~TWipeText() {
    if (!FText.empty())
      ::explicit_bzero(FText.data(), FText.size());
  }
  TWipeText(const TWipeText &) = delete;
  TWipeText &operator=(const TWipeText &) = delete;

private:
  std::string &FText;
};
