// Entry history: hashes, the limits the settings give, pruning, what a save records, and what the
// window's save and the merge do with it.
#include "core/crypto/usecret.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookmerge.h"
#include "core/settings/usettings.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t Day = 86400;
constexpr std::int64_t Now = 1800000000;

std::vector<std::string> Titles(const std::vector<TEntryVersion> &history) {
  std::vector<std::string> titles;
  for (const TEntryVersion &version : history)
    titles.push_back(version.Title);
  return titles;
}

TEST(EntryHistory, HashTellsTitleAndBodyApart) {
  EXPECT_EQ(VersionHash("ab", "c"), VersionHash("ab", "c"));
  EXPECT_NE(VersionHash("ab", "c"), VersionHash("a", "bc"));
  EXPECT_NE(VersionHash("", "x"), VersionHash("x", ""));
  EXPECT_EQ(VersionHash("", "").size(), 64u);
  // SHA-256 of eight zero bytes: the empty title's length, nothing else.
  EXPECT_EQ(VersionHash("", ""),
            "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc");
  TEntryTreeNode entry("t");
  entry.Content = "b";
  EXPECT_EQ(CurrentVersionHash(entry), VersionHash("t", "b"));
}

TEST(EntryHistory, LimitsComeFromTheSettingsWithinTheirRanges) {
  const struct {
    const char *Settings;
    THistoryLimits Expected;
  } cases[] = {
      {"", {20, 90, std::int64_t(64) << 20}},
      {"history.max.versions=5\nhistory.max.days=7\nhistory.notebook.max.megabytes=1\n",
       {5, 7, std::int64_t(1) << 20}},
      {"history.max.versions=0\nhistory.notebook.max.megabytes=0\n", {0, 90, 0}},
      {"history.max.versions=-1\nhistory.max.days=0\nhistory.notebook.max.megabytes=2x\n",
       {20, 90, std::int64_t(64) << 20}},
      {"history.max.versions=1001\nhistory.max.days=36501\n", {20, 90, std::int64_t(64) << 20}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Settings);
    const TTempHome home;
    std::filesystem::create_directories(home.Path() / ".config/Hushleaf");
    WriteWholeFile((home.Path() / ".config/Hushleaf/settings.properties").string(), c.Settings);
    ResetSettingsStore();
    const THistoryLimits limits = GetHistoryLimits();
    EXPECT_EQ(limits.MaxVersions, c.Expected.MaxVersions);
    EXPECT_EQ(limits.MaxDays, c.Expected.MaxDays);
    EXPECT_EQ(limits.MaxNotebookBytes, c.Expected.MaxNotebookBytes);
  }
  ResetSettingsStore();
}

