#pragma once
// The lines of a Markdown text that lie outside its fenced code blocks: what a reader of links or
// image references looks at, since inside a code block nothing is a link.

#include <cstddef>
#include <cstring>
#include <string_view>

// A line opening or closing a fenced code block: up to three blanks, then three or more "`" or
// "~". Gives the fence's character and length.
inline bool FenceOf(std::string_view line, char &fence, std::size_t &length) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ')
    ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~'))
    return false;
  const char c = line[i];
  std::size_t run = 0;
  while (i + run < line.size() && line[i + run] == c)
    ++run;
  if (run < 3)
    return false;
  fence = c;
  length = run;
  return true;
}

// Calls onLine(line, offset) for each line of text from offset from on (without its line break)
// that neither opens, closes nor lies inside a fenced code block. A block closes at a fence of the
// same character at least as long as the one that opened it; one never closed runs to the end.
template <class TOnLine>
void ForEachLineOutsideFences(std::string_view text, std::size_t from, TOnLine &&onLine) {
  char fence = 0;
  std::size_t fenceLength = 0;
  for (std::size_t start = from; start < text.size();) {
    const void *newline = std::memchr(text.data() + start, '\n', text.size() - start);
    const std::size_t end =
        newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - text.data())
                : text.size();
    const std::string_view line = text.substr(start, end - start);
    char lineFence = 0;
    std::size_t lineFenceLength = 0;
    if (FenceOf(line, lineFence, lineFenceLength)) {
      if (!fence) {
        fence = lineFence;
        fenceLength = lineFenceLength;
      } else if (lineFence == fence && lineFenceLength >= fenceLength) {
        fence = 0;
      }
    } else if (!fence) {
      onLine(line, start);
    }
    start = end + 1;
  }
}
