#pragma once
// Random passwords drawn from lower-case letters plus, at choice, capitals, digits and special
// characters. Each character takes four bytes of the random source, of which three are used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Generate was asked for fewer than one character: a caller's contract.
class EPasswordLength : public std::invalid_argument {
public:
  EPasswordLength() : std::invalid_argument("Password length must be greater than 0") {}
};

// The random source handed back fewer bytes than asked for.
class EPasswordRandomShort : public std::runtime_error {
public:
  EPasswordRandomShort()
      : std::runtime_error("Password generation: the random source gave too few bytes") {}
};

class TPasswordGenerator {
public:
  // Hands back exactly count random bytes.
  using TByteSource = std::function<std::vector<uint8_t>(std::size_t count)>;

  TPasswordGenerator(); // draws from RandomBytes
  explicit TPasswordGenerator(TByteSource source);

  bool UseSpecialChars = false;
  bool UseNumbers = false;
  bool UseCapitals = false;

  // Lower-case letters, then capitals, digits and the 23 special characters as switched on (UTF-8).
  std::string GetCharacterSet() const;
  // length characters (code points; "§" takes two bytes); raises EPasswordLength for length < 1,
  // EPasswordRandomShort for a source that falls short, and passes on the source's own errors.
  std::string Generate(int32_t length) const;

private:
  TByteSource FSource;
};