// Two entries' histories (titles name their age in days, 3 bytes each) under each set of limits.
TEST(EntryHistory, PruningKeepsTheNewestWithinCountAgeAndTheNotebookCap) {
  const struct {
    const char *Name;
    THistoryLimits Limits;
    std::vector<std::string> KeptA, KeptB;
  } cases[] = {
      {"within every limit", {20, 90, 1 << 20}, {"a50", "a30", "a01"}, {"b49", "b02"}},
      {"count per entry", {2, 90, 1 << 20}, {"a30", "a01"}, {"b49", "b02"}},
      {"age", {20, 35, 1 << 20}, {"a30", "a01"}, {"b02"}},
      // Each version counts 3 bytes of title and 10 of body: the oldest of both entries go first.
      {"notebook cap", {20, 90, 3 * 13}, {"a30", "a01"}, {"b02"}},
      {"cap on an equal age: the earlier entry first",
       {20, 90, 4 * 13},
       {"a30", "a01"},
       {"b49", "b02"}},
      {"none kept", {0, 90, 1 << 20}, {}, {}},
      {"nothing fits", {20, 90, 0}, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TDataModel model;
    model.Clear();
    TEntryTreeNode *a = model.AddNode(nullptr, "a");
    TEntryTreeNode *b = model.AddNode(a, "b");
    const std::string body(10, 'x');
    a->History = {
        {Now - 50 * Day, "a50", body}, {Now - 30 * Day, "a30", body}, {Now - 1 * Day, "a01", body}};
    b->History = {{Now - 50 * Day + 1, "b49", body}, {Now - 2 * Day, "b02", body}};
    if (std::string(c.Name).find("equal age") != std::string::npos)
      b->History[0].SavedAt = a->History[0].SavedAt;
    const std::size_t before = a->History.size() + b->History.size();
    const int pruned = PruneHistory(*model.Root(), Now, c.Limits);
    EXPECT_EQ(Titles(a->History), c.KeptA);
    EXPECT_EQ(Titles(b->History), c.KeptB);
    EXPECT_EQ(static_cast<std::size_t>(pruned), before - a->History.size() - b->History.size());
  }
}

// The notebook before a change, and the same notebook after it (as a save finds them).
struct TBeforeAfter {
  TDataModel Before, After;
  TEntryTreeNode *Changed, *Same, *Added = nullptr;
  TBeforeAfter() {
    for (TDataModel *model : {&Before, &After})
      model->Clear();
    TEntryTreeNode *changed = Before.AddNode(nullptr, "changed");
    changed->Content = "old body";
    changed->SavedAt = Now - Day;
    Before.AddNode(changed, "same")->Content = "kept";
    Changed = After.AddNode(nullptr, "changed");
    Changed->Id = changed->Id;
    Changed->Content = "new body";
    Changed->SavedAt = Now - Day;
    Same = After.AddNode(Changed, "same");
    Same->Id = changed->GetChild(0)->Id;
    Same->Content = "kept";
  }
};

TEST(EntryHistory, ASaveRecordsTheReplacedTextWithItsTimeAndNothingElse) {
  TBeforeAfter notebook;
  notebook.Added = notebook.After.AddNode(nullptr, "added");
  EXPECT_EQ(RecordHistory(*notebook.Before.Root(), *notebook.After.Root(), Now, {}), 1);
  ASSERT_EQ(notebook.Changed->History.size(), 1u);
  const TEntryVersion &version = notebook.Changed->History[0];
  EXPECT_EQ(version.Title, "changed");
  EXPECT_EQ(version.Content, "old body");
  EXPECT_EQ(version.SavedAt, Now - Day);
  EXPECT_EQ(version.Hash, VersionHash("changed", "old body"));
  EXPECT_EQ(notebook.Changed->SavedAt, Now);
  EXPECT_TRUE(notebook.Same->History.empty());
  EXPECT_EQ(notebook.Same->SavedAt, 0); // unchanged: not known before, not known now
  EXPECT_TRUE(notebook.Added->History.empty());
  EXPECT_EQ(notebook.Added->SavedAt, Now);

  // The same save again (one that failed and is tried once more) records nothing twice.
  EXPECT_EQ(RecordHistory(*notebook.Before.Root(), *notebook.After.Root(), Now + 5, {}), 0);
  EXPECT_EQ(notebook.Changed->History.size(), 1u);
  // A rename is a change too, and the time of a text not known is the time it was replaced.
  notebook.Before.Root()->GetChild(0)->SavedAt = 0;
  notebook.Before.Root()->GetChild(0)->Content = "new body";
  notebook.Changed->Title = "renamed";
  EXPECT_EQ(RecordHistory(*notebook.Before.Root(), *notebook.After.Root(), Now + 10, {}), 1);
  EXPECT_EQ(Titles(notebook.Changed->History), (std::vector<std::string>{"changed", "changed"}));
  EXPECT_EQ(notebook.Changed->History[1].Content, "new body");
  EXPECT_EQ(notebook.Changed->History[1].SavedAt, Now + 10);
}

TEST(EntryHistory, EntriesWithoutCommonIdentifiersPairByTitleBelowPairedParents) {
  TBeforeAfter notebook;
  // Read again from a file without identifiers: every entry got a new one.
  notebook.Changed->Id = NewEntryId();
  notebook.Same->Id = NewEntryId();
  notebook.Same->Content = "changed too";
  TEntryTreeNode *twin = notebook.After.AddNode(nullptr, "changed");
  twin->Content = "a second entry of that title, new";
  EXPECT_EQ(RecordHistory(*notebook.Before.Root(), *notebook.After.Root(), Now, {}), 2);
  EXPECT_EQ(Titles(notebook.Changed->History), std::vector<std::string>{"changed"});
  EXPECT_EQ(notebook.Same->History.at(0).Content, "kept");
  EXPECT_TRUE(twin->History.empty());
}

TEST(EntryHistory, RecordingPrunesAndKeepsNoneWhenTheLimitSaysSo) {
  TBeforeAfter notebook;
  notebook.Changed->History = {{Now - 200 * Day, "ancient", "x"}};
  RecordHistory(*notebook.Before.Root(), *notebook.After.Root(), Now, {20, 90, 1 << 20});
  EXPECT_EQ(Titles(notebook.Changed->History), std::vector<std::string>{"changed"});
  TBeforeAfter off;
  EXPECT_EQ(RecordHistory(*off.Before.Root(), *off.After.Root(), Now, {0, 90, 1 << 20}), 0);
  EXPECT_TRUE(off.Changed->History.empty());
  EXPECT_EQ(off.Changed->SavedAt, Now);
}

TEST(EntryHistory, ClearingForgetsOneEntryOrTheWholeNotebook) {
  TDataModel model;
  model.Clear();
  TEntryTreeNode *a = model.AddNode(nullptr, "a");
  TEntryTreeNode *b = model.AddNode(a, "b");
  a->History = {{1, "a", "1"}};
  b->History = {{1, "b", "1"}, {2, "b", "2"}};
  EXPECT_EQ(HistoryBytes(*model.Root()), 6);
  ClearHistory(*b);
  EXPECT_TRUE(b->History.empty());
  EXPECT_EQ(a->History.size(), 1u);
  b->History = {{1, "b", "1"}};
  ClearAllHistory(*model.Root());
  EXPECT_EQ(HistoryBytes(*model.Root()), 0);
}

TEST(EntryHistory, CopyOfTheTextsKeepsWhatTheRecordCompares) {
  TBeforeAfter notebook;
  notebook.Changed->History = {{1, "h", "h"}};
  const auto copy = CopyEntryTexts(*notebook.After.Root());
  ASSERT_EQ(copy->ChildCount(), 1);
  const TEntryTreeNode &changed = *copy->GetChild(0);
  EXPECT_EQ(changed.Id, notebook.Changed->Id);
  EXPECT_EQ(changed.Content, "new body");
  EXPECT_EQ(changed.SavedAt, Now - Day);
  EXPECT_TRUE(changed.History.empty());
  EXPECT_EQ(changed.GetChild(0)->Content, "kept");
}

TEST(EntryHistory, MergedHistoryIsTheUnionByHashInOrderOfTime) {
  TEntryTreeNode ours("t"), theirs("t");
  ours.Content = "ours";
  ours.SavedAt = 40;
  theirs.Content = "theirs";
  theirs.SavedAt = 50;
  ours.History = {{10, "t", "v1"}, {30, "t", "v3"}};
  theirs.History = {{10, "t", "v1"}, {20, "t", "v2"}, {35, "t", "merged"}};
  const std::vector<TEntryVersion> merged = MergedHistory(ours, theirs, "t", "merged");
  std::vector<std::string> bodies;
  for (const TEntryVersion &version : merged)
    bodies.push_back(version.Content);
  // Each text once, the merged one left out, both sides' own texts in.
  EXPECT_EQ(bodies, (std::vector<std::string>{"v1", "v2", "v3", "ours", "theirs"}));
  // Nothing differs, nothing to keep.
  theirs.Content = "ours";
  ours.History.clear();
  theirs.History.clear();
  EXPECT_TRUE(MergedHistory(ours, theirs, "t", "ours").empty());
}

TEST(EntryHistory, SharedVersionIsTheNewestTextBothSidesKnow) {
  TEntryTreeNode ours("t"), theirs("t");
  ours.Content = "ours now";
  theirs.Content = "theirs now";
  std::string title, content;
  EXPECT_FALSE(SharedVersion(ours, theirs, title, content));
  ours.History = {{10, "t", "first"}, {20, "t", "second"}};
  theirs.History = {{10, "t", "first"}, {20, "t", "second"}, {30, "t", "theirs only"}};
  ASSERT_TRUE(SharedVersion(ours, theirs, title, content));
  EXPECT_EQ(content, "second");
  // Saved within one second: the later of the history is the newer.
  ours.History[0].SavedAt = theirs.History[0].SavedAt = 20;
  ASSERT_TRUE(SharedVersion(ours, theirs, title, content));
  EXPECT_EQ(content, "second");
  // Their old text is what we still have: ours did not change since.
  theirs.History.push_back({40, "t", "ours now"});
  ASSERT_TRUE(SharedVersion(ours, theirs, title, content));
  EXPECT_EQ(content, "ours now");
}

// Two copies of one notebook with history, edited apart on line 1 and on line 3, meet without a
// common file (a conflict copy, or `merge` without BASE): one entry with both edits.
TEST(EntryHistory, CopiesWithoutACommonFileMergeAgainstTheirSharedVersion) {
  TDataModel ours, theirs, none;
  none.Clear();
  for (TDataModel *model : {&ours, &theirs})
    model->Clear();
  TEntryTreeNode *a = ours.AddNode(nullptr, "A");
  TEntryTreeNode *b = theirs.AddNode(nullptr, "A");
  b->Id = a->Id;
  for (TEntryTreeNode *entry : {a, b})
    entry->History = {{Now - 2 * Day, "A", "one\ntwo\nthree\n"}};
  a->Content = "ONE\ntwo\nthree\n";
  b->Content = "one\ntwo\nTHREE\n";
  TMergeResult result = MergeEntryTrees(*none.Root(), *ours.Root(), *theirs.Root(), "{0} (x)");
  EXPECT_TRUE(result.Conflicts.empty());
  ASSERT_EQ(result.Entries.size(), 1u);
  EXPECT_EQ(result.Entries[0]->Content, "ONE\ntwo\nTHREE\n");
  // Both sides' texts stay in the history, beside the one they share.
  EXPECT_EQ(result.Entries[0]->History.size(), 3u);

  // Without a shared version they stay side by side, as before.
  b->History = {{Now - 2 * Day, "A", "something else"}};
  result = MergeEntryTrees(*none.Root(), *ours.Root(), *theirs.Root(), "{0} (x)");
  ASSERT_EQ(result.Conflicts.size(), 1u);
  EXPECT_EQ(result.Conflicts[0].Kind, TMergeConflict::BothAdded);
}

// The window's save records against the version it loaded; the history survives the file.
TEST(EntryHistory, TheDocumentsSaveRecordsAgainstTheVersionItLoaded) {
  const TTempHome home;
  ResetSettingsStore();
  TTempDir dir;
  const std::string file = dir.File("n.hushleaf");
  {
    TDataModel model;
    model.Root()->GetChild(0)->Content = "first";
    SaveNotebookFile(model, file, TSecret("pw"));
  }
  TNotebookDocument document;
  (void)document.Open(file, TSecret("pw"));
  TEntryTreeNode *entry = document.Model().Root()->GetChild(0);
  entry->Content = "second";
  document.SetModified();
  document.Save();
  entry->Content = "third";
  document.Save();
  entry = nullptr;
  TDataModel back;
  LoadNotebookFile(back, file, TSecret("pw"));
  const TEntryTreeNode &read = *back.Root()->GetChild(0);
  EXPECT_EQ(read.Content, "third");
  ASSERT_EQ(read.History.size(), 2u);
  EXPECT_EQ(read.History[0].Content, "first");
  EXPECT_EQ(read.History[1].Content, "second");
  EXPECT_GT(read.SavedAt, 0);
  EXPECT_GE(read.SavedAt, read.History[1].SavedAt);
  ResetSettingsStore();
}

} // namespace
