// TEntryTreeView and TEntryTreeDelegate: the main window's tree of entries.
#include "gui/mainwindow/uentrytreeview.h"

#include "core/notebook/uentrytreenode.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/platform/uscrollbarbands.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>

#include <memory>

TEntryTreeView::TEntryTreeView(QWidget *parent) : QTreeView(parent) {
  // Titles change only through the Rename command.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of text beside a 16-pixel icon: the view need not measure each.
  setUniformRowHeights(true);
  setItemDelegate(new TEntryTreeDelegate(this));
  DrawScrollBarInBands(this);
}

void TEntryTreeView::SetPopupMenu(QMenu *menu) {
  FPopupMenu = menu;
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { FPopupMenu->popup(viewport()->mapToGlobal(pos)); });
  auto *popupKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  popupKey->setContext(Qt::WidgetShortcut);
  connect(popupKey, &QShortcut::activated, this, &TEntryTreeView::ShowPopupMenu);
}

void TEntryTreeView::ShowPopupMenu() {
  QPoint at(0, 0);
  const QRect rect = visualRect(currentIndex());
  if (rect.isValid())
    at = rect.bottomLeft();
  FPopupMenu->popup(viewport()->mapToGlobal(at));
}

bool TEntryTreeView::TreeDragOver(QObject *source, int x, int y) const {
  return source == this && indexAt(QPoint(x, y)).isValid();
}

void TEntryTreeView::TreeDragDrop(QObject *source, int x, int y) {
  (void)source;
  const QModelIndex target = indexAt(QPoint(x, y));
  if (target.isValid())
    emit NodeDropped(target);
}

void TEntryTreeView::reset() {
  QTreeView::reset();
  if (auto *delegate = qobject_cast<TEntryTreeDelegate *>(itemDelegate()))
    delegate->Forget();
}

void TEntryTreeView::drawBranches(QPainter *painter, const QRect &rect,
                                  const QModelIndex &index) const {
  const int indent = indentation();
  const QRect visible = viewport()->rect();
  const auto *entries = qobject_cast<const TEntryTreeModel *>(model());
  const TEntryTreeNode *entry = entries ? entries->EntryOf(index) : nullptr;
  if (FDrawEveryLevel || indent <= 0 || !entry ||
      (rect.left() >= visible.left() && rect.right() <= visible.right())) {
    QTreeView::drawBranches(painter, rect, index);
    return;
  }

  // The row is drawn as Qt draws it: one primitive per level, the innermost (the row's own, with
  // its expand arrow) first, then outwards, each telling whether a later sibling follows at that
  // level. Levels out of sight are skipped without looking them up.
  const bool reverse = isRightToLeft();
  const int levels = rect.width() / indent;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QStyle::State common = QStyle::State_None;
  if (isEnabled())
    common |= QStyle::State_Enabled;
  if (hasFocus())
    common |= QStyle::State_Active;
  if (selectionModel() && selectionModel()->isSelected(index))
    common |= QStyle::State_Selected;
  if (alternatingRowColors() && uniformRowHeights()) {
    const int height = rowHeight(index);
    const int row = height > 0 ? (rect.top() + verticalOffset()) / height : 0;
    option.features.setFlag(QStyleOptionViewItem::Alternate, row & 1);
  }
  // The pointer over this row lights its branches where the style shows the row as one. Where
  // it is was looked up once for the paint (asking the display costs a round trip).
  bool hovered = false;
  const bool pointerInside = FPointer.has_value();
  const QPoint mouse = FPointer.value_or(QPoint(-1, -1));
  if (pointerInside && rect.top() <= mouse.y() && mouse.y() <= rect.bottom())
    hovered = selectionBehavior() == QAbstractItemView::SelectRows && option.showDecorationSelected;
  const QPoint oldOrigin = painter->brushOrigin();
  if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
    painter->setBrushOrigin(QPoint(0, verticalOffset()));

  const TEntryTreeNode *current = entry; // the entry whose line the level continues
  for (int level = 0; level < levels && current && current->Parent(); ++level) {
    const int left =
        reverse ? rect.left() + level * indent : rect.left() + rect.width() - (level + 1) * indent;
    const QRect primitive(left, rect.top(), indent, rect.height());
    if (primitive.right() >= visible.left() && primitive.left() <= visible.right()) {
      const TEntryTreeNode *parent = current->Parent();
      const bool laterSibling = parent->IndexOfChild(current) < parent->ChildCount() - 1;
      option.rect = primitive;
      option.state = common;
      option.state.setFlag(QStyle::State_Sibling, laterSibling);
      if (level == 0) {
        option.state |= QStyle::State_Item;
        option.state.setFlag(QStyle::State_Children, entry->ChildCount() > 0);
        option.state.setFlag(QStyle::State_Open, isExpanded(index));
      }
      option.state.setFlag(QStyle::State_MouseOver,
                           hovered || (level == 0 && pointerInside && primitive.contains(mouse)));
      style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
    }
    current = current->Parent();
  }
  painter->setBrushOrigin(oldOrigin);
}

