// Conflict copies of sync programs: which names are a notebook's copies, finding them beside it,
// keeping them with the backups, and merging one without a common version.
#include "core/notebook/uconflictcopies.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "support/entrytreetext.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ConflictCopies, NamesOfTheThreeSyncProgramsMatchAndNearMissesDoNot) {
  // Most near misses change one detail of a matching name, so each failure points to one rule. The
  // whole name has to match, with the notebook's stem in front and its extension at the end. The
  // Syncthing suffix is seven base32 characters: "ABCDE27" passes, while "ABCDE18" fails because
  // that alphabet has no 1 or 8. A Dropbox owner may contain an apostrophe, as in "Ann's Laptop",
  // but may not be empty or contain parentheses.
  struct TCase {
    const char *Notebook, *Name;
    bool Copy;
  } cases[] = {
      // Syncthing.
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE27.hushleaf", true},
      {"my notes.hushleaf", "my notes.sync-conflict-20240101-000000-Z234567.hushleaf", true},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-abcde27.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE2.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE278.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE18.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-2024123-235959-ABCDE27.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-23595x-ABCDE27.hushleaf", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE27.hushleaf.tmp", false},
      {"notes.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE27", false},
      {"notes.hushleaf", "notes.hushleaf.sync-conflict-20241231-235959-ABCDE27", false},
      {"notes.hushleaf", "notes.Sync-Conflict-20241231-235959-ABCDE27.hushleaf", false},
      {"notes.hushleaf", ".syncthing.notes.hushleaf.tmp", false},
      // Nextcloud.
      {"notes.hushleaf", "notes (conflicted copy 2024-12-31 235959).hushleaf", true},
      {"notes.hushleaf", "notes (conflicted copy 2024-12-31).hushleaf", false},
      {"notes.hushleaf", "notes (conflicted copy 2024-12-31 23:59:59).hushleaf", false},
      {"notes.hushleaf", "notes(conflicted copy 2024-12-31 235959).hushleaf", false},
      {"notes.hushleaf", "notes (Conflicted copy 2024-12-31 235959).hushleaf", false},
      // Dropbox.
      {"notes.hushleaf", "notes (Ann's conflicted copy 2024-12-31).hushleaf", true},
      {"notes.hushleaf", "notes (Ann's Laptop's conflicted copy 2024-12-31).hushleaf", true},
      {"notes.hushleaf", "notes ('s conflicted copy 2024-12-31).hushleaf", false},
      {"notes.hushleaf", "notes (Ann conflicted copy 2024-12-31).hushleaf", false},
      {"notes.hushleaf", "notes (Ann's conflicted copy 2024-12-31 235959).hushleaf", false},
      {"notes.hushleaf", "notes (A(n)n's conflicted copy 2024-12-31).hushleaf", false},
      {"notes.hushleaf", "notes (Ann's conflicted copy 2024-12-31) (1).hushleaf", false},
      // Another notebook's copies in the same folder, and names that merely start alike.
      {"notes.hushleaf", "notes2.sync-conflict-20241231-235959-ABCDE27.hushleaf", false},
      {"notes.hushleaf", "old notes (conflicted copy 2024-12-31 235959).hushleaf", false},
      {"notes.hushleaf", "notes.old (Ann's conflicted copy 2024-12-31).hushleaf", false},
      {"notes2.hushleaf", "notes.sync-conflict-20241231-235959-ABCDE27.hushleaf", false},
      {"notes.hushleaf", "notes.hushleaf", false},
      {"notes.hushleaf", "notes.20241231-235959-000000.hushleaf", false},
      // A notebook whose name looks like a pattern itself.
      {"a (b) [c].hushleaf", "a (b) [c] (conflicted copy 2024-12-31 235959).hushleaf", true},
      {"a (b) [c].hushleaf", "a (b) [x] (conflicted copy 2024-12-31 235959).hushleaf", false},
      // Only notebooks have copies.
      {"notes.txt", "notes.sync-conflict-20241231-235959-ABCDE27.txt", false},
      {".hushleaf", ".sync-conflict-20241231-235959-ABCDE27.hushleaf", false},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(IsConflictCopyName(c.Notebook, c.Name), c.Copy) << c.Notebook << " / " << c.Name;
}

TEST(ConflictCopies, FoundBesideTheNotebookAsFilesOnly) {
  TTempDir dir;
  const std::string notebook = dir.File("notes.hushleaf");
  const std::string syncthing = dir.File("notes.sync-conflict-20240101-120000-ABCDEFG.hushleaf");
  const std::string dropbox = dir.File("notes (Ann's conflicted copy 2024-01-01).hushleaf");
  // The notebook itself and another notebook's copy are written too, so the search has to leave
  // out both.
  for (const std::string &name : {notebook, syncthing, dropbox,
                                  dir.File("other.sync-conflict-20240101-120000-ABCDEFG.hushleaf")})
    WriteWholeFile(name, "x");
  // A link or a folder with a copy's name is no copy.
  fs::create_symlink(notebook, dir.File("notes (conflicted copy 2024-01-01 120000).hushleaf"));
  // One second later than the real copy, so that the folder and the file can exist side by side.
  fs::create_directory(dir.File("notes.sync-conflict-20240101-120001-ABCDEFG.hushleaf"));
  // The expected order is that of the names, not of the directory listing: after "notes", a space
  // sorts before a dot.
  EXPECT_EQ(FindConflictCopies(notebook), (std::vector<std::string>{dropbox, syncthing}));
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(FindConflictCopies(dir.File("missing/notes.hushleaf")).empty());
}

