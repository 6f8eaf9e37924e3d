/*
 * Builds a password from one request to the injected byte source, four bytes per character, each
 * group picking one entry of the allowed set. The set is assembled as UTF-8 text and then cut into
 * code points, so that an index picks a whole character even where it takes two bytes.
 */
#include "core/passwordgen/upasswordgenerator.h"

#include "core/crypto/uhushleafcrypto.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view LowerCase = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view Capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view Digits = "0123456789";
// The section sign (U+00A7) is the one character outside ASCII.
constexpr std::string_view SpecialChars = "!\""
                                          "\xC2\xA7"
                                          "$%&/()[]{}+*#'-.,><|";

// The set cut into its characters, each with all its UTF-8 bytes.
std::vector<std::string_view> SplitCodePoints(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 1;
    // Continuation bytes look like 10xxxxxx: after C2, the byte A7 passes this test, so len
    // becomes 2 and both stay together.
    while (i + len < text.size() && (static_cast<uint8_t>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    result.push_back(text.substr(i, len));
    i += len;
  }
  return result;
}

} // namespace

TPasswordGenerator::TPasswordGenerator() : FSource(RandomBytes) {}

TPasswordGenerator::TPasswordGenerator(TByteSource source) : FSource(std::move(source)) {}

std::string TPasswordGenerator::GetCharacterSet() const {
  std::string set(LowerCase);
  if (UseCapitals)
    set += Capitals;
  if (UseNumbers)
    set += Digits;
  if (UseSpecialChars)
    set += SpecialChars;
  return set;
}

std::string TPasswordGenerator::Generate(int32_t length) const {
  if (length < 1)
    throw EPasswordLength();
  // The entries of chars are views into this string, so it must outlive the loop below.
  const std::string set = GetCharacterSet();
  const std::vector<std::string_view> chars = SplitCodePoints(set);
  const std::size_t count = 4 * static_cast<std::size_t>(length);
  const std::vector<uint8_t> r = FSource(count);
  if (r.size() < count)
    throw EPasswordRandomShort();

  std::string password;
  password.reserve(static_cast<std::size_t>(length) + 8);
  for (std::size_t i = 0; i < count; i += 4) {
    // 24 bits, little-endian; the fourth byte of each group is left unused.
    const uint32_t v = r[i] + 256u * r[i + 1] + 65536u * r[i + 2];
    // Lower-case letters are in every set, so the divisor is at least 26. With those alone, bytes
    // 1, 1, 0 give 257, and 257 % 26 = 23 picks "x".
    password += chars[v % chars.size()];
  }
  return password;
}
