// Searching the large notebook for a typical word, beside one memchr pass over the same text.
#include "core/notebook/notebookgen.h"
#include "core/notebook/usearch.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

TDataModel *Model;

TBenchOp SearchOurs() {
  return {[] {
            std::vector<TSearchResult> results = SearchEntries(Model->Root(), kBenchQuery);
            benchmark::DoNotOptimize(results.data());
          },
          {}};
}

// The floor: every title and content read once for a byte that is not there.
TBenchOp SearchMemchr() {
  return {[] {
            std::vector<TEntryTreeNode *> stack{Model->Root()};
            std::size_t found = 0;
            while (!stack.empty()) {
              TEntryTreeNode *e = stack.back();
              stack.pop_back();
              found += std::memchr(e->Title.data(), 1, e->Title.size()) != nullptr;
              found += std::memchr(e->Content.data(), 1, e->Content.size()) != nullptr;
              for (int i = 0; i < e->ChildCount(); ++i)
                stack.push_back(e->GetChild(i));
            }
            benchmark::DoNotOptimize(found);
          },
          {}};
}

} // namespace

int main(int argc, char **argv) {
  TDataModel model;
  GenerateLargeNotebook(model);
  Model = &model;
  const std::size_t hits = SearchEntries(model.Root(), kBenchQuery).size();
  std::printf("query \"%s\": %zu hits\n", kBenchQuery, hits);
  AddRatio("search_50mb", SearchOurs, SearchMemchr);
  return RunBenchmarks(argc, argv);
}
