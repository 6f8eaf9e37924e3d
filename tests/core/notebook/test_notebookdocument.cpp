// TNotebookDocument: what New, Open, Save and Save As make of the document's state, the identity
// of its file, and the close check's decision.
#include "core/crypto/uloaderror.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder and a fresh document. Dir is declared before Document,
// so the folder is destroyed after the document that may still name files in it.
class NotebookDocument : public testing::Test {
protected:
  TTempDir Dir;
  TNotebookDocument Document;

  // The identity of the file as it is on disk now.
  static TFileIdentity IdentityOnDisk(const std::string &fileName) {
    struct stat info {};
    // A failed stat is recorded but does not stop the helper, so the identity is then built from
    // the zeroed struct.
    EXPECT_EQ(::stat(fileName.c_str(), &info), 0) << fileName;
    // The identity takes in both the stat data and the bytes, so the expected value is worked out
    // from the disk and not from what the document remembers.
    return FileIdentityOf(info, ReadWholeFile(fileName));
  }
  // A notebook file whose one entry has the given title.
  std::string WriteNotebook(const std::string &name, const std::string &password,
                            const std::string &title) {
    TDataModel model;
    // A new model already holds one entry, so renaming it is enough and no node is added. Saving
    // goes through a separate model, which leaves Document untouched.
    model.RenameNode(model.Root()->GetChild(0), title);
    SaveNotebookFile(model, Dir.File(name), TSecret(password));
    return Dir.File(name);
  }
  // Needs at least one top-level entry. A locked document has none, so neither this nor State may
  // be called between Lock and Unlock.
  std::string FirstTitle() const { return Document.Model().Root()->GetChild(0)->Title; }
  // Everything a failed command must leave as it was.
  struct TState {
    // Compared by address: it shows whether the model was swapped for another, while FirstTitle
    // shows a change made inside the same model.
    const TDataModel *Model;
    std::string FirstTitle, FileName, Password;
    bool Modified;
    std::optional<TFileIdentity> Identity;
    // The defaulted comparison covers every member, so a field added here is checked without
    // further code, provided State fills it in.
    bool operator==(const TState &) const = default;
  };
  TState State() const {
    // The values follow the member order of TState. The password is copied into a string because a
    // view would not keep the old value once the document's password changes.
    return {&Document.Model(),   FirstTitle(),
            Document.FileName(), std::string(Document.Password().View()),
            Document.Modified(), Document.FileIdentity()};
  }
};

TEST_F(NotebookDocument, StartsAsANewUntitledNotebook) {
  EXPECT_EQ(FirstTitle(), Translate("tree.defaultnode"));
  EXPECT_EQ(Document.FileName(), "");
  EXPECT_FALSE(Document.Modified());
  EXPECT_TRUE(Document.Password().Empty());
  EXPECT_FALSE(Document.FileIdentity().has_value());
  EXPECT_EQ(Document.CloseDecision(), TCloseDecision::Close);
}

TEST_F(NotebookDocument, CloseDecisionFollowsModifiedNameAndPassword) {
  // Only a modified notebook with both a name and a password can be saved without asking. The two
  // unmodified rows close whether or not name and password are set.
  const struct {
    bool Modified, Named, WithPassword;
    TCloseDecision Decision;
  } cases[] = {
      {false, false, false, TCloseDecision::Close},
      {false, true, true, TCloseDecision::Close},
      {true, false, false, TCloseDecision::AskToSave},
      {true, false, true, TCloseDecision::AskToSave},
      {true, true, false, TCloseDecision::AskToSave},
      {true, true, true, TCloseDecision::SaveAutomatically},
  };
  for (const auto &c : cases) {
    // A new document for each row, since flags set for one row would otherwise carry over into the
    // next. The name is only set; no file is written.
    TNotebookDocument document;
    if (c.Named)
      document.SetFileName(Dir.File("n.hushleaf"));
    if (c.WithPassword)
      document.SetPassword(TSecret("pw"));
    if (c.Modified)
      document.SetModified();
    EXPECT_EQ(document.CloseDecision(), c.Decision) << c.Modified << c.Named << c.WithPassword;
  }
}

