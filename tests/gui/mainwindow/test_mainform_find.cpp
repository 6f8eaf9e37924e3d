#include "gui/editor/ufindbar.h"
#include "gui/search/usearchform.h"
#include "mainformfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using MainFormFind = TMainFormTest;

// Presses Ctrl+F on widget; whether the notebook's search window came up (it is closed again).
bool CtrlFOpensSearchWindow(QWidget *widget) {
  bool opened = false;
  QTimer::singleShot(0, [&opened] {
    if (auto *window = qobject_cast<TSearchForm *>(QApplication::activeModalWidget())) {
      opened = true;
      window->reject();
    }
  });
  QTest::keyClick(widget, Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents(); // the guard runs even when nothing modal came up
  return opened;
}

TEST_F(MainFormFind, CtrlFFindsInTheEntryFromTheEditorAndInTheNotebookFromTheTree) {
  Start();
  Form->show();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  TEntryTreeNode *entry = Form->Model()->AddNode(nullptr, "Recipes");
  Form->Model()->SetNodeContent(entry, "salt\npepper, salt\n");
  Form->BuildTree();
  Form->SelectEntry(entry, true);
  ASSERT_EQ(QApplication::focusWidget(), Editor());

  auto *bar = Editor()->findChild<TFindBar *>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(CtrlFOpensSearchWindow(Editor()));
  ASSERT_TRUE(bar->isVisible());
  auto *term = bar->findChild<QLineEdit *>("FFindTerm");
  term->setText("salt");
  QTest::keyClick(term, Qt::Key_H, Qt::ControlModifier);
  bar->findChild<QLineEdit *>("FReplaceTerm")->setText("sugar");
  EXPECT_EQ(bar->ReplaceAll(), 2);
  EXPECT_EQ(Body(entry), "sugar\npepper, sugar\n");
  EXPECT_TRUE(Form->Modified());

  // Esc gives the editor the keys back, and Undo takes the whole replacement back.
  QTest::keyClick(term, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), Editor());
  Action("ActionUndo")->trigger();
  EXPECT_EQ(Body(entry), "salt\npepper, salt\n");
  Action("ActionRedo")->trigger();
  EXPECT_EQ(Body(entry), "sugar\npepper, sugar\n");

  Tree()->setFocus();
  EXPECT_TRUE(CtrlFOpensSearchWindow(Tree()));
  EXPECT_FALSE(bar->isVisible());
}

} // namespace
