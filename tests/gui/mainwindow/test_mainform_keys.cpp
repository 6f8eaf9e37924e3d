// Keys beside the menus' shortcuts, hints and menus as the user reads them, the window's place
// kept between starts, and the Markdown preview.
#include "core/notebook/unotebookfile.h"
#include "mainformfixture.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/preview/umarkdownpreview.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Sends real key presses to the form and restarts it on the same settings file, to check which
// widget a key acts on and what survives a restart. A restart follows a fixed order: close the
// form, which writes its layout, destroy it, reset the settings store so that values come from the
// file again, then start. Keys depend on the focus, so those tests use StartShown and set the
// focus themselves. Questions are answered from Seam, and Asked() counts them, which shows when a
// key raised none. A second fixture covers the preview.
class MainFormKeys : public TMainFormTest {
protected:
  // Waits until the window is active, as focus and key presses depend on it. A failed ASSERT here
  // leaves only this helper; the calling test goes on.
  void StartShown() {
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  // Reads the file on disk, not the store in memory, so it proves that a value was written. A
  // missing file gives an empty string.
  std::string SettingsText() const {
    std::ifstream in(GetSettingsFileName());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The Entry menu and the tree's popup menu show the keys beside Rename and Delete.
TEST_F(MainFormKeys, RenameAndDeleteShowTheirKeysInTheMenus) {
  Start();
  auto *popup = Form->findChild<QMenu *>("TreePopupMenu");
  for (const auto &[item, key] :
       {std::pair{Form->findChild<QAction *>("MenuNodeRename"), Qt::Key_F2},
        std::pair{Form->findChild<QAction *>("MenuNodeDelete"), Qt::Key_Delete},
        std::pair{popup->findChild<QAction *>("PopupEditNode"), Qt::Key_F2},
        std::pair{popup->findChild<QAction *>("PopupDeleteNode"), Qt::Key_Delete}}) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(key)) << item->objectName().toStdString();
  }
}

TEST_F(MainFormKeys, F2RenamesAndDeleteDeletesOnlyWhileTheTreeHasTheFocus) {
  StartShown();
  TEntryTreeNode *entry = Form->CurrentEntry();
  Tree()->setFocus();
  Seam.QueueText("Renamed by F2");
  QTest::keyClick(Tree(), Qt::Key_F2);
  EXPECT_EQ(entry->Title, "Renamed by F2");
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Caption, TranslateQ("nodetitle.edit.title"));

  // In the editor both keys keep their editing meaning: no question, the text changes. (Rename
  // leaves nothing selected.)
  Form->SelectEntry(entry, false);
  Editor()->setFocus();
  Editor()->selectAll();
  QTest::keyClick(Editor(), Qt::Key_F2);
  QTest::keyClick(Editor(), Qt::Key_Delete);
  EXPECT_EQ(Editor()->toPlainText(), "");
  // Still the one question from the rename, so neither key reached the tree's commands.
  EXPECT_EQ(Asked().size(), 1u);

  Tree()->setFocus();
  ASSERT_EQ(Form->CurrentEntry(), entry);
  Seam.QueueMessage(TMsgAnswer::Yes);
  QTest::keyClick(Tree(), Qt::Key_Delete);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1].Text, TranslateQ("dialog.deletenode.message"));
  // The deleted entry was the only one at the top level.
  EXPECT_EQ(Root()->ChildCount(), 0);
}

TEST_F(MainFormKeys, ShiftF10OpensTheTreePopupMenu) {
  StartShown();
  auto *popup = Form->findChild<QMenu *>("TreePopupMenu");
  ASSERT_NE(popup, nullptr);
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(popup->isVisible());
  // An open popup grabs mouse and keyboard, so it is closed before the test ends.
  popup->close();
}

