// Fuzzes the lenient Base64 decoder against a character-by-character model of its rules, and the
// encoder/decoder round trip.

#include "core/crypto/ucryptolayers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// The rules written out plainly: skip what is not in the alphabet, groups of four, a "=" ends
// the data, an unfinished group decodes as if padded.
std::vector<uint8_t> Model(const std::string &text) {
  std::vector<uint8_t> out;
  std::vector<int> group;
  auto flush = [&] {
    uint32_t g = 0;
    for (std::size_t i = 0; i < 4; ++i)
      g = g << 6 | (i < group.size() ? uint32_t(group[i]) : 0);
    for (std::size_t i = 0; i + 1 < group.size(); ++i)
      out.push_back(uint8_t(g >> (16 - 8 * i)));
    group.clear();
  };
  for (unsigned char c : text) {
    if (c == '=') {
      flush();
      return out;
    }
    const int v = Value(c);
    if (v < 0)
      continue;
    group.push_back(v);
    if (group.size() == 4)
      flush();
  }
  flush();
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::vector<uint8_t> decoded = Base64Decode(text);
  if (decoded.size() > Base64DecodedMaxLength(size) || decoded != Model(text))
    std::abort();
  const std::vector<uint8_t> raw(data, data + size);
  const std::string encoded = Base64Encode(raw);
  if (encoded.size() != (size + 2) / 3 * 4 || Base64Decode(encoded) != raw)
    std::abort();
  return 0;
}
