/*
 * Draws lines from a fixed table with a generator of constant seed until the requested size is
 * reached, then cuts the surplus, so equal sizes give equal text.
 */
#include "markdown/markdowngen.h"

#include <cstdint>
#include <iterator>

std::string MakeBenchMarkdown(std::size_t bytes) {
  static const char *const lines[] = {
      "# Überschrift mit Umlauten äöü",
      "",
      "Some **bold** and *italic* text with `inline code` and a snake_case_name here.",
      "Plain prose that goes on for a while without any markers at all, as most notes do.",
      "- List item with *emphasis* and “quotes” — 😀",
      "12. Numbered item: 2 * 3 = 6, costs 5 €",
      "> A blockquote with **bold** that stays one token",
      // A fenced block comes whole, as in a note: the highlighter carries its state between lines.
      "```cpp\nint main() { return x * y; } // code between fences\n```",
      "\tIndented line with a tab and `code` and __strong__ text.",
      "  Zwei Leerzeichen, dann Text mit *Kursiv* und **Fett** und Ünïcödé ✓.",
      "**unclosed bold runs to the end of the line",
      "## Second level header",
      "* bullet with trailing spaces   ",
  };
  std::string text;
  // The last line may overshoot by less than 256 bytes, so the string never has to grow again.
  text.reserve(bytes + 256);
  std::uint32_t seed = 12345;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    // The high bits choose the line because the low bits of such a generator repeat after short
    // periods.
    text += lines[(seed >> 16) % std::size(lines)];
    text += '\n';
  }
  text.resize(bytes);
  return text;
}
