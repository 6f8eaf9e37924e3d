// Backups and recovery copies: where they go, how they are named and rotated, that they stay
// encrypted and private, and the document's use of them when it saves.
#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/uloaderror.h"
#include "core/crypto/usecret.h"
#include "core/io/uioseam.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string &path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::vector<std::string> TitlesOf(const std::string &fileName, const std::string &password) {
  TDataModel model;
  LoadNotebookFile(model, fileName, TSecret(password));
  std::vector<std::string> titles;
  for (int i = 0; i < model.Root()->ChildCount(); ++i)
    titles.push_back(model.Root()->GetChild(i)->Title);
  return titles;
}

TEST(CopyFolders, FollowTheXdgVariablesAndFallBackBelowHome) {
  TTempHome home;
  const std::string h = home.Path().string();
  EXPECT_EQ(DefaultBackupFolder(), h + "/.local/share/Hushleaf/backups");
  EXPECT_EQ(DefaultRecoveryFolder(), h + "/.local/state/Hushleaf/recovery");
  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("XDG_STATE_HOME", "/state/y", 1);
  EXPECT_EQ(DefaultBackupFolder(), "/data/x/Hushleaf/backups");
  EXPECT_EQ(DefaultRecoveryFolder(), "/state/y/Hushleaf/recovery");
  // A relative value is invalid by the XDG rules and ignored.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(DefaultBackupFolder(), h + "/.local/share/Hushleaf/backups");
}

TEST(CopyNames, SameFileNameInTwoFoldersGivesTwoKeysAndOneFileOneKey) {
  TTempDir dir;
  fs::create_directories(dir.Path() / "a");
  fs::create_directories(dir.Path() / "b");
  const std::string a = dir.File("a/notes.hushleaf"), b = dir.File("b/notes.hushleaf");
  EXPECT_NE(NotebookCopyKey(a), NotebookCopyKey(b));
  EXPECT_EQ(NotebookCopyKey(a).rfind("notes.", 0), 0u) << NotebookCopyKey(a);
  // The same file reached through "..", or through a link, is the same notebook.
  WriteWholeFile(a, "x");
  EXPECT_EQ(NotebookCopyKey(dir.File("b/../a/notes.hushleaf")), NotebookCopyKey(a));
  fs::create_symlink(a, dir.Path() / "link.hushleaf");
  EXPECT_EQ(NotebookCopyKey(dir.File("link.hushleaf")), NotebookCopyKey(a));
  // A very long name is cut to leave room for the rest of the copy's name.
  const std::string longName = dir.File(std::string(250, 'n') + ".hushleaf");
  EXPECT_LE(NotebookCopyKey(longName).size() + 1 + 22 + 9, 255u);
}

class Backups : public testing::Test {
protected:
  TTempDir Dir;
  std::string Folder = Dir.File("data/Hushleaf/backups");
  std::string Notebook = Dir.File("notes.hushleaf");
  static constexpr int64_t Second = 1000000;
  int64_t T0 = int64_t{1700000000} * Second;
};

TEST_F(Backups, KeepTheNewestAndRemoveTheOldest) {
  for (int i = 0; i < 5; ++i)
    WriteBackup(Folder, Notebook, "version " + std::to_string(i), 3, T0 + i * Second);
  EXPECT_EQ(ListBackups(Folder, Notebook).size(), 5u); // pruning waits for a save that succeeded
  PruneBackups(Folder, Notebook, 3);
  const auto kept = ListBackups(Folder, Notebook);
  ASSERT_EQ(kept.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kept[i].TakenMicroseconds, T0 + (4 - i) * Second);
    EXPECT_EQ(ReadWholeFile(kept[i].Path), "version " + std::to_string(4 - i));
    EXPECT_EQ(ModeOf(kept[i].Path), 0600u);
  }
  EXPECT_EQ(ModeOf(Folder), 0700u);
  EXPECT_EQ(ModeOf(Dir.File("data/Hushleaf")), 0700u);
  // Nothing else is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 3);
}

