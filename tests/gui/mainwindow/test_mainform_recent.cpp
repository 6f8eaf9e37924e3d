// The recent-files submenu: its items, escaping, hints, the clear item and missing files.
#include "core/notebook/unotebookfile.h"
#include "mainformfixture.h"

#include <QTest>

#include <filesystem>

namespace {

// Checks the main window's recent-files submenu against real notebook files, with scripted answers
// in place of dialogs. A test that needs listed files writes them with MakeFile and registers them
// with AddRecentFile before Start, then compares the whole menu through Items or triggers one
// entry found by ItemFor. Answers go into Seam before the action that asks for them. The last test
// leaves the submenu aside and checks the folder and name that the file dialogs are given.
class MainFormRecent : public TMainFormTest {
protected:
  // Looked up on each call, because a test may drop the window and start another; Form must exist,
  // so call it only after Start.
  QMenu *Menu() const { return Form->findChild<QMenu *>("MenuFileRecent"); }
  // The name becomes both the file name and the first entry's title, so a test can tell from the
  // current entry which file was opened. Opening it needs the password "pw" queued.
  std::string MakeFile(const std::string &name) {
    const std::string path = (Home.Path() / name).string();
    TDataModel model;
    model.RenameNode(model.Root()->GetChild(0), name);
    SaveNotebookFile(model, path, TSecret("pw"));
    return path;
  }
  // Caption, hint and enabled state of every item; "-" for a separator.
  struct TItem {
    std::string Caption, Hint;
    bool Enabled;
    // Lets whole menus be compared as vectors, covering order, captions, hints and enabled states
    // at once.
    bool operator==(const TItem &) const = default;
  };
  std::vector<TItem> Items() const {
    std::vector<TItem> items;
    for (QAction *a : Menu()->actions())
      items.push_back(a->isSeparator() ? TItem{"-", "", true}
                                       : TItem{a->text().toStdString(),
                                               a->statusTip().toStdString(), a->isEnabled()});
    return items;
  }
  // Matches on the hint, since the caption has its ampersands doubled and lacks the folder.
  // Returns null when no item carries the path.
  QAction *ItemFor(const std::string &path) const {
    for (QAction *a : Menu()->actions())
      if (a->statusTip().toStdString() == path)
        return a;
    return nullptr;
  }
  const TItem EmptyItem{Translate("menu.file.recent.empty"), "", false};
  const TItem ClearItem{Translate("menu.file.recent.clear"), "", true};
};

TEST_F(MainFormRecent, EmptyListShowsOnlyTheDisabledItem) {
  Start();
  EXPECT_EQ(Items(), std::vector<TItem>{EmptyItem});
}

TEST_F(MainFormRecent, ItemsShowFileNamesWithLiteralAmpersandsAndTheFullPathAsHint) {
  const std::string older = MakeFile("plain.hushleaf");
  const std::string newer = MakeFile("R&D notes.hushleaf");
  AddRecentFile(older);
  AddRecentFile(newer);
  Start();
  // The file added last comes first. Qt takes a single "&" in a caption as a shortcut marker, so
  // "R&D" must be "R&&D" there, while the hint keeps the plain path.
  EXPECT_EQ(Items(), (std::vector<TItem>{{"R&&D notes.hushleaf", newer, true},
                                         {"plain.hushleaf", older, true},
                                         {"-", "", true},
                                         ClearItem}));
  EXPECT_EQ(ItemFor(newer)->toolTip().toStdString(), newer);

  Menu()->actions().back()->trigger(); // Clear
  EXPECT_EQ(Items(), std::vector<TItem>{EmptyItem});
  ResetSettingsStore();
  EXPECT_TRUE(GetRecentFiles().empty()); // emptied in the file as well
}

TEST_F(MainFormRecent, ClickingAListedFileOpensItAfterTheSaveQuestion) {
  const std::string file = MakeFile("listed.hushleaf");
  AddRecentFile(file);
  Start();
  // One typed key makes the untitled notebook modified, which is what brings up the save question.
  QTest::keyClick(Editor(), Qt::Key_Q);
  // No password is queued here: Cancel must end the open before it gets that far.
  Seam.QueueMessage(TMsgAnswer::Cancel);
  ItemFor(file)->trigger();
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_TRUE(Form->Modified());

  Seam.QueueMessage(TMsgAnswer::No);
  Seam.QueuePassword("pw");
  ItemFor(file)->trigger();
  EXPECT_EQ(Form->FileName().toStdString(), file);
  EXPECT_EQ(Form->CurrentEntry()->Title, "listed.hushleaf");
  // Zero left over shows that both the question and the password prompt really appeared.
  EXPECT_EQ(Seam.PendingAnswers(), 0);
}

TEST_F(MainFormRecent, MissingFileIsReportedAndDroppedFromMenuAndList) {
  const std::string kept = MakeFile("kept.hushleaf");
  const std::string gone = MakeFile("gone & lost.hushleaf");
  AddRecentFile(kept);
  AddRecentFile(gone);
  Start();
  // Removed only after Start, so the menu still lists the file when it is clicked.
  std::filesystem::remove(gone);
  Seam.QueueMessage(TMsgAnswer::OK);
  ItemFor(gone)->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Error);
  EXPECT_EQ(Asked()[0].Title.toStdString(), Translate("dialog.error.title"));
  // The message has the bare file name with a single "&", unlike the menu caption.
  EXPECT_EQ(Asked()[0].Text.toStdString(),
            TranslateFmt("menu.file.recent.notfound", {"gone & lost.hushleaf"}));
  EXPECT_EQ(Items(),
            (std::vector<TItem>{{"kept.hushleaf", kept, true}, {"-", "", true}, ClearItem}));
  ResetSettingsStore();
  EXPECT_EQ(GetRecentFiles(), std::vector<std::string>{kept});
}

} // namespace

