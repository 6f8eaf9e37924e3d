// Fuzzes the Markdown scanner: on every line its tokens follow one another from the first byte to
// the last without gap or overlap, each at least one byte long with a kind and an attribute, and
// the line always ends. Lines are scanned as the editor does, each starting in the range (fenced
// code block or not) the line before ended in; another scanner given the same line and range
// gives the same tokens and range, so nothing else leaks from one line to the next.

#include "core/markdown/usynhighlightermarkdown.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TTokens = std::vector<std::pair<int, int>>; // kind and length of each token

bool IsTokenKind(int kind) {
  return kind >= tkHeader && kind <= tkLink && kind != tkEol;
}

TTokens CheckLine(TSynMarkdownSyn &scanner, std::string_view line, int number) {
  TTokens tokens;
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
    if (!IsTokenKind(scanner.GetTokenKind()) || !scanner.GetTokenAttribute())
      std::abort();
    tokens.emplace_back(scanner.GetTokenKind(), length);
    at += static_cast<std::size_t>(length);
    scanner.Next();
  }
  if (at != line.size() || static_cast<std::size_t>(scanner.GetTokenPos()) != line.size() ||
      scanner.GetRange() < 0)
    std::abort();
  return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static TSynMarkdownSyn scanner; // reused from line to line and run to run, like the editor's
  static TSynMarkdownSyn other;   // sees each line alone, with the range it starts in
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  // Every line of the text, and the whole text as one line.
  scanner.ResetRange();
  int number = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(from, end - from);
    const int range = scanner.GetRange();
    const TTokens tokens = CheckLine(scanner, line, number);
    other.SetRange(range);
    if (CheckLine(other, line, number) != tokens || other.GetRange() != scanner.GetRange())
      std::abort();
    ++number;
    from = end + 1;
  }
  scanner.ResetRange();
  CheckLine(scanner, text, number);
  return 0;
}
