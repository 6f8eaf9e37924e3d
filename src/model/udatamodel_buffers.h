#pragma once
// Large text buffers of the notebook file (tens of megabytes). The first touch of fresh memory
// costs one page fault per 4 KiB page, which for such buffers takes longer than the work done in
// them; huge pages cut that by a factor of 512 where the system offers them on request.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string.h>
#include <sys/mman.h>

// Reserves capacity for size bytes in an empty text and, for a large one, asks for huge pages
// before anything is written to it.
inline void ReserveLargeText(std::string &text, std::size_t size) {
  text.reserve(size);
  constexpr std::size_t kLarge = 4u << 20, kPage = 4096;
  if (size < kLarge)
    return;
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (begin + kPage - 1) & ~std::uintptr_t{kPage - 1};
  const std::uintptr_t last = (begin + size) & ~std::uintptr_t{kPage - 1};
  if (last > first)
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // only a hint
}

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