TEST_F(Backups, TwoInOneMicrosecondBothStayInOrder) {
  WriteBackup(Folder, Notebook, "first", 10, T0);
  WriteBackup(Folder, Notebook, "second", 10, T0);
  const auto kept = ListBackups(Folder, Notebook);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(ReadWholeFile(kept[0].Path), "second");
  EXPECT_EQ(ReadWholeFile(kept[1].Path), "first");
}

TEST_F(Backups, NotebooksDoNotSeeEachOthersBackups) {
  const std::string other = Dir.File("sub/notes.hushleaf");
  const std::string prefixed = Dir.File(NotebookCopyKey(Notebook) + ".hushleaf");
  WriteBackup(Folder, Notebook, "mine", 10, T0);
  WriteBackup(Folder, other, "other folder", 10, T0);
  WriteBackup(Folder, prefixed, "name starting like my key", 10, T0);
  // Rotating one notebook's backups leaves the others alone.
  WriteBackup(Folder, Notebook, "mine again", 1, T0 + Second);
  PruneBackups(Folder, Notebook, 1);
  const auto mine = ListBackups(Folder, Notebook);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(ReadWholeFile(mine[0].Path), "mine again");
  EXPECT_EQ(ListBackups(Folder, other).size(), 1u);
  EXPECT_EQ(ListBackups(Folder, prefixed).size(), 1u);
}

TEST_F(Backups, NoneWhenOffAndAFailureSaysWhy) {
  WriteBackup(Folder, Notebook, "x", 0, T0);
  EXPECT_FALSE(fs::exists(Folder));
  EXPECT_TRUE(ListBackups(Folder, Notebook).empty());
  // A file where the folder should be.
  WriteWholeFile(Dir.File("blocked"), "");
  try {
    WriteBackup(Dir.File("blocked/backups"), Notebook, "x", 10, T0);
    ADD_FAILURE() << "no error";
  } catch (const EBackupError &e) {
    EXPECT_NE(std::string(e.what()).find("blocked"), std::string::npos) << e.what();
  }
}

// The same bytes twice in a row are one version: only the first is kept. A version that comes
// back later (a restored backup saved again) is kept again.
TEST_F(Backups, TheNewestVersionIsKeptOnce) {
  const char *versions[] = {"v1", "v2", "v2", "v2", "v1"};
  int64_t now = T0;
  for (const char *version : versions)
    WriteBackup(Folder, Notebook, version, 10, now += Second);
  std::vector<std::string> kept;
  for (const TBackupInfo &backup : ListBackups(Folder, Notebook))
    kept.push_back(ReadWholeFile(backup.Path));
  EXPECT_EQ(kept, (std::vector<std::string>{"v1", "v2", "v1"}));
}

// The backups of one notebook take at most the given bytes together; the newest stays even when
// it alone is larger.
TEST_F(Backups, TheirTotalSizeIsCappedKeepingTheNewest) {
  struct TCase {
    std::uint64_t MaxBytes;
    std::size_t Kept;
  } cases[] = {{100000, 5}, {3000, 3}, {2999, 2}, {10, 1}, {0, 1}};
  for (const TCase &c : cases) {
    fs::remove_all(Folder);
    for (int i = 0; i < 5; ++i)
      WriteBackup(Folder, Notebook, std::string(1000, char('a' + i)), 10, T0 + i * Second);
    PruneBackups(Folder, Notebook, 10, c.MaxBytes);
    const auto kept = ListBackups(Folder, Notebook);
    ASSERT_EQ(kept.size(), c.Kept) << c.MaxBytes;
    EXPECT_EQ(ReadWholeFile(kept[0].Path), std::string(1000, 'e')) << c.MaxBytes;
  }
}

class DocumentSaves : public testing::Test {
protected:
  DocumentSaves() {
    Document.SetPassword(TSecret("pw"));
    Document.Model().RenameNode(Document.Model().Root()->GetChild(0), "First");
  }
  TTempDir Dir;
  std::string Folder = Dir.File("backups");
  std::string File = Dir.File("notes.hushleaf");
  TNotebookDocument Document;
};