namespace {

// A notebook named on the command line relative to the current folder is listed by its full path,
// and stays listed when the program starts from another folder.
TEST_F(MainFormRecent, ARelativeCommandLinePathIsListedInFull) {
  const std::string file = MakeFile("rel.hushleaf");
  std::filesystem::create_directories(Home.Path() / "elsewhere");
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Home.Path());
  Seam.QueuePassword("pw");
  Start({QStringLiteral("rel.hushleaf")});
  // Resolves symbolic links too, so the expected path holds even if the home folder is reached
  // through one.
  const std::string full = std::filesystem::canonical(file).string();
  EXPECT_EQ(Form->FileName().toStdString(), full);
  // The recent-files entry of a notebook named at start is written once the window has shown it.
  Form->show();
  EXPECT_TRUE(QTest::qWaitFor([] { return !GetRecentFiles().empty(); }, 10000));
  EXPECT_EQ(GetRecentFiles(), std::vector<std::string>{full});

  Form.reset();
  ResetSettingsStore();
  // From here "rel.hushleaf" no longer leads to the file, so only a full path is of use.
  std::filesystem::current_path(Home.Path() / "elsewhere");
  Start();
  EXPECT_NE(ItemFor(full), nullptr);
  std::filesystem::current_path(before);
}

// Open and Save As start in the open notebook's folder; Save As proposes its name.
TEST_F(MainFormRecent, FileDialogsStartWhereTheNotebookIs) {
  Start();
  // No file name stands for a cancelled dialog; the request is still recorded in Asked.
  Seam.QueueOpenFile(std::nullopt);
  Action("ActionOpen")->trigger();
  Seam.QueueSaveFile(std::nullopt);
  Action("ActionSaveAs")->trigger();
  ASSERT_EQ(Asked().size(), 2u);
  for (const TDialogRequest &request : Asked()) { // untitled: the toolkit's choice, no name
    EXPECT_TRUE(request.FileOptions.Directory.isEmpty());
    EXPECT_TRUE(request.PresetFileName.isEmpty());
  }

  std::filesystem::create_directories(Home.Path() / "sub");
  const std::string file = MakeFile("sub/n.hushleaf");
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("pw");
  Action("ActionOpen")->trigger();
  ASSERT_EQ(Form->FileName().toStdString(), file);
  // Drops the requests made while opening, so that index 0 is the next Open and index 1 the Save
  // As.
  ForgetAsked();
  Seam.QueueOpenFile(std::nullopt);
  Action("ActionOpen")->trigger();
  Seam.QueueSaveFile(std::nullopt);
  Action("ActionSaveAs")->trigger();
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::OpenFile);
  EXPECT_EQ(Asked()[0].FileOptions.Directory.toStdString(), (Home.Path() / "sub").string());
  EXPECT_EQ(Asked()[1].Kind, TDialogRequestKind::SaveFile);
  EXPECT_EQ(Asked()[1].FileOptions.Directory.toStdString(), (Home.Path() / "sub").string());
  // The proposed name is the full path, not just "n.hushleaf".
  EXPECT_EQ(Asked()[1].PresetFileName.toStdString(), file);
}

} // namespace
