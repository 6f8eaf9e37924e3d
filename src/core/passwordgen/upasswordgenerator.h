#pragma once
// Random passwords drawn from lower-case letters plus, at choice, capitals, digits and special
// characters. Each character takes four bytes of the random source, of which three are used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  // length characters (code points; "§" takes two bytes); raises std::invalid_argument for
  // length < 1 and passes on the random source's errors.
  std::string Generate(int32_t length) const;

private:
  TByteSource FSource;
};
