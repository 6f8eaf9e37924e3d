#pragma once
// Room on the heap for the many blocks a large notebook's entries take, in huge pages. The first
// touch of fresh memory costs a page fault per 4 KiB page, which for the tens of megabytes a
// notebook's bodies take costs longer than reading them; a huge page costs one fault per 2 MiB.
// glibc asks for no huge pages itself, and hands out blocks of a megabyte or more as mappings of
// their own, too small to hold one. So: blocks below KLargeHeapBlock come from the heap, and the
// heap grows ahead of a large load, in pieces that ask for huge pages before anything is written
// into them (madvise(MADV_HUGEPAGE); where the kernel offers none, it is only a hint). Freed pieces
// stay with the process for the blocks that follow.

#include <cstddef>
#include <string>

// Blocks up to this size come from the heap once PrepareLargeHeap has run; larger ones are
// mappings of their own (ReserveLargeBuffer asks for huge pages for those).
inline constexpr std::size_t KLargeHeapBlock = std::size_t{32} << 20;

// Makes sure that about bytes of heap, in huge pages where the kernel offers them, lie ready for
// the calling thread's next blocks. Does nothing for a small amount, in a sanitizer's build, or
// when memory is short. Thread-safe.
void PrepareLargeHeap(std::size_t bytes) noexcept;

// Frees a large text that holds nothing secret (a notebook file's encrypted bytes) without the pass
// over it that the wiping allocator front makes over every freed block: its whole pages go back to
// the kernel first, and a page no longer in memory is not wiped. The text is empty afterwards.
void FreeWithoutWipe(std::string &text) noexcept;