TEST_F(NotebookDocument, SaveAsNamesTheNotebookAndRemembersTheWrittenFile) {
  const std::string file = Dir.File("a.hushleaf");
  // Set before the save, so that the false expected afterwards shows that SaveAs cleared it.
  Document.SetModified();
  Document.SetPassword(TSecret("pw"));
  Document.SaveAs(file);
  EXPECT_EQ(Document.FileName(), file);
  EXPECT_FALSE(Document.Modified());
  ASSERT_TRUE(Document.FileIdentity().has_value());
  // A copy, because the save further down replaces the document's identity and the two are then
  // compared.
  const TFileIdentity first = *Document.FileIdentity();
  EXPECT_EQ(first, IdentityOnDisk(file));
  EXPECT_EQ(Document.CloseDecision(), TCloseDecision::Close);

  // Changed and saved again: the identity follows the new file.
  Document.Model().AddNode(nullptr, "later");
  Document.SetModified();
  EXPECT_EQ(Document.CloseDecision(), TCloseDecision::SaveAutomatically);
  Document.Save();
  EXPECT_FALSE(Document.Modified());
  EXPECT_NE(*Document.FileIdentity(), first);
  EXPECT_EQ(*Document.FileIdentity(), IdentityOnDisk(file));

  TDataModel check;
  LoadNotebookFile(check, file, TSecret("pw"));
  // The default entry and "later".
  EXPECT_EQ(check.Root()->ChildCount(), 2);
}

TEST_F(NotebookDocument, FailedOrRefusedSavesChangeNothing) {
  const std::string file = Dir.File("kept.hushleaf");
  // Without a file name or a password there is nothing to save with.
  Document.SetModified();
  EXPECT_THROW(Document.Save(), std::logic_error);
  // This call brings a file name, so what is missing now is the password. It is refused before
  // anything is created at the path.
  EXPECT_THROW(Document.SaveAs(file), std::logic_error);
  EXPECT_FALSE(fs::exists(file));

  Document.SetPassword(TSecret("pw"));
  Document.SaveAs(file);
  const std::string bytes = ReadWholeFile(file);
  Document.SetModified();
  // Taken with name, password, identity and the modified flag all set, so a failed save that
  // dropped one of them would show in the comparison.
  const TState before = State();
  EXPECT_THROW(Document.SaveAs(Dir.File("no folder/x.hushleaf")), std::system_error);
  EXPECT_TRUE(State() == before);

  // Save to the document's own file fails when a folder has taken the file's place.
  const std::string taken = Dir.File("taken.hushleaf");
  // The document now belongs to the second file. The last check of this test shows that the
  // failing save did not fall back to the first one.
  Document.SaveAs(taken);
  Document.SetModified();
  const TState named = State();
  fs::remove(taken);
  fs::create_directory(taken);
  EXPECT_THROW(Document.Save(), std::system_error);
  EXPECT_TRUE(State() == named);
  EXPECT_EQ(ReadWholeFile(file), bytes);
}

TEST_F(NotebookDocument, OpenTakesTheFileAndHandsBackTheOldModel) {
  const std::string file = WriteNotebook("diary.hushleaf", "right", "Diary");
  Document.SetModified();
  const TDataModel *old = &Document.Model();
  std::unique_ptr<TDataModel> replaced = Document.Open(file, TSecret("right"));
  // The caller owns the replaced model and keeps it alive here, so the old address stays valid for
  // both comparisons.
  EXPECT_EQ(replaced.get(), old);
  EXPECT_NE(&Document.Model(), old);
  EXPECT_EQ(FirstTitle(), "Diary");
  EXPECT_EQ(Document.FileName(), file);
  EXPECT_FALSE(Document.Modified());
  EXPECT_TRUE(Document.Password().Equals("right"));
  ASSERT_TRUE(Document.FileIdentity().has_value());
  EXPECT_EQ(*Document.FileIdentity(), IdentityOnDisk(file));
}

