#pragma once
// TWindowPlacement: the main window's size, place, splitter and preview kept between starts, and
// the window centred on its screen when it first shows without a stored place.

class QAction;
class QMainWindow;
class QSplitter;
class QWidget;

class TWindowPlacement {
public:
  // The tree's width before the user sets one.
  static constexpr int DefaultTreeWidth = 320;

  // editor: the splitter's part that takes the room the tree leaves; preview: the action that
  // shows the Markdown preview.
  TWindowPlacement(QMainWindow *window, QSplitter *splitter, QWidget *editor, QAction *preview);

  void Restore();
  // The window is closing.
  void Save();
  // The window shows: the first time, the panes get their stored widths, and without a stored
  // place the window is fitted to its screen and centred; returns true the first time.
  bool CentreOnFirstShow();

private:
  // The stored widths of the tree and the preview, the editor taking the rest.
  void ApplyPanes();

  QMainWindow *FWindow;
  QSplitter *FSplitter;
  QWidget *FEditor;
  QAction *FPreview;
  bool FPlaced = false;
  bool FShown = false;
  int FTreeWidth = DefaultTreeWidth; // stored, or the default
  int FPreviewWidth = 0;             // stored; 0: none
};