TEST(ConflictCopies, MovedIntoTheBackupsAsAPrivateFileThatPruningKeeps) {
  TTempDir dir;
  const std::string notebook = dir.File("notes.hushleaf");
  const std::string copy = dir.File("notes.sync-conflict-20240101-120000-ABCDEFG.hushleaf");
  const std::string backups = dir.File("backups");
  WriteWholeFile(copy, "their bytes");
  ::chmod(copy.c_str(), 0644);
  // The last argument is in microseconds since the epoch: 1,700,000,000 seconds are 2023-11-14
  // 22:13:20 UTC with no microseconds left over, which gives the stamp 20231114-221320-000000
  // expected below. The test does not create the backups folder; the move has to.
  const std::string kept =
      MoveConflictCopyToBackups(backups, notebook, copy, 1'700'000'000'000'000);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(kept, backups + "/" + NotebookCopyKey(notebook) +
                      ".conflict.20231114-221320-000000.hushleaf");
  EXPECT_EQ(ReadWholeFile(kept), "their bytes");
  struct stat info {};
  // An assertion that stops the test, as the mode means nothing if stat failed.
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  // The mask removes the file type bits. The source was set to 0644 above, so 0600 shows that its
  // mode was not simply carried over.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // A second copy in the same microsecond gets a name of its own.
  WriteWholeFile(copy, "more bytes");
  // Notebook, copy name and time are the same as before, so a name built from these alone would
  // hit the first kept file.
  const std::string second =
      MoveConflictCopyToBackups(backups, notebook, copy, 1'700'000'000'000'000);
  EXPECT_NE(second, kept);
  EXPECT_EQ(ReadWholeFile(second), "more bytes");
  // Backups come and go; the kept copies are none of them.
  WriteBackup(backups, notebook, "old", 1, 1);
  WriteBackup(backups, notebook, "new", 1, 2);
  // Pruning down to one backup removes one of the two just written. The two conflict copies
  // neither use up that allowance nor appear in the list below.
  PruneBackups(backups, notebook, 1);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(second));
  EXPECT_EQ(ListBackups(backups, notebook).size(), 1u);
}

TEST(ConflictCopies, ACopyThatCannotBeMovedStaysWhereItWas) {
  TTempDir dir;
  const std::string copy = dir.File("notes.sync-conflict-20240101-120000-ABCDEFG.hushleaf");
  WriteWholeFile(copy, "their bytes");
  // A regular file where the backups' parent folder should be makes the move fail whatever the
  // user's permissions are.
  WriteWholeFile(dir.File("file"), "");
  EXPECT_THROW(
      MoveConflictCopyToBackups(dir.File("file/backups"), dir.File("notes.hushleaf"), copy, 1),
      EFileError);
  // The bytes are compared, not just the file's existence, since a failed move must not leave the
  // copy truncated either.
  EXPECT_EQ(ReadWholeFile(copy), "their bytes");
}

TEST(ConflictCopies, MergeWithoutACommonVersionKeepsEveryTextOfBothSides) {
  // The cases are written as title=body, with children in braces and siblings split by semicolons.
  // In the second case only the children of A differ, so Y joins them and A itself is not doubled.
  // When bodies differ, the marked entry comes directly after ours: A=new and A=1 give both,
  // followed by B.
  struct TCase {
    const char *Ours, *Theirs, *Merged;
  } cases[] = {
      // What both have stays once; what one side added comes in.
      {"A=1; B=2", "A=1; B=2; C=3", "A=1; B=2; C=3"},
      {"A=1{X=x}; B=2", "A=1{X=x; Y=y}; B=2", "A=1{X=x; Y=y}; B=2"},
      // Bodies that differ: ours in place, theirs marked after it, neither side's text dropped,
      // whichever side changed it (no common version says which).
      {"A=new; B=2", "A=1; B=2", "A=new; A (changed elsewhere)=1; B=2"},
      {"A=1; B=2", "A=1; B=theirs", "A=1; B=2; B (changed elsewhere)=theirs"},
      // An entry one side no longer has is kept.
      {"A=1", "A=1; B=2", "A=1; B=2"},
      {"A=1; B=2", "A=1", "A=1; B=2"},
  };
  for (const TCase &c : cases) {
    // Our tree goes first, which decides whose body keeps the plain title. The {0} in the pattern
    // stands for the entry's title, so A becomes "A (changed elsewhere)".
    TMergeResult result = MergeConflictCopy(*TreeFromText(c.Ours), *TreeFromText(c.Theirs),
                                            "{0} (changed elsewhere)");
    TDataModel merged;
    // Clearing first leaves the root with nothing but the merged entries, so the text compared
    // below is the merge alone.
    merged.Clear();
    // Each entry is moved into the model's tree, so result.Entries must not be used after this
    // loop.
    for (auto &entry : result.Entries)
      merged.Root()->AddChild(std::move(entry));
    EXPECT_EQ(TreeToText(*merged.Root()), c.Merged) << c.Ours << " + " << c.Theirs;
  }
}

TEST(ConflictCopies, SameEntryTreesComparesTitlesBodiesOrderAndNesting) {
  // Each unequal pair differs in one respect. "A{X}" and "A; X" have the same titles in the same
  // sequence, so only a comparison of nesting tells them apart; "A" and "A; B" agree until one
  // list runs out, so the lengths have to count too.
  struct TCase {
    const char *A, *B;
    bool Same;
  } cases[] = {
      {"A=1{X=x}; B", "A=1{X=x}; B", true},
      {"", "", true},
      {"A=1", "A=2", false},
      {"A=1", "Z=1", false},
      {"A; B", "B; A", false},
      {"A{X}", "A; X", false},
      {"A{X=x}", "A{X=y}", false},
      {"A", "A; B", false},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(SameEntryTrees(*TreeFromText(c.A), *TreeFromText(c.B)), c.Same)
        << c.A << " / " << c.B;
}

} // namespace