void TEntryTreeView::paintEvent(QPaintEvent *event) {
  FPointer.reset();
  if (viewport()->underMouse() && viewport()->testAttribute(Qt::WA_Hover))
    FPointer = viewport()->mapFromGlobal(QCursor::pos());
  QTreeView::paintEvent(event);
}

void TEntryTreeView::dragEnterEvent(QDragEnterEvent *event) {
  // Only our own nodes may be dragged here; Qt's item move is never used.
  if (event->source() == this)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TEntryTreeView::dragMoveEvent(QDragMoveEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (TreeDragOver(event->source(), pos.x(), pos.y()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TEntryTreeView::dropEvent(QDropEvent *event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  TreeDragDrop(event->source(), pos.x(), pos.y());
  // A copy action: the view must not remove the dragged rows itself after the drag ends.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TEntryTreeView::mousePressEvent(QMouseEvent *event) {
  // A right click opens the popup menu for the entry already selected; it selects nothing.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeView::mousePressEvent(event);
}

void TEntryTreeView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

void TEntryTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
  if (!view) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  if (!option.rect.intersects(view->viewport()->rect()))
    return;
  // A plain item lies on the view's own background, which the picture is painted on too, so
  // the copied pixels are the ones drawing would give.
  constexpr QStyle::State marks =
      QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus;
  const QBrush background = view->viewport()->palette().brush(
      option.features & QStyleOptionViewItem::Alternate ? QPalette::AlternateBase : QPalette::Base);
  const qreal ratio = painter->device()->devicePixelRatioF();
  if ((option.state & marks) || background.style() != Qt::SolidPattern || option.rect.isEmpty() ||
      !painter->transform().isAffine() || painter->transform().isScaling()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  const QString key =
      index.data(Qt::DisplayRole).toString() + QChar(0) + QString::number(icon.cacheKey()) + u' ' +
      QString::number(option.rect.width()) + u' ' + QString::number(option.rect.height()) + u' ' +
      QString::number(static_cast<int>(option.state)) + u' ' +
      QString::number(static_cast<int>(option.features)) + u' ' +
      QString::number(static_cast<int>(option.direction)) + u' ' +
      QString::number(option.palette.cacheKey()) + u' ' +
      QString::number(background.color().rgba()) + u' ' + option.font.key() + u' ' +
      QString::number(ratio);
  if (const QPixmap *known = FPictures.object(key)) {
    painter->drawPixmap(option.rect.topLeft(), *known);
    return;
  }
  auto picture = std::make_unique<QPixmap>(option.rect.size() * ratio);
  picture->setDevicePixelRatio(ratio);
  picture->fill(background.color());
  {
    QPainter onPicture(picture.get());
    QStyleOptionViewItem at = option;
    at.rect.moveTo(0, 0);
    QStyledItemDelegate::paint(&onPicture, at, index);
  }
  painter->drawPixmap(option.rect.topLeft(), *picture);
  const qsizetype bytes = picture->width() * picture->height() * 4;
  FPictures.insert(key, picture.release(), bytes);
}
