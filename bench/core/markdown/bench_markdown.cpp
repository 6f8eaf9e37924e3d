// Markdown highlighting speed: the scanner alone over 5 MiB of Markdown (MiB/s), and showing the
// same text in the editor with the highlighter attached against the editor without it.
#include "core/markdown/usynhighlightermarkdown.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef HUSHLEAF_BENCH_EDITOR
#include "gui/editor/usynedit.h"
#include <QApplication>
#endif

namespace {

constexpr std::size_t TextBytes = 5u << 20;

// A fixed mix of the constructs the scanner knows, with non-ASCII text; the same bytes every run.
std::string MakeMarkdown() {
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
  text.reserve(TextBytes + 256);
  std::uint32_t seed = 12345;
  while (text.size() < TextBytes) {
    seed = seed * 1103515245u + 12345u;
    text += lines[(seed >> 16) % std::size(lines)];
    text += '\n';
  }
  text.resize(TextBytes);
  return text;
}

const std::string &Markdown() {
  static const std::string text = MakeMarkdown();
  return text;
}

std::vector<std::string_view> SplitLines(const std::string &text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

TBenchOp MarkdownScan() {
  auto lines = std::make_shared<std::vector<std::string_view>>(SplitLines(Markdown()));
  auto syn = std::make_shared<TSynMarkdownSyn>();
  return {[lines, syn] {
            std::int64_t tokens = 0;
            for (int i = 0; i < static_cast<int>(lines->size()); ++i) {
              syn->SetLine((*lines)[i], i);
              while (!syn->GetEol()) {
                const char *start;
                int length;
                syn->GetTokenEx(start, length);
                benchmark::DoNotOptimize(syn->GetTokenAttribute());
                tokens += length;
                syn->Next();
              }
            }
            benchmark::DoNotOptimize(tokens);
          },
          {}};
}

#ifdef HUSHLEAF_BENCH_EDITOR
// Sets the whole text into a visible editor and paints it once; clearing it again is not timed.
TBenchOp ShowText(bool highlighted) {
  struct TShow {
    QString Text = QString::fromStdString(Markdown());
    TSynMarkdownSyn Syn;
    THushleafEditor Editor;
  };
  auto show = std::make_shared<TShow>();
  show->Editor.resize(900, 700);
  show->Editor.show();
  if (highlighted)
    show->Editor.SetHighlighter(&show->Syn);
  return {[show] {
            show->Editor.SetTextClearingMarkers(show->Text);
            show->Editor.viewport()->repaint();
            QCoreApplication::processEvents();
          },
          [show] {
            show->Editor.SetTextClearingMarkers(QString());
            QCoreApplication::processEvents();
          }};
}
#endif

} // namespace

int main(int argc, char **argv) {
  AddThroughput("markdown_scan_mib_s", static_cast<double>(Markdown().size()) / (1 << 20),
                MarkdownScan);
#ifdef HUSHLEAF_BENCH_EDITOR
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  AddRatio(
      "highlight_show_5mib", [] { return ShowText(true); }, [] { return ShowText(false); },
      {.Rounds = 15});
#endif
  return RunBenchmarks(argc, argv);
}
