// TMainForm: keys beside the menus' shortcuts (F2 and Delete in the tree, Shift+F10 for its popup
// menu, Ctrl+Tab out of the editor), and the window's size, place and splitter kept between starts.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/settings/usettings.h"
#include "gui/platform/ucorebridge.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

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

// Settings keys of the main window's place.
const std::string GeometryKey = "window.geometry"; // left,top,width,height of the client area
const std::string MaximizedKey = "window.maximized";
const std::string SplitterKey = "window.splitter"; // the tree's width
const std::string PreviewKey = "window.preview";   // "1" while the Markdown preview shows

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
  auto *popupKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), tree);
  popupKey->setContext(Qt::WidgetShortcut);
  connect(popupKey, &QShortcut::activated, this, &TMainForm::ShowTreePopupMenu);

  // Tab indents in the editor, as in every editor; Ctrl+Tab and Ctrl+Shift+Tab move on.
  ui->FEditor->installEventFilter(new TKeyFilter(this, [this](QKeyEvent *key) {
    if (!(key->modifiers() & Qt::ControlModifier) ||
        (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
      return false;
    LeaveEditor(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    return true;
  }));
}

void TMainForm::ShowTreePopupMenu() {
  QPoint at(0, 0);
  if (auto *view = qobject_cast<QAbstractItemView *>(ui->FTreeView)) {
    const QRect rect = view->visualRect(view->currentIndex());
    if (rect.isValid())
      at = rect.bottomLeft();
    TreePopupMenu->popup(view->viewport()->mapToGlobal(at));
    return;
  }
  TreePopupMenu->popup(ui->FTreeView->mapToGlobal(at));
}

void TMainForm::LeaveEditor(bool forward) {
  focusNextPrevChild(forward);
}

void TMainForm::RestoreWindowPlacement() {
  std::string geometry, maximized, splitter, preview;
  try {
    geometry = GetStoredValue(GeometryKey);
    maximized = GetStoredValue(MaximizedKey);
    splitter = GetStoredValue(SplitterKey);
    preview = GetStoredValue(PreviewKey);
  } catch (const std::exception &) {
    return; // the start-up reports settings it cannot read or create
  }
  const QStringList parts = QString::fromStdString(geometry).split(u',');
  if (parts.size() == 4) {
    int values[4];
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
      values[i] = parts[i].trimmed().toInt(&ok);
    const QRect rect(values[0], values[1], values[2], values[3]);
    // A place on a screen that is gone (or a damaged value) falls back to the centred default.
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
      onScreen = onScreen || screen->availableGeometry().intersected(rect).width() >= 100;
    if (ok && onScreen && rect.width() >= 200 && rect.height() >= 150) {
      setGeometry(rect);
      FCentred = true;
    }
  }
  if (maximized == "1")
    setWindowState(windowState() | Qt::WindowMaximized);
  // The splitter has no sizes of its own before it is first shown: the editor takes the rest of
  // the window, the preview (when shown below) half of that.
  bool ok = false;
  const int treeWidth = QString::fromStdString(splitter).toInt(&ok);
  if (ok && treeWidth >= 0 && treeWidth < width()) {
    QList<int> sizes(ui->FSplitter->count(), 0);
    sizes[0] = treeWidth;
    sizes[ui->FSplitter->indexOf(ui->FEditor)] =
        std::max(1, width() - treeWidth - ui->FSplitter->handleWidth());
    ui->FSplitter->setSizes(sizes);
  }
  if (preview == "1")
    ActionPreview->setChecked(true);
}

void TMainForm::SaveWindowPlacement() {
  const QRect rect = isMaximized() ? normalGeometry() : geometry();
  const QList<int> sizes = ui->FSplitter->sizes();
  const QString geometry = QStringLiteral("%1,%2,%3,%4")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height());
  try {
    SetStoredValues({{GeometryKey, geometry.toStdString()},
                     {MaximizedKey, isMaximized() ? "1" : "0"},
                     {SplitterKey, std::to_string(sizes.isEmpty() ? 0 : sizes.first())},
                     {PreviewKey, ActionPreview->isChecked() ? "1" : "0"}});
  } catch (const std::exception &) {
    // The window is closing: a place that cannot be stored is not worth a question now.
  }
}
