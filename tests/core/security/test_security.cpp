// The process hardening, the wiping allocator front and the page-counted memory locks. This program
// links the front (uwipingfree.cpp) as the program and the CLI do.
#include "core/security/usecurity.h"
#include "support/wipingfront.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// What the freed-memory hook saw of the one block a test watches. Plain globals: the hook runs
// inside free and must not allocate.
struct TWatch {
  const void *Block = nullptr;
  bool Seen = false;
  bool AllZero = false;
  std::size_t Size = 0;
} Watch;

void WatchHook(const void *data, std::size_t size) {
  if (data != Watch.Block)
    return;
  Watch.Seen = true;
  Watch.Size = size;
  const auto *bytes = static_cast<const unsigned char *>(data);
  Watch.AllZero = true;
  for (std::size_t i = 0; i < size; ++i)
    Watch.AllZero = Watch.AllZero && bytes[i] == 0;
}

class WipingFree : public testing::Test {
protected:
  void SetUp() override {
    HUSHLEAF_REQUIRE_WIPING_FRONT();
    FWasOn = WipeFreedMemory();
    Watch = TWatch();
    SetFreedMemoryHook(&WatchHook);
  }
  void TearDown() override {
    SetFreedMemoryHook(nullptr);
    SetWipeFreedMemory(FWasOn);
  }
  bool FWasOn = false;
};

TEST_F(WipingFree, EveryFreedBlockIsWipedWhileSwitchedOnAndOnlyThen) {
  // The small sizes are those glibc's per-thread cache keeps without M_PERTURB's fill.
  for (const std::size_t size : {24u, 200u, 1000u, 5000u, 1u << 20}) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (on ? " wiping" : " not wiping"));
      SetWipeFreedMemory(on);
      auto *block = static_cast<char *>(std::malloc(size));
      ASSERT_NE(block, nullptr);
      std::memset(block, 'S', size);
      Watch = TWatch();
      Watch.Block = block;
      std::free(block);
      ASSERT_TRUE(Watch.Seen);
      EXPECT_GE(Watch.Size, size);
      EXPECT_EQ(Watch.AllZero, on);
    }
  }
}

TEST_F(WipingFree, StringsAndVectorsGoThroughIt) {
  SetWipeFreedMemory(true);
  auto *text = new std::string(300, 'S');
  Watch.Block = text->data();
  delete text;
  EXPECT_TRUE(Watch.Seen);
  EXPECT_TRUE(Watch.AllZero);
}

TEST_F(WipingFree, GrowingReallocKeepsTheBytesAndWipesTheBlockItLeaves) {
  SetWipeFreedMemory(true);
  auto *block = static_cast<char *>(std::malloc(100));
  std::memset(block, 'S', 100);
  Watch.Block = block;
  auto *grown = static_cast<char *>(std::realloc(block, 1u << 20));
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown, block);
  EXPECT_TRUE(Watch.Seen);
  EXPECT_TRUE(Watch.AllZero);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(grown[i], 'S') << i;
  std::free(grown);
}

TEST_F(WipingFree, ShrinkingReallocKeepsTheBytesThatStay) {
  SetWipeFreedMemory(true);
  auto *block = static_cast<char *>(std::malloc(4000));
  std::memset(block, 'S', 4000);
  auto *shrunk = static_cast<char *>(std::realloc(block, 10));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::string(shrunk, 10), std::string(10, 'S'));
  Watch.Block = shrunk;
  std::free(shrunk);
  EXPECT_TRUE(Watch.AllZero);
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A large buffer reserved and only partly written: the written pages are wiped, and the pages never
// written are not faulted in to be wiped (a page each, thousands for a notebook's buffers).
TEST_F(WipingFree, ALargeBlockIsWipedWhereWrittenWithoutTouchingTheRest) {
  SetWipeFreedMemory(true);
  constexpr std::size_t size = 64u << 20, page = 4096;
  auto *block = static_cast<char *>(std::malloc(size));
  ASSERT_NE(block, nullptr);
  // The first and last bytes, a page in the middle and one byte of a page near the end.
  block[0] = 'S';
  std::memset(block + size / 2, 'S', page);
  block[size - 3 * page + 7] = 'S';
  block[size - 1] = 'S';
  Watch.Block = block;
  std::free(block);
  ASSERT_TRUE(Watch.Seen);
  EXPECT_TRUE(Watch.AllZero);

  // The same without the hook, which reads every page; the faults of the free are counted.
  SetFreedMemoryHook(nullptr);
  block = static_cast<char *>(std::malloc(size));
  ASSERT_NE(block, nullptr);
  std::memset(block + size / 2, 'S', page);
  const long before = MinorFaults();
  std::free(block);
  EXPECT_LT(MinorFaults() - before, static_cast<long>(size / page / 8));
}

TEST(Hardening, TurnsOffCoreFilesAndDumpingAndTurnsOnWiping) {
  HardenProcess();
  EXPECT_FALSE(ProcessIsDumpable());
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);
  EXPECT_TRUE(WipeFreedMemory());
}

// Locked memory of this process in KiB, as the kernel counts it.
long LockedKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmLck:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

TEST(MemoryLock, APageStaysLockedUntilItsLastBufferIsUnlocked) {
  const long pageKiB = 4;
  auto *pages = static_cast<char *>(std::aligned_alloc(4096, 3 * 4096));
  ASSERT_NE(pages, nullptr);
  const long before = LockedKiB();
  LockMemory(pages, 100);
  if (LockedKiB() == before) {
    std::free(pages);
    GTEST_SKIP() << "this machine allows no locked memory";
  }
  EXPECT_EQ(LockedKiB(), before + pageKiB);
  LockMemory(pages + 200, 4096); // the same page and the next
  EXPECT_EQ(LockedKiB(), before + 2 * pageKiB);
  UnlockMemory(pages, 100);
  EXPECT_EQ(LockedKiB(), before + 2 * pageKiB) << "the first page still holds a locked buffer";
  UnlockMemory(pages + 200, 4096);
  EXPECT_EQ(LockedKiB(), before);
  UnlockMemory(pages, 100); // once too often: nothing happens
  EXPECT_EQ(LockedKiB(), before);
  std::free(pages);
}

} // namespace