TEST_F(DocumentSaves, KeepTheReplacedFileAsABackupThatStillOpens) {
  Document.SetBackups(Folder, 2);
  Document.SaveAs(File); // a new file: nothing to keep
  EXPECT_TRUE(ListBackups(Folder, File).empty());
  const std::string firstBytes = ReadWholeFile(File);
  Document.Model().AddNode(nullptr, "Second");
  Document.SetModified();
  Document.Save();
  auto backups = ListBackups(Folder, File);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadWholeFile(backups[0].Path), firstBytes); // the encrypted bytes, as they were
  EXPECT_EQ(TitlesOf(backups[0].Path, "pw"), (std::vector<std::string>{"First"}));
  Document.Save();
  Document.Save();
  EXPECT_EQ(ListBackups(Folder, File).size(), 2u);
}

// A private file with one name becomes the backup itself (the save renames a new file over it);
// any other is copied, so that no backup is readable by others or shares its bytes with a name
// someone could write through.
TEST_F(DocumentSaves, KeepThePrivateReplacedFileItselfAndCopyAnyOther) {
  struct TCase {
    const char *Name;
    mode_t Mode;
    bool SecondName;
    bool Linked;
  };
  const TCase cases[] = {
      {"private", 0600, false, true},
      {"readable by others", 0644, false, false},
      {"with a second name", 0600, true, false},
  };
  Document.SetBackups(Folder, 10);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Document.SaveAs(File);
    fs::remove_all(Folder);
    ASSERT_EQ(::chmod(File.c_str(), c.Mode), 0);
    const std::string other = Dir.File("other-name.hushleaf");
    if (c.SecondName)
      fs::create_hard_link(File, other);
    struct stat old {};
    ASSERT_EQ(::stat(File.c_str(), &old), 0);
    const std::string oldBytes = ReadWholeFile(File);
    Document.Model().Root()->GetChild(0)->Content = c.Name;
    Document.SetModified();
    Document.Save();

    const auto backups = ListBackups(Folder, File);
    ASSERT_EQ(backups.size(), 1u);
    struct stat kept {};
    ASSERT_EQ(::stat(backups[0].Path.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino == old.st_ino, c.Linked);
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadWholeFile(backups[0].Path), oldBytes);
    EXPECT_NE(ReadWholeFile(File), oldBytes);
    EXPECT_EQ(ModeOf(File), c.Mode); // the notebook keeps its own mode
    if (c.SecondName) {
      // Writing in place through the other name reaches no backup.
      std::ofstream(other, std::ios::binary | std::ios::trunc) << "changed";
      EXPECT_EQ(ReadWholeFile(backups[0].Path), oldBytes);
      fs::remove(other);
    }
  }
}

TEST_F(DocumentSaves, AFailedBackupStopsTheSaveAndLeavesTheFile) {
  Document.SaveAs(File);
  const std::string before = ReadWholeFile(File);
  WriteWholeFile(Dir.File("blocked"), "");
  Document.SetBackups(Dir.File("blocked/backups"), 10);
  Document.Model().AddNode(nullptr, "Unsaved");
  Document.SetModified();
  EXPECT_THROW(Document.Save(), EBackupError);
  EXPECT_EQ(ReadWholeFile(File), before);
  EXPECT_TRUE(Document.Modified());
}

// Saves that fail (here the disk is full as the new file is written) keep at most one backup of
// the unchanged file and remove none: the versions before stay. The next save that succeeds makes
// no second backup of that version, and only then the oldest go. Both ways of keeping a backup: the
// private file itself (linked) and a copy.
TEST_F(DocumentSaves, FailedSavesPushNoVersionOut) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
    SCOPED_TRACE(mode);
    fs::remove_all(Folder);
    fs::remove(File);
    Document.SetBackups(Folder, 3);
    Document.SaveAs(File);
    ASSERT_EQ(::chmod(File.c_str(), mode), 0);
    std::vector<std::string> versions{ReadWholeFile(File)};
    for (int i = 0; i < 3; ++i) {
      Document.Model().AddNode(nullptr, "v" + std::to_string(i));
      Document.SetModified();
      Document.Save();
      versions.push_back(ReadWholeFile(File));
    }
    // Backups now: versions 0..2; the file: version 3.
    SetIoSeam([&](TIoStep step, const std::string &path) {
      return step == TIoStep::Write && path == File ? ENOSPC : 0;
    });
    Document.Model().AddNode(nullptr, "unsaved");
    Document.SetModified();
    for (int i = 0; i < 12; ++i)
      EXPECT_THROW(Document.Save(), std::system_error);
    SetIoSeam({});
    EXPECT_EQ(ReadWholeFile(File), versions[3]);
    auto contents = [&] {
      std::vector<std::string> kept;
      for (const TBackupInfo &backup : ListBackups(Folder, File))
        kept.push_back(ReadWholeFile(backup.Path));
      return kept;
    };
    const std::vector<std::string> afterFailures = contents();
    // A linked backup of a failed save is dropped again; a copy stays, once.
    if (mode == 0600)
      EXPECT_EQ(afterFailures, (std::vector<std::string>{versions[2], versions[1], versions[0]}));
    else
      EXPECT_EQ(afterFailures,
                (std::vector<std::string>{versions[3], versions[2], versions[1], versions[0]}));
    Document.Save();
    EXPECT_EQ(contents(), (std::vector<std::string>{versions[3], versions[2], versions[1]}));
  }
}

