// Fuzzes the Markdown scanner: on every line its tokens follow one another from the first byte to
// the last without gap or overlap, each at least one byte long with an attribute, and the line
// always ends.

#include "core/markdown/usynhighlightermarkdown.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void CheckLine(TSynMarkdownSyn &scanner, std::string_view line, int number) {
  scanner.SetLine(line, number);
  std::size_t at = 0;
  while (!scanner.GetEol()) {
    const char *start = nullptr;
    int length = 0;
    scanner.GetTokenEx(start, length);
    if (scanner.GetTokenPos() < 0 || static_cast<std::size_t>(scanner.GetTokenPos()) != at ||
        length <= 0 || at + static_cast<std::size_t>(length) > line.size())
      std::abort();
    if (std::memcmp(start, line.data() + at, static_cast<std::size_t>(length)) != 0 ||
        scanner.GetToken() != line.substr(at, static_cast<std::size_t>(length)))
      std::abort();
    if (scanner.GetTokenKind() < tkHeader || scanner.GetTokenKind() >= tkEol ||
        !scanner.GetTokenAttribute())
      std::abort();
    at += static_cast<std::size_t>(length);
    scanner.Next();
  }
  if (at != line.size() || static_cast<std::size_t>(scanner.GetTokenPos()) != line.size())
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static TSynMarkdownSyn scanner; // reused like the editor's, so state from a line cannot leak
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  // Every line of the text, and the whole text as one line.
  int number = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos)
      end = text.size();
    CheckLine(scanner, text.substr(from, end - from), number++);
    from = end + 1;
  }
  CheckLine(scanner, text, number);
  return 0;
}
