#pragma once
// Keeping secrets out of places other processes or later readers could find them: the process
// hardening done at start-up (no core file, not dumpable, so /proc/PID/mem and ptrace stay closed
// to other processes of the same user), the switch that makes every freed heap block be
// overwritten, and best-effort locking of buffers that hold secrets against being swapped out.

#include <cstddef>

// Makes the process non-dumpable, sets RLIMIT_CORE to 0 and turns on the wiping of freed memory.
// Called first thing in main, before any secret exists. Failures are ignored: every step is
// defence in depth, none is a reason not to start.
void HardenProcess();

// What PR_GET_DUMPABLE says: false once HardenProcess has run.
bool ProcessIsDumpable();

// Whether every heap block is overwritten with zeros before it goes back to the allocator. Takes
// effect only in programs that link the wiping allocator front (uwipingfree.cpp: the program, the
// CLI and the tests of it); elsewhere the switch is stored and nothing else happens.
void SetWipeFreedMemory(bool on);
bool WipeFreedMemory();
// True when this program links the wiping allocator front.
bool WipingFreeLinked();

// For tests: called inside free with every block right before it goes back to the allocator (after
// the wipe, when wiping is on), so a test can see what a block held at that moment without reading
// freed memory. Only in programs that link the wiping allocator front. It must not allocate.
// nullptr turns it off.
using TFreedMemoryHook = void (*)(const void *data, std::size_t size);
void SetFreedMemoryHook(TFreedMemoryHook hook);
TFreedMemoryHook FreedMemoryHook();

// Locks the pages under [data, data + size) in memory, as far as RLIMIT_MEMLOCK allows; silent on
// failure. Pages are counted, so two buffers sharing a page may be locked and unlocked in any
// order: a page is unlocked when the last buffer on it is.
void LockMemory(const void *data, std::size_t size) noexcept;
void UnlockMemory(const void *data, std::size_t size) noexcept;
