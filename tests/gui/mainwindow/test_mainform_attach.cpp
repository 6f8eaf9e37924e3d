// The window's attachments: attach, paste, drop, rename, remove and open, each on the one undo
// timeline; a decrypted copy only where the user opens one, and gone with the window.
#include "mainformfixture.h"

#include "core/io/ufileio.h"
#include "core/notebook/uattachment.h"
#include "gui/attachments/uattachmentpanel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives the real main window through its attachment actions and panel, with queued answers
// standing in for the dialogs. Each test starts with the first entry of the tree selected, so
// attaching, pasting and renaming act on Entry unless a drop names another one. Answers are queued
// on Seam before the action that asks for them, and Asked() afterwards gives the requests in the
// order they came. Results are read from the entry's own data, from the panel's list and from the
// editor, because one change has to reach them all.
class MainFormAttach : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Entry = Root()->GetChild(0);
    Form->SelectEntry(Entry, false);
  }
  TAttachmentPanel *Panel() const {
    return Form->findChild<TAttachmentPanel *>("FAttachmentPanel");
  }
  // Each name ends in ";", so one comparison covers order, count and spelling, and an entry
  // without attachments gives "".
  std::string Names() const {
    std::string names;
    for (const TAttachment &a : Entry->Attachments)
      names += a.Name + ";";
    return names;
  }
  // The rows as the user sees them; Names() reads the entry instead, so the two together show
  // whether the list follows the data.
  std::string Listed() const {
    std::string listed;
    for (int i = 0; i < Panel()->List()->count(); ++i)
      listed += Panel()->List()->item(i)->text().toStdString() + ";";
    return listed;
  }
  // The file is written before its path is returned, so the result can go straight into a queued
  // dialog answer or a dropped URL.
  QString File(const std::string &name, const std::string &bytes) const {
    WriteWholeFile(Dir.File(name), bytes);
    return QString::fromStdString(Dir.File(name));
  }
  // Shows the entry afresh, after a test changed its attachments behind the window's back.
  void ShowAgain() {
    Form->BuildTree();
    Form->SelectEntry(Entry, false);
  }
  void Undo() { Action("ActionUndo")->trigger(); }
  void Redo() { Action("ActionRedo")->trigger(); }

  TTempDir Dir;
  // Points into the window's model, so it is not to be used once its entry is deleted; the delete
  // test asks Root() for the entry again.
  TEntryTreeNode *Entry = nullptr;
};

TEST_F(MainFormAttach, EveryChangeIsAStepOfTheOneTimeline) {
  // isVisibleTo() tells whether the panel would show if the window did, so the check holds without
  // the window on screen.
  ASSERT_FALSE(Panel()->isVisibleTo(Form.get()));
  // The length 6 is given because the bytes hold a NUL; without it the string would stop after
  // four bytes and the data check below would not cover binary content.
  Seam.QueueOpenFile(File("photo.png", std::string("\x89PNG\0x", 6)));
  Action("ActionAttachFile")->trigger();
  ASSERT_EQ(Names(), "photo.png;");
  EXPECT_EQ(Entry->Attachments[0].MediaType, "image/png");
  EXPECT_EQ(Entry->Attachments[0].Data, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 'x'}));
  EXPECT_TRUE(Panel()->isVisibleTo(Form.get()));
  // The size is formatted with the user's locale, as a fixed text would fail under another
  // language.
  EXPECT_EQ(Listed(), "photo.png (" + QLocale().formattedDataSize(6).toStdString() + ");");
  EXPECT_TRUE(Form->Modified());

  Panel()->List()->setCurrentRow(0);
  // The folder part of the typed name must not survive: "../renamed.png" is kept as "renamed.png".
  Seam.QueueText(QStringLiteral("../renamed.png"));
  Panel()->RenameSelected();
  EXPECT_EQ(Names(), "renamed.png;");
  Panel()->RemoveSelected();
  EXPECT_EQ(Names(), "");
  EXPECT_FALSE(Panel()->isVisibleTo(Form.get()));

  // Undo takes back the removal, then the rename, then the attaching, so the names run from
  // "renamed.png;" over "photo.png;" to nothing.
  const char *const back[] = {"renamed.png;", "photo.png;", ""};
  for (const char *names : back) {
    Undo();
    EXPECT_EQ(Names(), names);
  }
  // With every step undone the notebook counts as unchanged again.
  EXPECT_FALSE(Form->Modified());
  const char *const forth[] = {"photo.png;", "renamed.png;", ""};
  for (const char *names : forth) {
    Redo();
    EXPECT_EQ(Names(), names);
  }
}