TEST_F(NotebookDocument, FailedOpenLeavesTheDocumentAsItWas) {
  const std::string file = WriteNotebook("diary.hushleaf", "right", "Diary");
  // A named, modified notebook with a password and an identity.
  Document.SetPassword(TSecret("mine"));
  Document.SaveAs(Dir.File("mine.hushleaf"));
  // Renamed after the save, so the title "Mine" exists only in memory and would be lost if a
  // failed open replaced or reloaded the model.
  Document.Model().RenameNode(Document.Model().Root()->GetChild(0), "Mine");
  Document.SetModified();
  const TState before = State();
  const struct {
    std::string FileName, Password;
    TLoadErrorKind Kind;
  } cases[] = {
      {file, "wrong", TLoadErrorKind::WrongPassword},
      {Dir.File("missing.hushleaf"), "right", TLoadErrorKind::FileError},
  };
  for (const auto &c : cases) {
    try {
      (void)Document.Open(c.FileName, TSecret(c.Password));
      ADD_FAILURE() << c.FileName << ": opened";
    } catch (const ELoadError &e) {
      EXPECT_EQ(e.Kind(), c.Kind);
    }
    // Both rows are compared with the same snapshot, and this runs after the catch, so the state
    // is checked even when the wrong error kind was reported.
    EXPECT_TRUE(State() == before) << c.FileName;
  }
}

TEST_F(NotebookDocument, NewForgetsEverythingAndHandsBackTheOldModel) {
  Document.SetPassword(TSecret("pw"));
  Document.SaveAs(Dir.File("n.hushleaf"));
  // With this the old model has two entries, so the count of one after New can only come from a
  // new model.
  Document.Model().AddNode(nullptr, "extra");
  Document.SetModified();
  const TDataModel *old = &Document.Model();
  std::unique_ptr<TDataModel> replaced = Document.New();
  EXPECT_EQ(replaced.get(), old);
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 1);
  EXPECT_EQ(FirstTitle(), Translate("tree.defaultnode"));
  EXPECT_EQ(Document.FileName(), "");
  EXPECT_FALSE(Document.Modified());
  EXPECT_TRUE(Document.Password().Empty());
  EXPECT_FALSE(Document.FileIdentity().has_value());
}

TEST_F(NotebookDocument, NamingAnotherFileForgetsTheIdentity) {
  Document.SetPassword(TSecret("pw"));
  Document.SaveAs(Dir.File("n.hushleaf"));
  // Setting the name the document already has keeps the identity; only a different name drops it.
  Document.SetFileName(Dir.File("n.hushleaf"));
  EXPECT_TRUE(Document.FileIdentity().has_value());
  Document.SetFileName(Dir.File("other.hushleaf"));
  EXPECT_EQ(Document.FileName(), Dir.File("other.hushleaf"));
  EXPECT_FALSE(Document.FileIdentity().has_value());
  EXPECT_FALSE(Document.Modified()); // naming is no edit
}

// ---- Locking ----

// The titles and bodies of the whole tree, in order, to compare a notebook before and after.
std::vector<std::string> Texts(const TEntryTreeNode &node) {
  // Depth first, two strings for each node, without the root's own. Nesting is not recorded: a
  // child B below A gives the same list as A and B side by side.
  std::vector<std::string> texts;
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TEntryTreeNode &child = *node.GetChild(i);
    texts.push_back(child.Title);
    texts.push_back(child.Content);
    for (std::string &t : Texts(child))
      texts.push_back(std::move(t));
  }
  return texts;
}

