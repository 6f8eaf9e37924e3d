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
const std::string SplitterKey = "window.splitter";          // the tree's width
const std::string PreviewKey = "window.preview";            // "1" while the Markdown preview shows
const std::string PreviewWidthKey = "window.preview.width"; // the preview's width when shown

} // namespace

TWindowPlacement::TWindowPlacement(QMainWindow *window, QSplitter *splitter, QWidget *editor,
                                   QAction *preview)
    : FWindow(window), FSplitter(splitter), FEditor(editor), FPreview(preview) {}

bool TWindowPlacement::CentreOnFirstShow() {
  if (FShown)
    return false;
  FShown = true;
  if (QScreen *s = FPlaced ? nullptr : FWindow->screen()) {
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
  ApplyPanes();
  return true;
}

void TWindowPlacement::ApplyPanes() {
  // Laid out now: the panes get their widths exactly. (Sizes set before the first show are
  // scaled by the splitter to whatever width it first gets.)
  const int editor = FSplitter->indexOf(FEditor);
  const int preview = FSplitter->count() > 2 ? 3 - editor : -1;
  const bool previewShown = preview > 0 && FSplitter->widget(preview)->isVisibleTo(FWindow);
  const int room = FSplitter->width() - (FSplitter->count() - 1) * FSplitter->handleWidth();
  QList<int> sizes(FSplitter->count(), 0);
  sizes[0] = std::min(FTreeWidth, std::max(0, room - 1));
  if (previewShown) {
    // A preview width that leaves the editor nothing goes back to half of its room.
    const int rest = room - sizes[0];
    sizes[preview] = FPreviewWidth > 0 && FPreviewWidth < rest ? FPreviewWidth : rest / 2;
  }
  sizes[editor] = std::max(1, room - sizes[0] - (previewShown ? sizes[preview] : 0));
  FSplitter->setSizes(sizes);
}

void TWindowPlacement::Restore() {
  std::string geometry, maximized, splitter, preview, previewWidth;
  try {
    geometry = GetStoredValue(GeometryKey);
    maximized = GetStoredValue(MaximizedKey);
    splitter = GetStoredValue(SplitterKey);
    preview = GetStoredValue(PreviewKey);
    previewWidth = GetStoredValue(PreviewWidthKey);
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
  // The panes get their widths once the window is laid out (ApplyPanes): the tree's as stored,
  // or as the window set it up; the preview's as stored, or half of the editor's room.
  bool ok = false;
  const int treeWidth = QString::fromStdString(splitter).toInt(&ok);
  FTreeWidth = ok && treeWidth >= 0 && treeWidth < FWindow->width() ? treeWidth : DefaultTreeWidth;
  const int width = QString::fromStdString(previewWidth).toInt(&ok);
  FPreviewWidth = ok && width > 0 ? width : 0;
  if (preview == "1")
    FPreview->setChecked(true);
  if (FShown)
    ApplyPanes();
}

void TWindowPlacement::Save() {
  const QRect rect = FWindow->isMaximized() ? FWindow->normalGeometry() : FWindow->geometry();
  const QList<int> sizes = FSplitter->sizes();
  // A hidden preview has no width: the one it had when last shown stays.
  const int editor = FSplitter->indexOf(FEditor);
  const int shownWidth = sizes.size() > 2 ? sizes.value(3 - editor) : 0;
  const int previewWidth = shownWidth > 0 ? shownWidth : FPreviewWidth;
  const QString geometry = QStringLiteral("%1,%2,%3,%4")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height());
  try {
    SetStoredValues({{GeometryKey, geometry.toStdString()},
                     {MaximizedKey, FWindow->isMaximized() ? "1" : "0"},
                     {SplitterKey, std::to_string(sizes.isEmpty() ? 0 : sizes.first())},
                     {PreviewKey, FPreview->isChecked() ? "1" : "0"},
                     {PreviewWidthKey, std::to_string(previewWidth)}});
  } catch (const std::exception &) {
    // The window is closing: a place that cannot be stored is not worth a question now.
  }
}
