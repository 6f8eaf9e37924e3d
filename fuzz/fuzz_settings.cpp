// Fuzzes the settings text: the lines read from any text are written and read back unchanged, a
// value put under any key is the value read back from the written text, and the recent-files
// value splits into trimmed pieces, one more than it has bars.

#include "core/settings/usettings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

bool SameKey(const std::string &a, const std::string &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::vector<std::string> lines = ParseSettingsText(text);
  for (const std::string &line : lines)
    if (line.find('\n') != std::string::npos)
      std::abort();
  if (ParseSettingsText(SettingsText(lines)) != lines)
    std::abort();

  // The keys the program uses, and the key of the first line (whatever it holds).
  std::vector<std::string> keys = {"language", "theme", "recent.files"};
  if (!lines.empty())
    keys.push_back(lines.front().substr(0, lines.front().find('=')));
  // A value as a line of the program would hold one: no line breaks.
  std::string value = lines.empty() ? std::string() : lines.back();
  value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
  for (const std::string &key : keys) {
    if (key.find('=') != std::string::npos || key.find('\r') != std::string::npos)
      continue;
    std::vector<std::string> changed = lines;
    PutSettingsValue(changed, key, value);
    const std::vector<std::string> reread = ParseSettingsText(SettingsText(changed));
    if (SettingsValue(reread, key) != value)
      std::abort();
    // The other keys keep their values.
    for (const std::string &other : keys)
      if (!SameKey(other, key) && SettingsValue(reread, other) != SettingsValue(lines, other))
        std::abort();

    const std::string stored = SettingsValue(lines, key);
    const std::vector<std::string> pieces = SplitRecentFiles(stored);
    if (pieces.size() !=
        static_cast<std::size_t>(std::count(stored.begin(), stored.end(), '|')) + 1)
      std::abort();
    for (const std::string &piece : pieces)
      if (piece.find('|') != std::string::npos ||
          (!piece.empty() && (IsBlank(piece.front()) || IsBlank(piece.back()))))
        std::abort();
  }
  return 0;
}