TEST_F(MainFormKeys, TabIndentsWhileCtrlTabLeavesTheEditor) {
  StartShown();
  Editor()->setFocus();
  Editor()->selectAll();
  // Replaces the selected text, so the entry is just "a" and the Tab lands right behind it.
  QTest::keyClick(Editor(), Qt::Key_A);
  QTest::keyClick(Editor(), Qt::Key_Tab);
  EXPECT_TRUE(Editor()->toPlainText().startsWith(QStringLiteral("a "))) << "Tab indents";
  ASSERT_EQ(QApplication::focusWidget(), Editor());

  QTest::keyClick(Editor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(QApplication::focusWidget(), Editor());
  const QString text = Editor()->toPlainText();

  Editor()->setFocus();
  // Qt reports Shift+Tab as the key Backtab, so the backward direction must be sent that way.
  QTest::keyClick(Editor(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), Editor());
  EXPECT_EQ(Editor()->toPlainText(), text) << "leaving the editor types nothing";
}

TEST_F(MainFormKeys, HintsShowNoAcceleratorMarker) {
  // The two commands whose hint is their caption, as the user reads them.
  const struct {
    const char *Language, *Action, *Hint;
  } rows[] = {
      {"en", "ActionTextEncryption", "Text Encryption"},
      {"en", "ActionSetPassword", "Set Password"},
      {"de", "ActionTextEncryption", "Textverschlüsselung"},
      {"de", "ActionSetPassword", "Passwort festlegen"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Action);
    ResetSettingsStore();
    SetLanguage(row.Language);
    // The old window goes before the next one starts, so each row is checked on a form built in
    // its own language.
    Form.reset();
    Start();
    EXPECT_EQ(Action(row.Action)->statusTip(), QString::fromUtf8(row.Hint));
    EXPECT_EQ(Action(row.Action)->toolTip(), QString::fromUtf8(row.Hint));
    // The marker is looked for in the hint of every action, not just the two in the table.
    for (const QAction *action : Form->findChildren<QAction *>())
      EXPECT_FALSE(action->statusTip().contains(u'&')) << action->objectName().toStdString();
  }
}

TEST_F(MainFormKeys, RecentFilesMenuShowsFullPathsOnHover) {
  TTempDir one, two;
  // Two files with the same name in different folders look alike in the menu, so only the tooltip
  // tells them apart.
  for (const TTempDir *dir : {&one, &two}) {
    TDataModel model;
    SaveNotebookFile(model, dir->File("notes.hushleaf"), TSecret("pw"));
    AddRecentFile(dir->File("notes.hushleaf"));
  }
  Start();
  auto *menu = Form->findChild<QMenu *>("MenuFileRecent");
  // A QMenu shows no tooltips for its items unless this is switched on.
  EXPECT_TRUE(menu->toolTipsVisible());
  QStringList tips;
  for (const QAction *item : menu->actions())
    if (item->text() == QStringLiteral("notes.hushleaf"))
      tips << item->toolTip();
  // The file added last comes first.
  EXPECT_EQ(tips, (QStringList{QString::fromStdString(two.File("notes.hushleaf")),
                               QString::fromStdString(one.File("notes.hushleaf"))}));
}

TEST_F(MainFormKeys, SizePlaceAndSplitterAreKeptBetweenStarts) {
  StartShown();
  const QRect place(40, 30, 640, 420);
  Form->setGeometry(place);
  auto *splitter = Form->findChild<QSplitter *>("FSplitter");
  splitter->setSizes({150, 400});
  QApplication::processEvents();
  // The window system and the splitter may adjust what was asked for, so the values in effect are
  // read back and compared after the restart.
  const QRect placed = Form->geometry();
  const int treeWidth = splitter->sizes().first();
  ASSERT_TRUE(Form->close());
  EXPECT_NE(SettingsText().find("window.geometry="), std::string::npos);
  EXPECT_NE(SettingsText().find("window.splitter=" + std::to_string(treeWidth)), std::string::npos);

  Form.reset();
  // Without this reset the second start could take the values from memory and the file would go
  // untested.
  ResetSettingsStore();
  StartShown();
  EXPECT_EQ(Form->geometry(), placed);
  EXPECT_EQ(Form->findChild<QSplitter *>("FSplitter")->sizes().first(), treeWidth);
}

// The three panes come back as they were left, the preview shown or not, and stay so over
// starts that change nothing.
TEST_F(MainFormKeys, ThePanesComeBackAsTheyWereLeft) {
  // The first start with the preview shown: the tree keeps the window's default width.
  std::filesystem::create_directories(GetConfigDir());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // store is reset and read.
  std::ofstream(GetSettingsFileName()) << "language=en\nwindow.preview=1\n";
  ResetSettingsStore();
  StartShown();
  QApplication::processEvents();
  EXPECT_EQ(Form->findChild<QSplitter *>("FSplitter")->sizes().value(0), 320);
  EXPECT_GT(Form->findChild<QSplitter *>("FSplitter")->sizes().value(2), 100);
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview);
    Form.reset();
    ResetSettingsStore();
    // Each round starts without a settings file, so the layout of the round before can't carry
    // over.
    std::filesystem::remove(GetSettingsFileName());
    ResetSettingsStore();
    StartShown();
    Form->setGeometry(QRect(40, 30, 900, 500));
    Action("ActionPreview")->setChecked(preview);
    auto *splitter = Form->findChild<QSplitter *>("FSplitter");
    // Both lists add up to 880; with the preview off, its pane gets no width.
    splitter->setSizes(preview ? QList<int>{230, 400, 250} : QList<int>{230, 650, 0});
    QApplication::processEvents();
    const QList<int> left = splitter->sizes();
    // Three starts in a row, each compared with the first layout: a pane that drifted by one pixel
    // per start would show up here.
    for (int start = 0; start < 3; ++start) {
      SCOPED_TRACE(start);
      ASSERT_TRUE(Form->close());
      Form.reset();
      ResetSettingsStore();
      StartShown();
      // The old splitter died with its form, so the pointer is fetched again.
      splitter = Form->findChild<QSplitter *>("FSplitter");
      QApplication::processEvents();
      EXPECT_EQ(Action("ActionPreview")->isChecked(), preview);
      EXPECT_EQ(splitter->sizes(), left);
    }
  }
}

