#include "core/security/usecurity.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// Defined by uwipingfree.cpp; a weak reference is null in programs without it.
extern "C" __attribute__((weak)) void HushleafWipingFreeLinked();

namespace {

std::atomic<bool> WipeOnFree{false};
std::atomic<TFreedMemoryHook> Hook{nullptr};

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
  return &HushleafWipingFreeLinked != nullptr;
}

void SetFreedMemoryHook(TFreedMemoryHook hook) {
  Hook.store(hook, std::memory_order_relaxed);
}

TFreedMemoryHook FreedMemoryHook() {
  return Hook.load(std::memory_order_relaxed);
}

void LockMemory(const void *data, std::size_t size) {
  if (!data || size == 0)
    return;
  const std::uintptr_t page = PageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  TLockedPages &pages = LockedPages();
  const std::lock_guard<std::mutex> guard(pages.Mutex);
  for (std::uintptr_t p = begin; p < end; p += page) {
    int &count = pages.Count[p];
    // A page the limit refused stays uncounted, so a later buffer may try it again.
    if (count > 0 || ::mlock(reinterpret_cast<void *>(p), page) == 0)
      ++count;
    else
      pages.Count.erase(p);
  }
}

void UnlockMemory(const void *data, std::size_t size) {
  if (!data || size == 0)
    return;
  const std::uintptr_t page = PageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  TLockedPages &pages = LockedPages();
  const std::lock_guard<std::mutex> guard(pages.Mutex);
  for (std::uintptr_t p = begin; p < end; p += page) {
    const auto it = pages.Count.find(p);
    if (it == pages.Count.end())
      continue;
    if (--it->second == 0) {
      ::munlock(reinterpret_cast<void *>(p), page);
      pages.Count.erase(it);
    }
  }
}
