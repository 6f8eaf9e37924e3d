#pragma once
// The tree view of the main window and the delegate that draws its items.

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <optional>

class QMenu;

// Drags and drops go through TreeDragOver/TreeDragDrop instead of Qt's own item move: a node may
// be dropped only onto another node of this view, and the drop is handed on (NodeDropped). A right
// click, or Shift+F10, opens the popup menu without selecting.
//
// A notebook may nest entries hundreds of levels deep. Qt draws every level of a row's
// indentation, seen or not, and walks the row's ancestors to do it; on a deep row that is most of
// the cost of painting the tree. Rows indented past the visible part are drawn here instead,
// level by level as Qt draws them, but only the levels that can be seen.
class TEntryTreeView : public QTreeView {
  Q_OBJECT
public:
  explicit TEntryTreeView(QWidget *parent = nullptr);
  // The menu the right click and Shift+F10 open (not owned).
  void SetPopupMenu(QMenu *menu);
  // source: the widget the drag came from (null when it came from another program); x, y in the
  // viewport.
  bool TreeDragOver(QObject *source, int x, int y) const;
  void TreeDragDrop(QObject *source, int x, int y);
  // Many nodes are about to be expanded or collapsed: lay the rows out once afterwards instead of
  // after each.
  void LayOutLater() { scheduleDelayedItemsLayout(); }
  // Draws every row with Qt's own branch drawing, deep or not (to compare the two).
  void SetDrawEveryLevel(bool every) { FDrawEveryLevel = every; }
  // A new notebook (or none): the pictures of the old one's titles go with it.
  void reset() override;

signals:
  // The node being dragged was dropped onto target.
  void NodeDropped(const QModelIndex &target);

protected:
  void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
  void paintEvent(QPaintEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  // At the current node, or at the top without one.
  void ShowPopupMenu();

  QMenu *FPopupMenu = nullptr;
  bool FDrawEveryLevel = false;
  std::optional<QPoint> FPointer; // over the rows, while a paint lasts
};

// Draws the items of the tree as QStyledItemDelegate does, with less work:
// - an item wholly outside the visible part of the view (indented out of sight) is not drawn;
// - a plain item (not selected, under the pointer or with the focus) is kept as a picture of its
//   row, so that drawing the rows again after a change (which for titles in scripts that need
//   other fonts costs far more than the change) copies pictures. Replacing the delegate forgets
//   them all.
class TEntryTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  void Forget() { FPictures.clear(); }

private:
  mutable QCache<QString, QPixmap> FPictures{4 << 20}; // at most 4 MiB of pictures
};
