/*
 * Presents the entry tree of a TDataModel to Qt views as a one-column item model. Each index
 * carries a raw pointer to its entry, and the root is never a row: an invalid index stands for it,
 * so its children are the top level. InsertEntry, TakeEntry and MoveEntry wrap each change of the
 * tree in the begin and end calls by which views keep their indexes right, and RenameEntry
 * announces a new title. A tree changed by other means needs Reset, or views go on using pointers
 * to entries that may be gone.
 */
#include "gui/mainwindow/uentrytreemodel.h"

#include "core/notebook/udatamodel.h"
#include "gui/icons/uimagelist.h"

#include <QMimeData>

#include <algorithm>
#include <stdexcept>

namespace {

// The same picture selected or not, as the tree has always shown it.
QIcon SamePictureSelected(const QIcon &source) {
  QIcon icon;
  // Without a pixmap for the Selected mode, Qt would derive a tinted one from the normal picture.
  for (const QSize &size : {QSize(16, 16), QSize(32, 32)}) {
    const QPixmap pixmap = source.pixmap(size);
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
  }
  return icon;
}

} // namespace

TEntryTreeModel::TEntryTreeModel(const QList<QIcon> &images, QObject *parent)
    : QAbstractItemModel(parent) {
  // This order gives FIcons its meaning, 0 closed, 1 open, 2 leaf, and data() relies on the same
  // order.
  const int indexes[] = {imgFolderClosed, imgFolderOpen, imgLeaf};
  for (int i = 0; i < 3; ++i)
    FIcons[i] = SamePictureSelected(images.at(indexes[i]));
}

TEntryTreeModel::~TEntryTreeModel() = default;

void TEntryTreeModel::SetModel(TDataModel *model) {
  beginResetModel();
  FModel = model;
  endResetModel();
}

void TEntryTreeModel::Reset() {
  SetModel(FModel);
}

void TEntryTreeModel::SetExpandedQuery(std::function<bool(const QModelIndex &)> isExpanded) {
  FIsExpanded = std::move(isExpanded);
}

TEntryTreeNode *TEntryTreeModel::Root() const {
  return FModel ? FModel->Root() : nullptr;
}

TEntryTreeNode *TEntryTreeModel::NodeOf(const QModelIndex &parent) const {
  return parent.isValid() ? EntryOf(parent) : Root();
}

// Climbs from the entry to the root, so an entry in a detached subtree gives false. The pointer is
// followed, so the entry must still exist.
bool TEntryTreeModel::Shows(const TEntryTreeNode *entry) const {
  const TEntryTreeNode *root = Root();
  if (!entry || !root || entry == root)
    return false;
  for (const TEntryTreeNode *p = entry->Parent(); p; p = p->Parent())
    if (p == root)
      return true;
  return false;
}

// The entry must have a parent, so this must not be called for the root.
int TEntryTreeModel::RowOf(const TEntryTreeNode *entry) const {
  return entry->Parent()->IndexOfChild(entry);
}

QModelIndex TEntryTreeModel::IndexOf(const TEntryTreeNode *entry) const {
  if (!Shows(entry))
    return {};
  return createIndex(RowOf(entry), 0, const_cast<TEntryTreeNode *>(entry));
}

// Skips the climb that IndexOf makes; the caller must already know that the entry is below the
// root.
QModelIndex TEntryTreeModel::IndexOfShown(const TEntryTreeNode *entry) const {
  return createIndex(RowOf(entry), 0, const_cast<TEntryTreeNode *>(entry));
}

// An index of another model holds a pointer of some other kind, so it is turned away before the
// cast.
TEntryTreeNode *TEntryTreeModel::EntryOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != this)
    return nullptr;
  return static_cast<TEntryTreeNode *>(index.internalPointer());
}

QModelIndex TEntryTreeModel::index(int row, int column, const QModelIndex &parent) const {
  TEntryTreeNode *node = NodeOf(parent);
  if (!node || column != 0 || row < 0 || row >= node->ChildCount())
    return {};
  TEntryTreeNode *child = node->GetChild(row);
  return createIndex(row, 0, child);
}

// A top-level entry gets an invalid parent, as the root has no index. The last test keeps RowOf
// from following a null parent.
QModelIndex TEntryTreeModel::parent(const QModelIndex &child) const {
  const TEntryTreeNode *entry = EntryOf(child);
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  if (!parent || parent == Root() || !parent->Parent())
    return {};
  return createIndex(RowOf(parent), 0, parent);
}

int TEntryTreeModel::rowCount(const QModelIndex &parent) const {
  if (parent.column() > 0)
    return 0;
  const TEntryTreeNode *node = NodeOf(parent);
  return node ? node->ChildCount() : 0;
}

int TEntryTreeModel::columnCount(const QModelIndex &) const {
  return 1;
}

