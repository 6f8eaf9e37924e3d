/*
 * Makes masked random texts and looks for them in the memory of the running process. The search
 * lists the readable mappings, reads each in overlapping chunks into a separately mapped buffer,
 * and compares by unmasking single bytes, so the needle itself stays masked throughout. Hits carry
 * the address and the mapping's line, which tells where a leftover copy lives.
 */
#include "support/memoryscan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

// Widening byte by byte works because the text is ASCII: "A" (0x41) is held as 0xE4 and becomes
// 0xE4 0xA5, which unmasks to 0x41 0x00.
TMaskedText TMaskedText::Utf16() const {
  std::vector<uint8_t> wide;
  wide.reserve(FMasked.size() * 2);
  for (uint8_t b : FMasked) {
    wide.push_back(b);
    wide.push_back(Mask); // a zero byte, masked
  }
  return TMaskedText(std::move(wide));
}

bool TMaskedText::MatchesAt(const uint8_t *data, std::size_t size, std::size_t offset) const {
  if (offset + FMasked.size() > size)
    return false;
  for (std::size_t k = 0; k < FMasked.size(); ++k)
    if (static_cast<uint8_t>(data[offset + k] ^ Mask) != FMasked[k])
      return false;
  return true;
}

std::size_t TMaskedText::CountIn(const uint8_t *data, std::size_t size) const {
  std::size_t count = 0;
  // Moving on by one byte counts overlapping occurrences too: "aa" occurs twice in "aaa".
  for (std::size_t i = 0; i < size; ++i)
    if (MatchesAt(data, size, i))
      ++count;
  return count;
}

TMaskedText MaskedRandomText(std::size_t length) {
  static const char *const Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::vector<uint8_t> masked(length);
  for (uint8_t &b : masked)
    b = static_cast<uint8_t>(Alphabet[device() % 62] ^ TMaskedText::Mask);
  return TMaskedText(std::move(masked));
}

std::string PlainString(const TMaskedText &text) {
  // The string gets its full size at once, so filling it never reallocates and leaves no partial
  // plain copy behind.
  std::string plain(text.Size(), '\0');
  for (std::size_t i = 0; i < text.Size(); ++i)
    plain[i] = text.At(i);
  return plain;
}

namespace {

struct TMapping {
  std::uintptr_t Begin = 0, End = 0;
  std::string Line;
};

std::vector<TMapping> ReadableMappings() {
  std::vector<TMapping> result;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    TMapping m;
    char perms[5] = {};
    // "%4s" fills perms with four characters and the terminator; mappings whose first flag is not
    // "r" are left out.
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &m.Begin, &m.End, perms) != 3 || perms[0] != 'r')
      continue;
    m.Line = line;
    result.push_back(std::move(m));
  }
  return result;
}

// A buffer outside the heap, so that reading memory into it adds nothing to what is searched.
class TScanBuffer {
public:
  static constexpr std::size_t Size = 1u << 20;
  TScanBuffer() {
    void *p = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    FData = p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
  }
  ~TScanBuffer() {
    if (FData)
      ::munmap(FData, Size);
  }
  uint8_t *Data() const { return FData; }

private:
  uint8_t *FData = nullptr;
};

} // namespace

std::vector<TMemoryHit> FindInOwnMemory(const TMaskedText &text, std::size_t maxHits) {
  std::vector<TMemoryHit> hits;
  TScanBuffer buffer;
  // The text must be shorter than the buffer, or no chunk could hold a whole occurrence.
  if (!buffer.Data() || text.Size() == 0 || text.Size() >= TScanBuffer::Size)
    throw std::runtime_error("memory scan: no buffer");
  // A non-dumpable process may not open its own /proc/self/mem unless it is root; the descriptor,
  // once open, keeps working.
  const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  // Kept at once, since the prctl call that follows may overwrite errno.
  const int openError = errno;
  ::prctl(PR_SET_DUMPABLE, dumpable, 0, 0, 0);
  if (fd < 0)
    throw std::runtime_error(std::string("memory scan: /proc/self/mem: ") +
                             std::strerror(openError));
  const auto ownBegin = reinterpret_cast<std::uintptr_t>(buffer.Data());
  const auto ownEnd = ownBegin + TScanBuffer::Size;
  const std::size_t overlap = text.Size() - 1;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

  for (const TMapping &m : ReadableMappings()) {
    // A mapping that shares any address with the scan buffer is passed over, as the buffer holds
    // copies of what was just read.
    if (m.Begin < ownEnd && ownBegin < m.End)
      continue;
    // Chunks overlap by the needle's length less one, so a hit across a border is seen once.
    std::uintptr_t at = m.Begin;
    while (at < m.End && hits.size() < maxHits) {
      const std::size_t want = std::min<std::size_t>(TScanBuffer::Size, m.End - at);
      ssize_t got = ::pread(fd, buffer.Data(), want, static_cast<off_t>(at));
      if (got <= 0) {
        // An unreadable page inside (a guard page, [vvar]): skip one page.
        at += page;
        continue;
      }
      const auto n = static_cast<std::size_t>(got);
      const uint8_t *data = buffer.Data();
      for (const uint8_t *p = data; hits.size() < maxHits; ++p) {
        // memchr jumps to the next byte equal to the first character, and MatchesAt then checks
        // the whole text there.
        p = static_cast<const uint8_t *>(std::memchr(p, static_cast<uint8_t>(text.At(0)),
                                                     n - static_cast<std::size_t>(p - data)));
        if (!p)
          break;
        const auto i = static_cast<std::size_t>(p - data);
        if (text.MatchesAt(data, n, i))
          hits.push_back({at + i, m.Line});
        if (i + 1 >= n)
          break;
      }
      // For a text of 4 bytes the overlap is 3, so a chunk of 1048576 bytes is followed by one
      // starting at 1048573, where an occurrence cut off after three bytes is whole. A read no
      // longer than the overlap advances by its full length, since stepping back would stall the
      // loop.
      if (at + n >= m.End || n <= overlap)
        at += n;
      else
        at += n - overlap;
    }
  }
  ::close(fd);
  return hits;
}