// A save killed after it linked the file as the newest backup, before the rename: the backup is a
// second name of the live file. The next save gives it a file of its own before anything else, so
// writing the notebook in place can no longer change it, and keeps that version only once.
TEST_F(DocumentSaves, ABackupLeftLinkedToTheFileIsSeparatedAtTheNextSave) {
  Document.SetBackups(Folder, 10);
  Document.SaveAs(File);
  Document.Model().AddNode(nullptr, "second");
  Document.SetModified();
  Document.Save();
  const std::string live = ReadWholeFile(File);
  const std::string left = LinkBackup(Folder, File, File, MicrosecondsNow()); // then killed
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(fs::hard_link_count(File), 2u);

  Document.Model().AddNode(nullptr, "third");
  Document.SetModified();
  SetIoSeam([&](TIoStep step, const std::string &path) {
    return step == TIoStep::Rename && path == File ? EIO : 0;
  });
  EXPECT_THROW(Document.Save(), std::system_error); // even a save that fails repairs it
  SetIoSeam({});
  EXPECT_EQ(fs::hard_link_count(File), 1u);
  EXPECT_EQ(ReadWholeFile(left), live);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << "written in place";
  EXPECT_EQ(ReadWholeFile(left), live);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << live; // and back

  Document.Save();
  std::set<std::string> distinct;
  const auto backups = ListBackups(Folder, File);
  for (const TBackupInfo &backup : backups) {
    distinct.insert(ReadWholeFile(backup.Path));
    EXPECT_NE(fs::hard_link_count(backup.Path), 2u) << backup.Path;
  }
  EXPECT_EQ(distinct.size(), backups.size()); // no version twice
}

TEST_F(DocumentSaves, CheckFileTellsWhatHappenedToTheFile) {
  EXPECT_EQ(Document.CheckFile(), TDiskState::NotKnown); // untitled
  Document.SaveAs(File);
  EXPECT_EQ(Document.CheckFile(), TDiskState::Unchanged);
  EXPECT_EQ(Document.BaseText(), ReadWholeFile(File));

  // Touched, or copied back with the same bytes: unchanged.
  const std::string same = ReadWholeFile(File);
  fs::remove(File);
  WriteWholeFile(File, same);
  EXPECT_EQ(Document.CheckFile(), TDiskState::Unchanged);

  // Rewritten by another program, even to the same size.
  {
    TNotebookDocument other;
    other.Open(File, TSecret("pw")).reset();
    other.Model().RenameNode(other.Model().Root()->GetChild(0), "Frist");
    other.Save();
  }
  EXPECT_EQ(Document.CheckFile(), TDiskState::Changed);

  fs::rename(File, Dir.File("moved.hushleaf"));
  EXPECT_EQ(Document.CheckFile(), TDiskState::Missing);
  // Our save puts it back, and it is ours again.
  Document.Save();
  EXPECT_EQ(Document.CheckFile(), TDiskState::Unchanged);
  EXPECT_EQ(TitlesOf(File, "pw"), (std::vector<std::string>{"First"}));
}

