// hushleaf-cli resolve: the conflict copies beside a notebook merged in and kept with the backups;
// copies under another password, and copies that cannot be read, which stay where they are.
#include "clitestsupport.h"

#include "core/notebook/unotebookcopies.h"
#include "support/entrytreetext.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Runs the built program's resolve command on a notebook with conflict copies beside it, named in
// the styles of three sync tools. A copy that can be read must be merged into the notebook, vanish
// from its folder and turn up in the backup folder, where KeptTrees looks for it. A copy that
// cannot be read must stay, with a message and a failing status. Each test writes its files with
// SaveTree, calls Resolve and then compares trees, bytes and the files that are left.
class CliResolve : public testing::Test {
protected:
  // The password can be chosen, so that a copy can be locked differently from the notebook.
  void SaveTree(const std::string &text, const std::string &fileName,
                const std::string &password = "secret") {
    TDataModel model;
    model.Clear();
    const auto tree = TreeFromText(text);
    while (tree->ChildCount() > 0)
      model.Root()->AddChild(tree->RemoveChild(tree->GetChild(0)));
    SaveModel(model, fileName, password);
  }
  std::string Tree() { return TreeToText(*LoadModel(Notebook, "secret")->Root()); }
  // The files kept with the notebook's backups, by content.
  std::vector<std::string> KeptTrees(const std::string &password) {
    // The folder is shared by kind of file, so only names with this notebook's key and
    // ".conflict." count. Each match is opened with the given password, which therefore has to be
    // the copies' own. Call it after a run that kept something: iterating over a folder that does
    // not exist throws.
    std::vector<std::string> trees;
    const std::string key = NotebookCopyKey(Notebook);
    for (const auto &entry : fs::directory_iterator(DefaultBackupFolder()))
      if (entry.path().filename().string().starts_with(key + ".conflict."))
        trees.push_back(TreeToText(*LoadModel(entry.path().string(), password)->Root()));
    // A directory is listed in no particular order; sorting lets the tests compare with a fixed
    // list.
    std::sort(trees.begin(), trees.end());
    return trees;
  }
  TCliRun Resolve(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"resolve", Notebook, "--password-file", Password};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(args);
  }

  TTempHome Home;
  TTempDir Dir;
  const std::string Notebook = Dir.File("notes.hushleaf");
  // These names also decide the order of merging. After "notes" a space sorts before a dot, and
  // "A" before "c", so the Dropbox copy comes first and the Syncthing copy last.
  const std::string Syncthing = Dir.File("notes.sync-conflict-20240102-030405-ABCDEFG.hushleaf");
  const std::string Nextcloud = Dir.File("notes (conflicted copy 2024-01-02 030405).hushleaf");
  const std::string Dropbox = Dir.File("notes (Ann's conflicted copy 2024-01-02).hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

TEST_F(CliResolve, EveryCopyIsMergedListedAndKeptWithTheBackups) {
  SaveTree("A=1; B=2", Notebook);
  SaveTree("A=1; B=2; C=from syncthing", Syncthing);
  SaveTree("A=1; B=2; D=from nextcloud", Nextcloud);
  SaveTree("A=changed; B=2", Dropbox);
  // Another notebook's copy in the same folder is not this one's.
  const std::string other = Dir.File("other.sync-conflict-20240102-030405-ABCDEFG.hushleaf");
  SaveTree("X=1", other);

  // D is merged before C, yet C ends up ahead of it: D goes after B, and then C goes right after B
  // as well. For A there is no common version to tell which side changed, so both texts are kept.
  const TCliRun run = Resolve();
  EXPECT_EQ(run.Status, 0) << run.Err;
  // In the order of their names (Dropbox, Nextcloud, Syncthing); what a copy adds goes right
  // after the last entry both have.
  EXPECT_EQ(Tree(), "A=1; A (changed elsewhere)=changed; B=2; C=from syncthing; D=from nextcloud");
  for (const std::string &copy : {Syncthing, Nextcloud, Dropbox}) {
    EXPECT_THAT(run.Out, HasSubstr("merged " + copy + "\n"));
    EXPECT_FALSE(fs::exists(copy)) << copy;
  }
  EXPECT_THAT(run.Out, HasSubstr("\"A\" differs; the copy's is \"A (changed elsewhere)\""));
  EXPECT_TRUE(fs::exists(other));
  // The kept files hold the copies as they were before the merge, without the entries of the
  // others. "A=changed" sorts last because "1" comes before "c".
  EXPECT_EQ(KeptTrees("secret"),
            (std::vector<std::string>{"A=1; B=2; C=from syncthing", "A=1; B=2; D=from nextcloud",
                                      "A=changed; B=2"}));
  // Nothing left to do: a second run changes nothing.
  const TCliRun again = Resolve();
  EXPECT_EQ(again.Status, 0);
  EXPECT_THAT(again.Out, HasSubstr("no conflict copies"));
}

TEST_F(CliResolve, ACopyWithNothingNewLeavesTheNotebookFileAsItWas) {
  SaveTree("A=1; B=2", Notebook);
  SaveTree("A=1; B=2", Syncthing);
  // Compared as bytes, so saving the same entries again would fail the test as well.
  const std::string before = ReadWholeFile(Notebook);
  const TCliRun run = Resolve();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Out, HasSubstr("merged " + Syncthing + " (nothing new in it)\n"));
  EXPECT_EQ(ReadWholeFile(Notebook), before);
  EXPECT_FALSE(fs::exists(Syncthing));
  EXPECT_EQ(KeptTrees("secret"), (std::vector<std::string>{"A=1; B=2"}));
}

