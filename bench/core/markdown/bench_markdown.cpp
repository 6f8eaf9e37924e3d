// Markdown highlighting speed: the scanner alone over 5 MiB of Markdown (MiB/s). Showing the same
// text in the window, highlighted and plain, is measured with the window (bench/gui).
#include "core/markdown/usynhighlightermarkdown.h"
#include "markdown/markdowngen.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Built on the first call and kept until exit, since the views from SplitLines point into this
// string.
const std::string &Markdown() {
  static const std::string text = MakeBenchMarkdown(5u << 20);
  return text;
}

// The views leave out the newline and stay valid only while text is alive and unchanged.
std::vector<std::string_view> SplitLines(const std::string &text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // With <=, a final newline still yields an empty last line: "a\n" gives "a" and "", and empty
  // text gives one empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

// Splitting happens here, outside the run, so only scanning is timed.
TBenchOp MarkdownScan() {
  auto lines = std::make_shared<std::vector<std::string_view>>(SplitLines(Markdown()));
  auto syn = std::make_shared<TSynMarkdownSyn>();
  return {[lines, syn] {
            std::int64_t tokens = 0;
            for (int i = 0; i < static_cast<int>(lines->size()); ++i) {
              // Lines go in document order because the highlighter carries state, such as an open
              // code fence, from one to the next.
              syn->SetLine((*lines)[i], i);
              while (!syn->GetEol()) {
                const char *start;
                int length;
                syn->GetTokenEx(start, length);
                // Keeps the attribute lookup in the measured work although its result is unused.
                benchmark::DoNotOptimize(syn->GetTokenAttribute());
                tokens += length;
                syn->Next();
              }
            }
            benchmark::DoNotOptimize(tokens);
          },
          {}};
}

} // namespace

int main(int argc, char **argv) {
  AddThroughput("markdown_scan_mib_s", static_cast<double>(Markdown().size()) / (1 << 20),
                MarkdownScan);
  return RunBenchmarks(argc, argv);
}