// Title=body of each top-level entry.
std::vector<std::string> EntriesOf(const TEntryTreeNode &root) {
  std::vector<std::string> result;
  for (int i = 0; i < root.ChildCount(); ++i)
    result.push_back(root.GetChild(i)->Title + "=" + root.GetChild(i)->Content);
  return result;
}

// Another program opens the file, changes it and saves it.
void ChangeElsewhere(const std::string &fileName, const std::string &password,
                     void (*change)(TDataModel &), const std::string &newPassword = "") {
  TDataModel model;
  LoadNotebookFile(model, fileName, TSecret(password));
  change(model);
  SaveNotebookFile(model, fileName, TSecret(newPassword.empty() ? password : newPassword));
}

TEST_F(DocumentSaves, MergingTheFileKeepsBothSidesAndMakesTheFileTheNewBase) {
  Document.SaveAs(File);
  Document.Model().Root()->GetChild(0)->Content = "ours";
  Document.SetModified();
  ChangeElsewhere(File, "pw", [](TDataModel &m) { m.AddNode(nullptr, "Theirs"); });
  ASSERT_EQ(Document.CheckFile(), TDiskState::Changed);
  const std::string fileBytes = ReadWholeFile(File);

  auto merge = Document.MergeFileChanges("{0} (theirs)");
  EXPECT_NE(merge.Replaced, nullptr);
  EXPECT_EQ(merge.Conflicts, 0);
  EXPECT_EQ(EntriesOf(*Document.Model().Root()),
            (std::vector<std::string>{"First=ours", "Theirs="}));
  EXPECT_TRUE(Document.Modified());
  // Nothing was written; the file as merged is the base now, so it counts as unchanged.
  EXPECT_EQ(ReadWholeFile(File), fileBytes);
  EXPECT_EQ(Document.BaseText(), fileBytes);
  EXPECT_EQ(Document.CheckFile(), TDiskState::Unchanged);

  // A second change elsewhere merges against that base: their first change is not seen again.
  ChangeElsewhere(File, "pw", [](TDataModel &m) { m.Root()->GetChild(0)->Content = "theirs"; });
  merge = Document.MergeFileChanges("{0} (theirs)");
  EXPECT_EQ(merge.Conflicts, 1);
  EXPECT_EQ(EntriesOf(*Document.Model().Root()),
            (std::vector<std::string>{"First=ours", "First (theirs)=theirs", "Theirs="}));
}

// The base of a merge is the file as last loaded or written here, however that happened: read by
// Load and taken over by Adopt, or written from a locked notebook's encrypted text.
TEST_F(DocumentSaves, OpeningAndALockedSaveEachMakeTheFileTheBase) {
  Document.Model().AddNode(nullptr, "Second");
  Document.SaveAs(File);
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "saved while locked" : "opened");
    if (locked) {
      Document.Model().Root()->GetChild(0)->Content = "ours";
      Document.SetModified();
      (void)Document.Lock();
      Document.Save();
      (void)Document.Unlock(TSecret("pw"));
    } else {
      TNotebookDocument fresh;
      (void)fresh.Open(File, TSecret("pw"));
      EXPECT_EQ(fresh.BaseText(), ReadWholeFile(File));
      (void)Document.Open(File, TSecret("pw"));
    }
    EXPECT_EQ(Document.BaseText(), ReadWholeFile(File));
    // Deleted elsewhere: gone after the merge only when the base knew it (with no base, our copy
    // would count as added here and stay).
    ChangeElsewhere(File, "pw", [](TDataModel &m) {
      m.DeleteNode(m.Root()->GetChild(m.Root()->ChildCount() - 1));
      m.AddNode(nullptr, "Theirs");
    });
    const auto merge = Document.MergeFileChanges("{0} (theirs)");
    EXPECT_EQ(merge.Conflicts, 0);
    EXPECT_EQ(EntriesOf(*Document.Model().Root()).back(), "Theirs=");
    EXPECT_EQ(Document.Model().Root()->ChildCount(), 2);
    Document.Save();
  }
}

