/*
 * Holds the process-wide switches that the freeing code reads, and counts how many buffers lie on
 * each locked page. LockMemory and UnlockMemory both round a buffer out to whole pages and work
 * from address and size alone, so a buffer must be unlocked with the range it was locked with.
 */
#include "core/security/usecurity.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// Defined by uwipingfree.cpp; a weak reference is null in programs without it.
extern "C" __attribute__((weak)) void HushleafWipingFreeLinked();

namespace {

// Relaxed order is enough for both: each value stands alone and publishes no other data.
std::atomic<bool> WipeOnFree{false};
std::atomic<TFreedMemoryHook> Hook{nullptr};

// The counts are needed because mlock does not nest: one munlock undoes any number of locks on a
// page.
struct TLockedPages {
  std::mutex Mutex;
  std::map<std::uintptr_t, int> Count; // page address -> buffers on it
};

TLockedPages &LockedPages() {
  static TLockedPages pages;
  return pages;
}

std::uintptr_t PageSize() {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

} // namespace

void HardenProcess() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Zero as the hard limit too, so an unprivileged process cannot raise it again.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  SetWipeFreedMemory(true);
}

bool ProcessIsDumpable() {
  return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

void SetWipeFreedMemory(bool on) {
  WipeOnFree.store(on, std::memory_order_relaxed);
}

bool WipeFreedMemory() {
  return WipeOnFree.load(std::memory_order_relaxed);
}

bool WipingFreeLinked() {
  // Only the address is tested; the function is never called.
  return &HushleafWipingFreeLinked != nullptr;
}

void SetFreedMemoryHook(TFreedMemoryHook hook) {
  Hook.store(hook, std::memory_order_relaxed);
}

TFreedMemoryHook FreedMemoryHook() {
  return Hook.load(std::memory_order_relaxed);
}

void LockMemory(const void *data, std::size_t size) noexcept {
  if (!data || size == 0)
    return;
  const std::uintptr_t page = PageSize();
  // The page size is a power of two, so the mask rounds down. With 4096-byte pages, data 0x1F00
  // and size 0x200 give begin 0x1000 and end 0x2100: two pages.
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  // Best effort: a buffer over the limit, or no memory for the page count, stays unlocked.
  try {
    TLockedPages &pages = LockedPages();
    const std::lock_guard<std::mutex> guard(pages.Mutex);
    if (::mlock(reinterpret_cast<void *>(begin), end - begin) != 0)
      return;
    for (std::uintptr_t p = begin; p < end; p += page)
      ++pages.Count[p];
  } catch (const std::exception &) {
  }
}

void UnlockMemory(const void *data, std::size_t size) noexcept {
  if (!data || size == 0)
    return;
  const std::uintptr_t page = PageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  TLockedPages &pages = LockedPages();
  // Held until the last munlock, so no other thread can lock a page between its count going and
  // its unlocking.
  const std::lock_guard<std::mutex> guard(pages.Mutex);
  // Pages whose last buffer goes are unlocked in runs, one call per run.
  std::uintptr_t runBegin = 0, runEnd = 0;
  const auto flush = [&runBegin, &runEnd] {
    if (runEnd > runBegin)
      ::munlock(reinterpret_cast<void *>(runBegin), runEnd - runBegin);
    runBegin = runEnd = 0;
  };
  for (std::uintptr_t p = begin; p < end; p += page) {
    const auto it = pages.Count.find(p);
    if (it == pages.Count.end() || --it->second > 0) {
      flush();
      continue;
    }
    pages.Count.erase(it);
    // A gap starts a new run: if 0x2000 is still in use, 0x1000 is unlocked there and 0x3000
    // begins afresh.
    if (runEnd != p) {
      flush();
      runBegin = p;
    }
    runEnd = p + page;
  }
  flush();
}