TEST_F(CliResolve, ACopyUnderAnotherPasswordIsMergedWithItsOwnPassword) {
  SaveTree("A=1", Notebook);
  SaveTree("A=1; B=under another password", Syncthing, "other");
  const TCliRun run =
      Resolve({"--copy-password-file", PasswordFile(Dir.Path(), "copypw", "other")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Tree(), "A=1; B=under another password");
  // That the kept file opens with "other" shows that it still has its own password, not the
  // notebook's.
  EXPECT_EQ(KeptTrees("other"), (std::vector<std::string>{"A=1; B=under another password"}));
}

TEST_F(CliResolve, ACopyThatCannotBeReadStaysAndLeavesTheNotebookAsItWas) {
  struct TCase {
    const char *Name;
    std::vector<std::string> Extra; // how the copy's password is (not) given
    std::string CopyBytes;          // empty: a copy under another password
    int Status;
  } cases[] = {
      {"other password, none given, no terminal", {}, "", 2},
      {"other password, the wrong one given",
       {"--copy-password-file", PasswordFile(Dir.Path(), "wrong", "wrong")},
       "",
       1},
      {"damaged", {}, "-----BEGIN HUSHLEAF NOTEBOOK-----\nnot base64\n", 1},
  };
  for (const TCase &c : cases) {
    // Both files are written anew in each round, so no case depends on what the one before left.
    SaveTree("A=1", Notebook);
    const std::string before = ReadWholeFile(Notebook);
    if (c.CopyBytes.empty())
      SaveTree("A=1; B=2", Syncthing, "other");
    else
      WriteWholeFile(Syncthing, c.CopyBytes);
    const std::string copyBefore = ReadWholeFile(Syncthing);
    const TCliRun run = Resolve(c.Extra);
    // A password that is missing and cannot be asked for is a usage error, 2; a wrong password and
    // a damaged copy both give 1.
    EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
    EXPECT_THAT(run.Err, HasSubstr(Syncthing + " stays where it is")) << c.Name;
    EXPECT_EQ(ReadWholeFile(Notebook), before) << c.Name;
    EXPECT_EQ(ReadWholeFile(Syncthing), copyBefore) << c.Name;
  }
}

TEST_F(CliResolve, AnUnreadableCopyDoesNotStopTheOthers) {
  SaveTree("A=1", Notebook);
  WriteWholeFile(Syncthing, "damaged");
  SaveTree("A=1; N=from nextcloud", Nextcloud);
  const TCliRun run = Resolve();
  // The status tells of the copy that failed, even though the other one was merged and moved away.
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(Tree(), "A=1; N=from nextcloud");
  EXPECT_TRUE(fs::exists(Syncthing));
  EXPECT_FALSE(fs::exists(Nextcloud));
}

} // namespace