TEST_F(DocumentSaves, MergingAFileThatDoesNotOpenChangesNothing) {
  Document.SaveAs(File);
  Document.Model().AddNode(nullptr, "Mine");
  Document.SetModified();
  // Saved elsewhere under another password: refused with ours, opens with theirs.
  ChangeElsewhere(
      File, "pw", [](TDataModel &m) { m.AddNode(nullptr, "Theirs"); }, "other");
  const std::vector<std::string> before = EntriesOf(*Document.Model().Root());
  try {
    (void)Document.MergeFileChanges("{0} (theirs)");
    ADD_FAILURE() << "merged with the wrong password";
  } catch (const ELoadError &e) {
    EXPECT_EQ(e.Kind(), TLoadErrorKind::WrongPassword);
  }
  EXPECT_EQ(EntriesOf(*Document.Model().Root()), before);
  EXPECT_EQ(Document.CheckFile(), TDiskState::Changed);
  const auto merge = Document.MergeFileChanges("{0} (theirs)", TSecret("other"));
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 3);
  // The file's new password is the notebook's from now on: a save under the old one would undo the
  // change made elsewhere.
  EXPECT_TRUE(merge.PasswordTaken);
  EXPECT_EQ(Document.Password().View(), "other");
  Document.Save();
  EXPECT_EQ(TitlesOf(File, "other"), (std::vector<std::string>{"First", "Theirs", "Mine"}));
  EXPECT_THROW((void)TitlesOf(File, "pw"), ELoadError);
  // Given the password it has already, nothing is taken.
  ChangeElsewhere(
      File, "other", [](TDataModel &m) { m.AddNode(nullptr, "Again"); }, "other");
  EXPECT_FALSE(Document.MergeFileChanges("{0} (theirs)", TSecret("other")).PasswordTaken);
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 4);

  fs::remove(File);
  EXPECT_THROW((void)Document.MergeFileChanges("{0} (theirs)"), ELoadError);
  EXPECT_EQ(Document.Model().Root()->ChildCount(), 4);
}

TEST(RecoveryCopies, AreEncryptedPrivateAndFoundOnlyWhenNewerThanTheFile) {
  TTempDir dir;
  const std::string folder = dir.File("state/recovery");
  const std::string file = dir.File("notes.hushleaf");
  const std::string instance = NewRecoveryInstance();
  WriteWholeFile(file, "the notebook");
  EXPECT_TRUE(FindNewerRecoveryCopies(folder, file).empty());

  TDataModel model;
  model.RenameNode(model.Root()->GetChild(0), "PlainMarker");
  WriteRecoveryCopy(folder, file, instance, NotebookToXml(*model.Root()), TSecret("pw"));
  const std::string copy = RecoveryCopyPath(folder, file, instance);
  EXPECT_EQ(ModeOf(copy), 0600u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  const std::string bytes = ReadWholeFile(copy);
  EXPECT_EQ(bytes.find("PlainMarker"), std::string::npos);
  EXPECT_EQ(TitlesOf(copy, "pw"), (std::vector<std::string>{"PlainMarker"}));

  // Newer than the file: offered; the file written later: not.
  fs::last_write_time(file, fs::last_write_time(copy) - std::chrono::seconds(5));
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file), std::vector<std::string>{copy});
  fs::last_write_time(file, fs::last_write_time(copy) + std::chrono::seconds(5));
  EXPECT_TRUE(FindNewerRecoveryCopies(folder, file).empty());
  // The file gone: still offered, nothing else holds those changes.
  fs::remove(file);
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file), std::vector<std::string>{copy});

  RemoveRecoveryCopy(folder, file, instance);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_THROW(WriteRecoveryCopy(folder, file, instance, "<x/>", TSecret()), std::logic_error);
  // Only a window's own name is ever written, never the single name of earlier versions.
  EXPECT_THROW(WriteRecoveryCopy(folder, file, "", "<x/>", TSecret("pw")), std::logic_error);
  EXPECT_FALSE(fs::exists(copy));
}