TEST_F(MainFormAttach, RefusalsSayWhyAndChangeNothing) {
  // Put into the entry directly, this is neither an undo step nor a change to the notebook, which
  // the last check on Modified() relies on.
  Entry->Attachments.push_back({"taken.txt", "text/plain", {}});
  ShowAgain();
  Seam.QueueOpenFile(QString::fromStdString(Dir.File("missing.txt")));
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionAttachFile")->trigger();
  Panel()->List()->setCurrentRow(0);
  // Added after the list was filled and the row chosen, so row 0 is still "taken.txt" and its new
  // name clashes with an attachment the entry already holds.
  Entry->Attachments.push_back({"other.txt", "text/plain", {}});
  Seam.QueueText(QStringLiteral("other.txt"));
  Seam.QueueMessage(TMsgAnswer::OK);
  Panel()->RenameSelected();
  // The settings need their folder to exist before a value can be stored.
  fs::create_directories(fs::path(GetConfigDir()));
  SetStoredValues({{"attachment.file.max.megabytes", "1"}});
  // One byte over the limit: 1 megabyte is 1 << 20 = 1048576 bytes, and the file has 1048577.
  Seam.QueueOpenFile(File("big.bin", std::string((1 << 20) + 1, 'x')));
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionAttachFile")->trigger();
  EXPECT_EQ(Names(), "taken.txt;other.txt;");
  // The file dialog, the message, the name asked, the message, the file dialog, the message.
  ASSERT_EQ(Asked().size(), 6u);
  // Requests at even places are the questions and those at odd places the messages, so 1, 3 and 5
  // are the three refusals.
  EXPECT_NE(Asked()[1].Text.indexOf(QStringLiteral("missing.txt")), -1);
  EXPECT_EQ(Asked()[1].Text.indexOf(TranslateQ("attachments.notafile")), -1); // the system says why
  EXPECT_EQ(Asked()[3].Text,
            TranslateFmtQ("attachments.error.nametaken", QStringLiteral("other.txt")));
  EXPECT_NE(Asked()[5].Text.indexOf(QStringLiteral("attachment.file.max.megabytes")), -1);
  EXPECT_FALSE(Form->Modified());
}

TEST_F(MainFormAttach, APastedImageIsKeptAsPngAndReferencedAtTheCursor) {
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  Editor()->setPlainText(QStringLiteral("before "));
  Editor()->moveCursor(QTextCursor::End);
  // The same picture pasted twice gives two attachments: the number in the name goes up and equal
  // content is not merged.
  for (int paste = 0; paste < 2; ++paste) {
    QApplication::clipboard()->setImage(image);
    Action("ActionPaste")->trigger();
  }
  ASSERT_EQ(Names(), "image-1.png;image-2.png;");
  EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("before ![](image-1.png)![](image-2.png)"));
  const TAttachment &kept = Entry->Attachments[0];
  EXPECT_EQ(kept.MediaType, "image/png");
  // PNG loses nothing, so the decoded picture can be compared by exact size and colour.
  const QImage back = QImage::fromData(kept.Data.data(), static_cast<int>(kept.Data.size()), "PNG");
  EXPECT_EQ(back.size(), image.size());
  EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::blue));

  // Text on the clipboard is pasted as text, even with an image beside it.
  auto *both = new QMimeData;
  // The clipboard takes ownership of this object in setMimeData(), so the test must not delete it.
  both->setText(QStringLiteral("words"));
  both->setImageData(image);
  QApplication::clipboard()->setMimeData(both);
  Action("ActionPaste")->trigger();
  EXPECT_EQ(Names(), "image-1.png;image-2.png;");
  EXPECT_TRUE(Editor()->toPlainText().endsWith(QStringLiteral("words")));
}

// The picture and the reference typed for it come and go with one Undo or Redo each.
TEST_F(MainFormAttach, APastedImageIsOneStepToUndoAndRedo) {
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::green);
  Editor()->setPlainText(QStringLiteral("before "));
  Editor()->moveCursor(QTextCursor::End);
  for (int paste = 0; paste < 2; ++paste) {
    QApplication::clipboard()->setImage(image);
    Action("ActionPaste")->trigger();
  }
  ASSERT_EQ(Names(), "image-1.png;image-2.png;");
  // Each row is one Undo or Redo and the state after it. The first Undo takes away both
  // image-2.png and its reference, so names and text never get out of step.
  const struct {
    bool Back;
    std::string Names;
    QString Text;
  } steps[] = {
      {true, "image-1.png;", QStringLiteral("before ![](image-1.png)")},
      {true, "", QStringLiteral("before ")},
      {false, "image-1.png;", QStringLiteral("before ![](image-1.png)")},
      {false, "image-1.png;image-2.png;",
       QStringLiteral("before ![](image-1.png)![](image-2.png)")},
  };
  for (const auto &step : steps) {
    step.Back ? Undo() : Redo();
    EXPECT_EQ(Names(), step.Names);
    EXPECT_EQ(Editor()->toPlainText(), step.Text);
  }
  // Typing after a paste is a step of its own.
  QTest::keyClicks(Editor(), QStringLiteral("x"));
  // Only the typed "x" goes; had it been joined to the paste, image-2.png would vanish as well.
  Undo();
  EXPECT_EQ(Names(), "image-1.png;image-2.png;");
  EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("before ![](image-1.png)![](image-2.png)"));
}