bool TEntryTreeModel::hasChildren(const QModelIndex &parent) const {
  return rowCount(parent) > 0;
}

QVariant TEntryTreeModel::data(const QModelIndex &index, int role) const {
  const TEntryTreeNode *entry = EntryOf(index);
  if (!entry)
    return {};
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromStdString(entry->Title);
  case Qt::DecorationRole:
  case ImageIndexRole: {
    // An entry with children that is expanded gets 1, the open folder; without an expanded query
    // it stays at 0, closed.
    int icon = 2;
    if (entry->ChildCount() > 0)
      icon = FIsExpanded && FIsExpanded(index) ? 1 : 0;
    if (role == ImageIndexRole) {
      const int indexes[] = {imgFolderClosed, imgFolderOpen, imgLeaf};
      return indexes[icon];
    }
    return FIcons[icon];
  }
  default:
    return {};
  }
}

// The invalid index accepts drops too, so an entry can be dropped on the top level.
Qt::ItemFlags TEntryTreeModel::flags(const QModelIndex &index) const {
  if (!EntryOf(index))
    return Qt::ItemIsDropEnabled;
  // Titles change only through the Rename command: nothing is editable in place.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TEntryTreeModel::mimeTypes() const {
  return {QString::fromLatin1(EntryMimeType)};
}

QMimeData *TEntryTreeModel::mimeData(const QModelIndexList &indexes) const {
  if (indexes.isEmpty())
    return nullptr;
  auto *data = new QMimeData;
  // The payload is empty: the format marks an entry drag but does not say which entry it is.
  data->setData(QString::fromLatin1(EntryMimeType), QByteArray());
  return data;
}

Qt::DropActions TEntryTreeModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TEntryTreeModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction;
}

// ---- Changes ----

TEntryTreeNode *TEntryTreeModel::InsertEntry(TEntryTreeNode *parent, int index,
                                             std::unique_ptr<TEntryTreeNode> entry) {
  TEntryTreeNode *node = parent ? parent : Root();
  // Checked before beginInsertRows, since an exception between begin and end would leave the views
  // waiting. An index equal to the child count appends.
  if (!node || !entry || index < 0 || index > node->ChildCount())
    throw std::invalid_argument("TEntryTreeModel::InsertEntry: no place for the entry");
  beginInsertRows(IndexOf(node), index, index);
  TEntryTreeNode *added = node->InsertChild(index, std::move(entry));
  endInsertRows();
  return added;
}

std::unique_ptr<TEntryTreeNode> TEntryTreeModel::TakeEntry(TEntryTreeNode *entry) {
  if (!Shows(entry))
    throw std::invalid_argument("TEntryTreeModel::TakeEntry: the entry is not in the tree");
  // Parent and row are read while the entry is still in place; afterwards the caller owns it.
  TEntryTreeNode *parent = entry->Parent();
  const int row = RowOf(entry);
  beginRemoveRows(IndexOf(parent), row, row);
  std::unique_ptr<TEntryTreeNode> taken = parent->RemoveChild(entry);
  endRemoveRows();
  return taken;
}

bool TEntryTreeModel::MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *newParent, int index) {
  if (!FModel || !FModel->CanMoveNode(entry, newParent, index))
    return false;
  TEntryTreeNode *oldParent = entry->Parent();
  TEntryTreeNode *parent = newParent ? newParent : Root();
  const int from = RowOf(entry);
  // The target row is counted as if the entry had already left. With A, B, C, D under one parent,
  // moving A to the end gives 4 - 1 = 3, and Qt, which still counts A, is told 4.
  const int to =
      index == TDataModel::MoveToEnd ? parent->ChildCount() - (oldParent == parent ? 1 : 0) : index;
  // Qt counts the destination before the row leaves; a move to the place it has is no change.
  const bool samePlace = oldParent == parent && to == from;
  // Qt refuses a move onto the same place, and endMoveRows must not follow a refused begin.
  if (!samePlace)
    beginMoveRows(IndexOf(oldParent), from, from, IndexOf(parent),
                  oldParent == parent && to > from ? to + 1 : to);
  FModel->MoveNode(entry, newParent, index);
  if (!samePlace)
    endMoveRows();
  return true;
}

void TEntryTreeModel::RenameEntry(TEntryTreeNode *entry, const std::string &title) {
  if (FModel)
    FModel->RenameNode(entry, title);
  const QModelIndex index = IndexOf(entry);
  if (index.isValid())
    emit dataChanged(index, index, {Qt::DisplayRole});
}

// The folder picture depends on the view's expanded state, which this model cannot watch, so a
// change of it has to be reported here.
void TEntryTreeModel::IconChanged(const QModelIndex &index) {
  if (EntryOf(index))
    emit dataChanged(index, index, {Qt::DecorationRole, ImageIndexRole});
}