// Each window's copy has a name of its own; all of a notebook's copies are found, newest first,
// with the single name of earlier versions, and nothing of another notebook whose name starts
// alike.
TEST(RecoveryCopies, EveryWindowsCopyAndTheOldSingleCopyAreFound) {
  TTempDir dir;
  const std::string folder = dir.File("recovery");
  const std::string file = dir.File("notes.hushleaf");
  const std::string a = NewRecoveryInstance(), b = NewRecoveryInstance();
  ASSERT_NE(a, b);
  ASSERT_EQ(a.size(), 16u);
  const std::string copyA = RecoveryCopyPath(folder, file, a);
  const std::string copyB = RecoveryCopyPath(folder, file, b);
  const std::string old = RecoveryCopyPath(folder, file, "");
  WriteRecoveryCopy(folder, file, a, "<notebook/>", TSecret("pw"));
  WriteRecoveryCopy(folder, file, b, "<notebook/>", TSecret("pw"));
  WriteWholeFile(old, ReadWholeFile(copyA));
  // Another notebook, named like a key with an instance, and a file that only looks like a copy.
  const std::string other = dir.File(fs::path(RecoveryCopyPath(folder, file, a)).stem().string());
  WriteRecoveryCopy(folder, other, a, "<notebook/>", TSecret("pw"));
  WriteWholeFile(fs::path(old).replace_extension().string() + ".xyz.hushleaf", "x");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(old, now - std::chrono::seconds(3));
  fs::last_write_time(copyA, now - std::chrono::seconds(1));
  fs::last_write_time(copyB, now - std::chrono::seconds(2));
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file), (std::vector<std::string>{copyA, copyB, old}));

  // A save in window a removes a's copy alone.
  RemoveRecoveryCopy(folder, file, a);
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file), (std::vector<std::string>{copyB, old}));
  RemoveRecoveryCopyAt(old);
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file), (std::vector<std::string>{copyB}));
}

TEST(RecoveryWriter, WritesTheLatestSnapshotAndRemovesForGood) {
  TTempDir dir;
  const std::string file = dir.File("notes.hushleaf");
  TRecoveryWriter writer(dir.File("recovery"), NewRecoveryInstance());
  for (const char *title : {"one", "two", "three"}) {
    TDataModel model;
    model.RenameNode(model.Root()->GetChild(0), title);
    writer.Submit(file, NotebookToXml(*model.Root()), TSecret("pw"));
  }
  writer.Wait();
  const std::string copy = RecoveryCopyPath(writer.Folder(), file, writer.Instance());
  EXPECT_EQ(TitlesOf(copy, "pw"), (std::vector<std::string>{"three"}));
  EXPECT_EQ(writer.TakeError(), "");

  // The copy of a window still running is not offered to another; once it ends, it is.
  EXPECT_TRUE(FindNewerRecoveryCopies(writer.Folder(), file).empty());
  {
    TRecoveryWriter other(writer.Folder(), NewRecoveryInstance());
    other.Submit(file, "<notebook/>", TSecret("pw"));
    other.Wait();
    EXPECT_TRUE(FindNewerRecoveryCopies(writer.Folder(), file).empty());
  }
  const auto left = FindNewerRecoveryCopies(writer.Folder(), file);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0], copy);
  // A window that crashed leaves its lease (here: made again); it goes with the copy, while the
  // lease of a window still running stays.
  const std::string otherInstance = fs::path(left[0]).stem().extension().string().substr(1);
  WriteWholeFile(writer.Folder() + "/" + otherInstance + ".live", "");
  RemoveRecoveryCopyAt(left[0]);
  EXPECT_FALSE(fs::exists(writer.Folder() + "/" + otherInstance + ".live"));
  EXPECT_TRUE(fs::exists(writer.Folder() + "/" + writer.Instance() + ".live"));

  // A snapshot submitted right before Remove never lands.
  writer.Submit(file, "<notebook><entry/></notebook>", TSecret("pw"));
  writer.Remove(file);
  writer.Wait();
  EXPECT_FALSE(fs::exists(copy));

  // A folder that cannot be made: the failure is kept for the window to show.
  WriteWholeFile(dir.File("blocked"), "");
  TRecoveryWriter blocked(dir.File("blocked/recovery"), NewRecoveryInstance());
  blocked.Submit(file, "<notebook/>", TSecret("pw"));
  blocked.Wait();
  EXPECT_NE(blocked.TakeError().find("blocked"), std::string::npos);
  EXPECT_EQ(blocked.TakeError(), "");
}

} // namespace
