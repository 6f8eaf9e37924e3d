#include "gui/mainwindow/uwindowplacement.h"

#include "core/settings/usettings.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>

#include <algorithm>
#include <exception>
#include <string>

namespace {

// Settings keys of the main window's place.
const std::string GeometryKey = "window.geometry"; // left,top,width,height of the client area
const std::string MaximizedKey = "window.maximized";
const std::string SplitterKey = "window.splitter"; // the tree's width
const std::string PreviewKey = "window.preview";   // "1" while the Markdown preview shows

} // namespace

TWindowPlacement::TWindowPlacement(QMainWindow *window, QSplitter *splitter, QWidget *editor,
                                   QAction *preview)
    : FWindow(window), FSplitter(splitter), FEditor(editor), FPreview(preview) {}

bool TWindowPlacement::CentreOnFirstShow() {
  if (FPlaced)
    return false;
  FPlaced = true;
  if (QScreen *s = FWindow->screen()) {
    // On a screen smaller than the window, the window shrinks to fit rather than hide its menu
    // bar above the screen's edge.
    const QRect available = s->availableGeometry();
    const QSize decoration = FWindow->frameGeometry().size() - FWindow->size();
    const QSize fitting = FWindow->size().boundedTo(available.size() - decoration);
    if (fitting != FWindow->size())
      FWindow->resize(fitting);
    QRect frame = FWindow->frameGeometry();
    frame.moveCenter(available.center());
    FWindow->move(frame.topLeft());
  }
  return true;
}

void TWindowPlacement::Restore() {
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
      FWindow->setGeometry(rect);
      FPlaced = true;
    }
  }
  if (maximized == "1")
    FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
  // The splitter has no sizes of its own before it is first shown: the editor takes the rest of
  // the window, the preview (when shown below) half of that.
  bool ok = false;
  const int treeWidth = QString::fromStdString(splitter).toInt(&ok);
  if (ok && treeWidth >= 0 && treeWidth < FWindow->width()) {
    QList<int> sizes(FSplitter->count(), 0);
    sizes[0] = treeWidth;
    sizes[FSplitter->indexOf(FEditor)] =
        std::max(1, FWindow->width() - treeWidth - FSplitter->handleWidth());
    FSplitter->setSizes(sizes);
  }
  if (preview == "1")
    FPreview->setChecked(true);
}

void TWindowPlacement::Save() {
  const QRect rect = FWindow->isMaximized() ? FWindow->normalGeometry() : FWindow->geometry();
  const QList<int> sizes = FSplitter->sizes();
  const QString geometry = QStringLiteral("%1,%2,%3,%4")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height());
  try {
    SetStoredValues({{GeometryKey, geometry.toStdString()},
                     {MaximizedKey, FWindow->isMaximized() ? "1" : "0"},
                     {SplitterKey, std::to_string(sizes.isEmpty() ? 0 : sizes.first())},
                     {PreviewKey, FPreview->isChecked() ? "1" : "0"}});
  } catch (const std::exception &) {
    // The window is closing: a place that cannot be stored is not worth a question now.
  }
}
