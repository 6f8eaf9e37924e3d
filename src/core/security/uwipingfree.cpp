// The wiping allocator front: free and realloc overwrite every block before it goes back to glibc,
// while SetWipeFreedMemory(true) is in force. glibc's own M_PERTURB does not do this for the small
// blocks that its per-thread cache takes (up to about 1 KiB), which is where most of a short text
// lands, so the program defines free and realloc itself; the executable's definitions take
// precedence over libc's for every library it loads. Linked only into programs (and their tests),
// never into the core library, so that nothing gets it by accident. Sanitizer builds bring their
// own allocator, so there it compiles to nothing.

#include "core/security/usanitizer.h"
#include "core/security/usecurity.h"
#include "core/security/uwipe.h"

#if !HUSHLEAF_SANITIZER_ALLOCATOR

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// glibc's own entry points, exported for allocator fronts like this one.
extern "C" {
void *__libc_malloc(std::size_t size);
void __libc_free(void *block);
void *__libc_realloc(void *block, std::size_t size);
}

namespace {

// A large block is wiped page by page: where a page is in memory it is overwritten; where it is
// not, it was either never written since it was mapped (wiping it would fault in a fresh page only
// to write zeros over zeros: a large buffer reserved and only partly filled, or the tail of one
// that a text shrank in) or it went to swap. Such pages are given back to the kernel instead, which
// drops a swapped copy with them and hands out zeros when they are next touched.
void WipeBlock(void *block, std::size_t size) {
  constexpr std::size_t kLarge = 256u << 10;
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto *begin = static_cast<unsigned char *>(block);
  unsigned char *const end = begin + size;
  const auto firstPage = reinterpret_cast<unsigned char *>(
      (reinterpret_cast<std::uintptr_t>(begin) + pageSize - 1) & ~(pageSize - 1));
  const auto lastPage =
      reinterpret_cast<unsigned char *>(reinterpret_cast<std::uintptr_t>(end) & ~(pageSize - 1));
  if (size < kLarge || lastPage <= firstPage) {
    SecureWipe(block, size);
    return;
  }
  // The partial pages at either end share their page with the allocator's own bookkeeping.
  SecureWipe(begin, static_cast<std::size_t>(firstPage - begin));
  SecureWipe(lastPage, static_cast<std::size_t>(end - lastPage));
  constexpr std::size_t kPagesPerLook = 4096; // on the stack: free must not allocate
  unsigned char resident[kPagesPerLook];
  for (unsigned char *from = firstPage; from < lastPage;) {
    const std::size_t pages =
        std::min(kPagesPerLook, static_cast<std::size_t>(lastPage - from) / pageSize);
    if (::mincore(from, pages * pageSize, resident) != 0) {
      SecureWipe(from, pages * pageSize);
    } else {
      // Runs of pages in memory, each wiped at once.
      for (std::size_t i = 0; i < pages;) {
        const bool inMemory = resident[i] & 1;
        std::size_t run = i + 1;
        while (run < pages && static_cast<bool>(resident[run] & 1) == inMemory)
          ++run;
        unsigned char *const at = from + i * pageSize;
        const std::size_t length = (run - i) * pageSize;
        if (inMemory || ::madvise(at, length, MADV_DONTNEED) != 0)
          SecureWipe(at, length);
        i = run;
      }
    }
    from += pages * pageSize;
  }
}

// Everything that happens to a block on its way back to glibc.
void Release(void *block) {
  const bool wipe = WipeFreedMemory();
  const TFreedMemoryHook hook = FreedMemoryHook();
  if (wipe || hook) {
    const std::size_t size = ::malloc_usable_size(block);
    if (wipe)
      WipeBlock(block, size);
    if (hook)
      hook(block, size);
  }
  __libc_free(block);
}

} // namespace

extern "C" void HushleafWipingFreeLinked() {}

extern "C" void free(void *block) noexcept {
  if (block)
    Release(block);
}

extern "C" void *realloc(void *block, std::size_t size) noexcept {
  if (!block || (!WipeFreedMemory() && !FreedMemoryHook()))
    return __libc_realloc(block, size);
  if (size == 0) {
    Release(block);
    return nullptr;
  }
  const std::size_t have = ::malloc_usable_size(block);
  if (size <= have) {
    // glibc may cut the tail off as a block of its own and free it unwiped.
    if (WipeFreedMemory())
      WipeBlock(static_cast<char *>(block) + size, have - size);
    return __libc_realloc(block, size);
  }
  // Growing could move the block, and glibc would then free the old one unwiped: move it here.
  void *grown = __libc_malloc(size);
  if (!grown)
    return nullptr; // the old block stays valid, as realloc promises
  std::memcpy(grown, block, have);
  Release(block);
  return grown;
}

extern "C" void *reallocarray(void *block, std::size_t count, std::size_t size) noexcept {
  std::size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, total);
}

#endif
