// TMainForm: keys beside the menus' shortcuts: F2 and Delete in the tree, Ctrl+Tab out of the
// editor. (Shift+F10 for the tree's popup menu is the tree view's own.)
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include <QKeyEvent>

#include <functional>

namespace {

// Runs a function for each key press that reaches the watched widget, which it may consume.
class TKeyFilter : public QObject {
public:
  TKeyFilter(QObject *parent, std::function<bool(QKeyEvent *)> onKey)
      : QObject(parent), FOnKey(std::move(onKey)) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::KeyPress && FOnKey(static_cast<QKeyEvent *>(event)))
      return true;
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<bool(QKeyEvent *)> FOnKey;
};

} // namespace

void TMainForm::SetUpKeys() {
  QWidget *tree = ui->FTreeView;
  // Extra keys for the node commands, only while the tree has the focus: in the editor F2 and
  // Delete keep their usual meaning.
  // (Key presses, not shortcuts: the view claims Delete for itself before a shortcut sees it.)
  tree->installEventFilter(new TKeyFilter(this, [this](QKeyEvent *key) {
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
      return false;
    if (key->key() == Qt::Key_F2)
      ui->ActionRename->trigger();
    else if (key->key() == Qt::Key_Delete)
      ui->ActionDelete->trigger();
    else
      return false;
    return true;
  }));

  // Tab indents in the editor, as in every editor; Ctrl+Tab and Ctrl+Shift+Tab move on.
  ui->FEditor->installEventFilter(new TKeyFilter(this, [this](QKeyEvent *key) {
    if (!(key->modifiers() & Qt::ControlModifier) ||
        (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
      return false;
    focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    return true;
  }));
}
