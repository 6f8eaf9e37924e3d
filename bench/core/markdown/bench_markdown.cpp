// Markdown highlighting speed: the scanner alone over 5 MiB of Markdown (MiB/s), and showing the
// same text in the editor with the highlighter attached against the editor without it.
#include "core/markdown/usynhighlightermarkdown.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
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

void BM_MarkdownScan(benchmark::State &state) {
  const auto lines = SplitLines(Markdown());
  TSynMarkdownSyn syn;
  for (auto _ : state) {
    std::int64_t tokens = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      syn.SetLine(lines[i], i);
      while (!syn.GetEol()) {
        const char *start;
        int length;
        syn.GetTokenEx(start, length);
        benchmark::DoNotOptimize(syn.GetTokenAttribute());
        tokens += length;
        syn.Next();
      }
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Markdown().size());
}
BENCHMARK(BM_MarkdownScan)->Unit(benchmark::kMillisecond);

#ifdef HUSHLEAF_BENCH_EDITOR
// Sets the whole text into a visible editor and paints it once.
void ShowText(benchmark::State &state, bool highlighted) {
  const QString text = QString::fromStdString(Markdown());
  TSynMarkdownSyn syn;
  THushleafEditor editor;
  editor.resize(900, 700);
  editor.show();
  if (highlighted)
    editor.SetHighlighter(&syn);
  for (auto _ : state) {
    editor.SetTextClearingMarkers(text);
    editor.viewport()->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    editor.SetTextClearingMarkers(QString());
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
void BM_ShowHighlighted(benchmark::State &state) {
  ShowText(state, true);
}
void BM_ShowPlain(benchmark::State &state) {
  ShowText(state, false);
}
BENCHMARK(BM_ShowHighlighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowPlain)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv) {
  std::vector<TBenchFigure> figures = {
      {"throughput", "markdown_scan_mib_s", [](const std::map<std::string, double> &m) {
         return static_cast<double>(Markdown().size()) / (1 << 20) / m.at("BM_MarkdownScan");
       }}};
#ifdef HUSHLEAF_BENCH_EDITOR
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  figures.push_back(Ratio("highlight_show_5mib", "BM_ShowHighlighted", "BM_ShowPlain"));
#endif
  return RunBenchmarks(argc, argv, figures);
}
