#include "core/io/ulargeheap.h"

#include "core/security/usanitizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

void PrepareLargeHeap(std::size_t bytes) noexcept {
#if !HUSHLEAF_SANITIZER_ALLOCATOR
  // As large as the heap hands out: each piece's ends, where the allocator writes its words,
  // share a huge page's range with memory in use and stay in small pages.
  constexpr std::size_t kWorthIt = std::size_t{8} << 20, kHuge = std::size_t{2} << 20,
                        kPiece = KLargeHeapBlock - kHuge;
  if (bytes < kWorthIt)
    return;
  {
    // Fixed instead of glibc's sliding thresholds: blocks below KLargeHeapBlock from the heap, and
    // a heap whose free top stays for the next blocks instead of going back at once (up to what
    // the largest load so far asked for).
    static std::mutex mutex;
    static std::size_t keep = 0;
    const std::lock_guard lock(mutex);
    if (keep == 0)
      mallopt(M_MMAP_THRESHOLD, static_cast<int>(KLargeHeapBlock));
    const std::size_t wanted = std::min<std::size_t>(std::max(2 * bytes, 2 * KLargeHeapBlock),
                                                     std::numeric_limits<int>::max());
    if (wanted > keep) {
      keep = wanted;
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(keep));
    }
  }
  // Pieces below the threshold, taken all at once so that they lie end to end at the top of the
  // calling thread's heap, marked for huge pages before anything is written into them, and given
  // back: they join the heap's free top, where the next blocks are cut from. Nothing in them was
  // ever written, so freeing them (and the wiping front's wipe of the pages in memory) touches
  // only the allocator's own words at their ends.
  constexpr std::size_t kMaxPieces = 32;
  void *pieces[kMaxPieces];
  std::size_t count = 0;
  for (std::size_t have = 0; have < bytes && count < kMaxPieces; have += kPiece) {
    void *piece = std::malloc(kPiece);
    if (!piece)
      break;
    pieces[count++] = piece;
    const auto begin = reinterpret_cast<std::uintptr_t>(piece);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + kPiece) & ~(kHuge - 1);
    if (last > first)
      ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // only a hint
  }
  while (count > 0)
    std::free(pieces[--count]);
#else
  (void)bytes;
#endif
}

void FreeWithoutWipe(std::string &text) noexcept {
  constexpr std::size_t kWorthIt = std::size_t{1} << 20;
  if (text.capacity() >= kWorthIt) {
    // Only pages wholly inside the text: the allocator keeps its own words just before it.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(page - 1);
    if (last > first)
      ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
  }
  std::string().swap(text);
}