TEST_F(NotebookDocument, LockKeepsTheNotebookOnlyEncryptedAndTheRightPasswordBringsItBack) {
  TDataModel &model = Document.Model();
  TEntryTreeNode *child = model.AddNode(model.Root()->GetChild(0), "Child");
  model.SetNodeContent(child, "secret body");
  Document.SetPassword(TSecret("right pw"));
  Document.SetModified();
  Document.SetFileName(Dir.File("a.hushleaf"));
  // The strings are copied out now because the model they come from is destroyed before the
  // comparison.
  const std::vector<std::string> before = Texts(*model.Root());

  std::unique_ptr<TDataModel> old = Document.Lock();
  ASSERT_EQ(old.get(), &model) << "the old model is handed back for the views to let go";
  // From here model and child dangle, so the checks below go through Document.Model() again.
  old.reset();
  EXPECT_TRUE(Document.Locked());
  // An empty model stands in while the notebook is locked.
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 0);
  EXPECT_TRUE(Document.Password().Empty());
  EXPECT_TRUE(Document.Modified());
  EXPECT_EQ(Document.FileName(), Dir.File("a.hushleaf"));

  // A wrong password says so and changes nothing.
  try {
    (void)Document.Unlock(TSecret("wrong pw"));
    ADD_FAILURE() << "a wrong password unlocked";
  } catch (const ELoadError &e) {
    EXPECT_EQ(e.Kind(), TLoadErrorKind::WrongPassword);
  }
  EXPECT_TRUE(Document.Locked());
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 0);

  std::unique_ptr<TDataModel> placeholder = Document.Unlock(TSecret("right pw"));
  EXPECT_FALSE(Document.Locked());
  // Unlocking builds new nodes from the encrypted text, so the trees can be compared by their
  // texts but not by address.
  EXPECT_EQ(Texts(*Document.Model().Root()), before);
  EXPECT_EQ(Document.Password().View(), "right pw");
  EXPECT_TRUE(Document.Modified());
  // The password is right, but there is no lock left to open: a misuse, reported as logic_error
  // and not as a load error.
  EXPECT_THROW((void)Document.Unlock(TSecret("right pw")), std::logic_error);
}

TEST_F(NotebookDocument, OnlyANotebookWithAPasswordCanBeLockedAndOnlyOnce) {
  EXPECT_THROW((void)Document.Lock(), std::logic_error);
  EXPECT_FALSE(Document.Locked());
  Document.SetPassword(TSecret("pw"));
  (void)Document.Lock();
  EXPECT_THROW((void)Document.Lock(), std::logic_error);
}

TEST_F(NotebookDocument, ALockedNotebookIsSavedAsItsEncryptedTextWithoutItsPassword) {
  const std::string file = WriteNotebook("a.hushleaf", "pw", "On disk");
  (void)Document.Open(file, TSecret("pw"));
  // Changed in memory only, while the file still says "On disk". Reading the new title back later
  // shows that Save wrote the text encrypted at locking.
  Document.Model().RenameNode(Document.Model().Root()->GetChild(0), "Changed before locking");
  Document.SetModified();
  (void)Document.Lock();
  // The password is empty while locked, yet the decision is not AskToSave: the encrypted text can
  // be written without it.
  EXPECT_EQ(Document.CloseDecision(), TCloseDecision::SaveAutomatically)
      << "the close check saves the encrypted state";

  Document.Save();
  EXPECT_FALSE(Document.Modified());
  EXPECT_TRUE(Document.Locked());
  // An empty optional never equals a value, so this also checks that an identity is present.
  EXPECT_EQ(Document.FileIdentity(), IdentityOnDisk(file));
  TDataModel read;
  LoadNotebookFile(read, file, TSecret("pw"));
  EXPECT_EQ(read.Root()->GetChild(0)->Title, "Changed before locking");

  // Untitled and locked, the close check asks; Save As writes the same encrypted text.
  TNotebookDocument untitled;
  untitled.SetPassword(TSecret("pw2"));
  untitled.SetModified();
  (void)untitled.Lock();
  EXPECT_EQ(untitled.CloseDecision(), TCloseDecision::AskToSave);
  untitled.SaveAs(Dir.File("b.hushleaf"));
  TDataModel second;
  // The file opens with the password that was set when Lock ran, although SaveAs was given none.
  LoadNotebookFile(second, Dir.File("b.hushleaf"), TSecret("pw2"));
  EXPECT_EQ(second.Root()->GetChild(0)->Title, Translate("tree.defaultnode"));
}

TEST_F(NotebookDocument, NewAndOpenEndTheLock) {
  Document.SetPassword(TSecret("pw"));
  (void)Document.Lock();
  (void)Document.New();
  EXPECT_FALSE(Document.Locked());
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 1);
  // New has dropped the password, and without one Lock would throw, so it is set again.
  Document.SetPassword(TSecret("pw"));
  (void)Document.Lock();
  (void)Document.Open(WriteNotebook("c.hushleaf", "pw", "Opened"), TSecret("pw"));
  EXPECT_FALSE(Document.Locked());
  EXPECT_EQ(FirstTitle(), "Opened");
}

} // namespace