TEST_F(MainFormKeys, APlaceOffEveryScreenFallsBackToTheDefault) {
  // In turn: a place far off the screen, too few numbers, numbers that don't parse, and a window
  // of only 20 by 20. Each one is dropped for the default width.
  for (const char *stored : {"-90000,-90000,640,420", "1,2,3", "x,y,640,420", "10,10,20,20"}) {
    SCOPED_TRACE(stored);
    Form.reset();
    ResetSettingsStore();
    std::filesystem::create_directories(GetConfigDir());
    std::ofstream(GetSettingsFileName()) << "language=en\nwindow.geometry=" << stored << "\n";
    ResetSettingsStore();
    Start();
    EXPECT_EQ(Form->width(), 1100);
  }
}

TEST_F(MainFormKeys, TheFirstStartFitsTheWindowOnTheScreen) {
  StartShown();
  const QRect available = Form->screen()->availableGeometry();
  // The frame includes the title bar and borders, and the available area leaves out panels and
  // taskbars, so the whole window must be reachable.
  EXPECT_TRUE(available.contains(Form->frameGeometry()))
      << "frame " << Form->frameGeometry().x() << "," << Form->frameGeometry().y() << " "
      << Form->frameGeometry().width() << "x" << Form->frameGeometry().height() << " on "
      << available.width() << "x" << available.height();
}

// Fixture for the preview pane. Type replaces the whole entry in one insertion, without key
// presses, so what the preview shows comes from that text alone.
class MainFormPreview : public TMainFormTest {
protected:
  TMarkdownPreview *Preview() const { return Form->findChild<TMarkdownPreview *>("FPreview"); }
  void Type(const QString &text) {
    Editor()->selectAll();
    Editor()->insertPlainText(text);
  }
};

