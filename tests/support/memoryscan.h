#pragma once
// Searches this process's own memory (every readable mapping, read through /proc/self/mem) for a
// secret, to prove that a secret is gone.
//
// The searching must not find its own copy of what it searches for. So a needle is only ever held
// masked (each byte XOR Mask): the plain bytes never exist together anywhere in memory. The
// comparison unmasks one byte at a time into a register, and the scan skips the buffer it reads
// into. A test makes its secrets from masked bytes too (MaskedRandomText), hands them to the
// program one character at a time or as the one string the program then owns (PlainQString), and
// writes files holding them from a child process (fork), whose memory is not ours.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TMaskedText {
public:
  static constexpr uint8_t Mask = 0xA5;

  // ASCII text, each byte already XOR Mask.
  explicit TMaskedText(std::vector<uint8_t> masked) : FMasked(std::move(masked)) {}

  std::size_t Size() const { return FMasked.size(); }
  // The plain character at index, into a register.
  char At(std::size_t index) const { return static_cast<char>(FMasked[index] ^ Mask); }
  const std::vector<uint8_t> &Masked() const { return FMasked; }

  // The needle for the same text as UTF-16 (little endian): each character followed by a zero.
  TMaskedText Utf16() const;
  // Whether data holds the text from offset on.
  bool MatchesAt(const uint8_t *data, std::size_t size, std::size_t offset) const;
  // How often the text occurs in data.
  std::size_t CountIn(const uint8_t *data, std::size_t size) const;

private:
  std::vector<uint8_t> FMasked;
};

// length random letters and digits, masked from the start.
TMaskedText MaskedRandomText(std::size_t length);

// The plain text in a std::string: for a child process's eyes only, or for code that is then
// responsible for wiping it.
std::string PlainString(const TMaskedText &text);

struct TMemoryHit {
  std::uintptr_t Address = 0;
  std::string Mapping; // the line of /proc/self/maps it lies in
};

// Every place in the readable mappings of this process that holds the text (at most maxHits).
std::vector<TMemoryHit> FindInOwnMemory(const TMaskedText &text, std::size_t maxHits = 16);
