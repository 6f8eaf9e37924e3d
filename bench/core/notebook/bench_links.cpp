// Links between entries in the large notebook: a rename that rewrites every link to the renamed
// entry, and the backlinks of an entry once the bodies have been read, each beside one memchr
// pass over the same text (the least any look at every body costs).
#include "core/notebook/notebookgen.h"
#include "core/notebook/ulinks.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TDataModel *Model;
std::vector<TEntryTreeNode *> Entries; // in tree order

// The floor: every title and body read once for a byte that is not there.
TBenchOp Memchr() {
  return {[] {
            std::size_t found = 0;
            for (const TEntryTreeNode *e : Entries) {
              found += std::memchr(e->Title.data(), 1, e->Title.size()) != nullptr;
              found += std::memchr(e->Content.data(), 1, e->Content.size()) != nullptr;
            }
            benchmark::DoNotOptimize(found);
          },
          {}};
}

// The most linked entry renamed and back, its links rewritten both times.
TBenchOp RenameKeepingLinks() {
  TEntryTreeNode *target = Entries.front();
  auto rename = [target](const std::string &title) {
    ChangeKeepingLinks(*Model, *target, &title, [&] {
      Model->RenameNode(target, title);
      return true;
    });
  };
  const std::string original = target->Title;
  return {[rename] { rename("Renamed while measured"); }, [rename, original] { rename(original); }};
}

TBenchOp Backlinks() {
  auto index =
      std::make_shared<TLinkIndex>([]() -> const TEntryTreeNode & { return *Model->Root(); });
  index->Backlinks(*Entries.front()); // every body read once, as after the first look
  return {[index] {
            std::vector<TEntryTreeNode *> sources = index->Backlinks(*Entries[Entries.size() / 2]);
            benchmark::DoNotOptimize(sources.data());
          },
          {}};
}

} // namespace

int main(int argc, char **argv) {
  TDataModel model;
  GenerateLargeNotebook(model);
  Model = &model;
  std::vector<TEntryTreeNode *> stack{model.Root()};
  while (!stack.empty()) {
    TEntryTreeNode *e = stack.back();
    stack.pop_back();
    if (e != model.Root())
      Entries.push_back(e);
    for (int i = e->ChildCount() - 1; i >= 0; --i)
      stack.push_back(e->GetChild(i));
  }
  // Every entry links to the first entry and to another one, written as the window writes them.
  const TEntryTitleIndex titles(*model.Root());
  for (std::size_t i = 0; i < Entries.size(); ++i)
    Entries[i]->Content += "\nSee [[" + titles.TargetFor(*Entries.front()) + "]] and [[" +
                           titles.TargetFor(*Entries[(i * 7919) % Entries.size()]) + "|this]].\n";
  std::printf("%zu entries\n", Entries.size());
  AddRatio("rename_keeping_links_50mb", RenameKeepingLinks, Memchr, {.Rounds = 7});
  AddRatio("backlinks_50mb", Backlinks, Memchr);
  return RunBenchmarks(argc, argv);
}