TEST_F(MainFormPreview, ToggleShowsTheEntryRenderedAndFollowsTyping) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QAction *toggle = Action("ActionPreview");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(Preview()->isVisible());
  EXPECT_TRUE(Preview()->isReadOnly());

  Type(QStringLiteral("# Heading\n\nSome **bold** words\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"));
  toggle->trigger();
  EXPECT_TRUE(Preview()->isVisible());
  EXPECT_GT(Preview()->width(), 0);
  const QString shown = Preview()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Heading"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(u'#'));
  EXPECT_FALSE(shown.contains(QStringLiteral("**")));
  EXPECT_GT(Preview()->document()->firstBlock().blockFormat().headingLevel(), 0);

  Type(QStringLiteral("Changed"));
  // A short text is rendered at once: no events are processed between the insertion and this
  // check.
  EXPECT_EQ(Preview()->toPlainText(), "Changed");
  // A large entry is rendered once typing pauses.
  const QString large = QStringLiteral("line\n\n").repeated(10000) + QStringLiteral("end");
  Type(large);
  // 10000 times 6 characters and "end" make 60003, enough for rendering to be put off. The wait
  // keeps events running, so the delayed rendering can happen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Preview()->Markdown() == large; }));

  toggle->trigger();
  EXPECT_FALSE(Preview()->isVisible());
}

TEST_F(MainFormPreview, NothingIsFetchedAndLinksOpenOnlyWhenClicked) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Action("ActionPreview")->trigger();
  Type(QStringLiteral("[site](https://example.org/page)\n\n![pic](https://example.org/a.png)\n"
                      "![local](/etc/hostname)\n"));
  // Makes sure the preview has taken the text; otherwise the checks that nothing was loaded would
  // pass on an empty document.
  ASSERT_EQ(Preview()->Markdown().left(6), "[site]");
  QApplication::processEvents();
  EXPECT_TRUE(Seam.OpenedUrls().empty());
  // A web address and a local path: neither picture may end up as a resource of the document.
  for (const char *image : {"https://example.org/a.png", "/etc/hostname"})
    EXPECT_FALSE(
        Preview()->document()->resource(QTextDocument::ImageResource, QUrl(image)).isValid())
        << image;

  // Click in the middle of the link text.
  QTextCursor cursor(Preview()->document());
  // The rendered text is just "site", without brackets or address, so position 2 is its middle.
  cursor.setPosition(2);
  const QPoint at = Preview()->cursorRect(cursor).center();
  // The click goes to the viewport, which receives the mouse events of a scroll area and whose
  // coordinates cursorRect uses.
  QTest::mouseClick(Preview()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(Seam.OpenedUrls().size(), 1u);
  EXPECT_EQ(Seam.OpenedUrls()[0], QUrl("https://example.org/page"));
}

// The address of a link under the pointer shows in the status bar, as browsers show it, and goes
// with the pointer; a message given meanwhile stays.
TEST_F(MainFormPreview, HoveringALinkShowsItsAddressInTheStatusBar) {
  Start();
  Action("ActionPreview")->trigger();
  Type(QStringLiteral("[site](https://example.org/page)"));
  // The signal is emitted directly, so no pointer has to move and the window need not be shown. An
  // empty address means the pointer has left the link.
  emit Preview()->highlighted(QUrl(QStringLiteral("https://example.org/page")));
  EXPECT_EQ(Form->statusBar()->currentMessage(), "https://example.org/page");
  emit Preview()->highlighted(QUrl());
  EXPECT_EQ(Form->statusBar()->currentMessage(), "");

  emit Preview()->highlighted(QUrl(QStringLiteral("https://example.org/page")));
  Form->statusBar()->showMessage(QStringLiteral("saved"));
  // Leaving the link clears the status bar only while it still shows the link's address; "saved"
  // has replaced it, so it stays.
  emit Preview()->highlighted(QUrl());
  EXPECT_EQ(Form->statusBar()->currentMessage(), "saved");
}

} // namespace