TEST_F(MainFormAttach, FilesDroppedOnAnEntryOfTheTreeGoToThatEntry) {
  // The new entry needs a rebuilt tree before it has a row to drop on.
  TEntryTreeNode *other = Form->Model()->AddNode(nullptr, "other");
  Form->BuildTree();
  Form->show();
  // The row's position is only dependable once the window is laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(File("a.txt", "A")), QUrl::fromLocalFile(File("b.txt", "B"))});
  // visualRect() counts from the viewport, which is why the events below are sent there and not to
  // the tree itself.
  const QPoint at = Tree()->visualRect(Node(other)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // A drag enters and moves before it drops, and each stage must be accepted. The enter and move
  // events derive from QDropEvent, so one loop can send all three.
  for (QDropEvent *event :
       {static_cast<QDropEvent *>(&enter), static_cast<QDropEvent *>(&move), &drop}) {
    QApplication::sendEvent(Tree()->viewport(), event);
    EXPECT_TRUE(event->isAccepted());
  }
  ASSERT_EQ(other->Attachments.size(), 2u);
  EXPECT_EQ(other->Attachments[1].Name, "b.txt");
  EXPECT_TRUE(Entry->Attachments.empty());
}

TEST_F(MainFormAttach, DeletingAnEntryAndUndoingGivesItsAttachmentsBack) {
  Seam.QueueOpenFile(File("kept.bin", "bytes"));
  Action("ActionAttachFile")->trigger();
  Seam.QueueMessage(TMsgAnswer::Yes);
  Action("ActionDelete")->trigger();
  EXPECT_EQ(Root()->ChildCount(), 0);
  // The entry is fetched from the root again below, since Undo need not bring back the same node
  // object.
  Undo();
  ASSERT_EQ(Root()->ChildCount(), 1);
  EXPECT_EQ(Root()->GetChild(0)->Attachments.size(), 1u);
  EXPECT_EQ(Root()->GetChild(0)->Attachments[0].Name, "kept.bin");
}

TEST_F(MainFormAttach, OpenWritesAPrivateCopyOnlyUnderTheRuntimeFolderAndRemovesIt) {
  Entry->Attachments.push_back({"notes.txt", "text/plain", {'h', 'i'}});
  ShowAgain();
  Panel()->List()->setCurrentRow(0);

  const char *const given = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because changing the environment can invalidate the pointer from getenv(). The
  // optional keeps an unset variable apart from an empty one.
  const std::optional<std::string> runtimeBefore =
      given ? std::optional<std::string>(given) : std::nullopt;
  ::unsetenv("XDG_RUNTIME_DIR");
  // Without a runtime folder the open is refused with a message, and no copy is written elsewhere
  // instead.
  Seam.QueueMessage(TMsgAnswer::OK);
  Panel()->OpenSelected();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Text, TranslateQ("attachments.error.noruntimedir"));
  EXPECT_TRUE(Seam.OpenedUrls().empty());

  TTempDir runtime;
  // Only the owner may enter it, as is required of a real runtime folder.
  fs::permissions(runtime.Path(), fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  Panel()->OpenSelected();
  // Restored before the next ASSERT, which would leave the test on failure and pass the changed
  // variable on to later tests.
  if (runtimeBefore)
    ::setenv("XDG_RUNTIME_DIR", runtimeBefore->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(Seam.OpenedUrls().size(), 1u);
  const fs::path opened = Seam.OpenedUrls()[0].toLocalFile().toStdString();
  EXPECT_EQ(opened.filename(), "notes.txt");
  EXPECT_EQ(ReadWholeFile(opened.string()), "hi");
  struct stat info {};
  ASSERT_EQ(::stat(opened.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Two levels up from the file: the copy lies at runtime/folder/subfolder/notes.txt, so it can
  // keep its own name.
  const fs::path folder = opened.parent_path().parent_path();
  EXPECT_EQ(folder.parent_path(), runtime.Path());
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Destroying the window must remove the whole folder, not just the file in it.
  Form.reset();
  EXPECT_FALSE(fs::exists(folder));
}

} // namespace
