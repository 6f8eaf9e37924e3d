// The HTML export of a notebook of Markdown bodies, as MiB of body text per second. The bodies
// mix the constructs a note holds (headings, lists, tables, code, links between entries).
#include "core/export/uhtmlexport.h"
#include "markdown/markdowngen.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int KEntries = 200;
constexpr std::size_t KBodyBytes = 40 * 1024;

// Top-level entries with a child each; every body links to the next entry.
std::unique_ptr<TEntryTreeNode> MakeNotebook(std::size_t &bytes) {
  auto root = std::make_unique<TEntryTreeNode>("");
  const std::string text = MakeBenchMarkdown(KBodyBytes);
  bytes = 0;
  for (int i = 0; i < KEntries; i += 2) {
    auto top = std::make_unique<TEntryTreeNode>("Entry " + std::to_string(i));
    top->Content = text + "\n\nNext: [[Entry " + std::to_string(i + 1) + "]]\n";
    auto child = std::make_unique<TEntryTreeNode>("Entry " + std::to_string(i + 1));
    child->Content = "| a | b |\n|---|---|\n| 1 | 2 |\n\n" + text;
    bytes += top->Content.size() + child->Content.size();
    top->AddChild(std::move(child));
    root->AddChild(std::move(top));
  }
  return root;
}

TBenchOp ExportOurs(const std::shared_ptr<TEntryTreeNode> &root) {
  return {[root] {
            std::vector<const TEntryTreeNode *> tops;
            for (int i = 0; i < root->ChildCount(); ++i)
              tops.push_back(root->GetChild(i));
            const std::string html = ExportHtml(*root, tops, {"bench", {}});
            benchmark::DoNotOptimize(html.data());
          },
          {}};
}

} // namespace

int main(int argc, char **argv) {
  std::size_t bytes = 0;
  const std::shared_ptr<TEntryTreeNode> root = MakeNotebook(bytes);
  TBenchOptions options;
  options.Rounds = 10;
  options.BytesPerOp = static_cast<double>(bytes);
  AddThroughput(
      "export_html_mib_s", static_cast<double>(bytes) / (1024.0 * 1024.0),
      [root] { return ExportOurs(root); }, options);
  return RunBenchmarks(argc, argv);
}
