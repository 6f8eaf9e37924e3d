#pragma once
// TEntryTreeModel: the entries of a notebook as a Qt item model, for the main window's tree view.
// It holds nothing of its own: every index refers to its TEntryTreeNode, the view asks for rows
// and titles only of the nodes it shows, and a change of the tree is told to the view as the one
// change it is (a row inserted, removed or moved, a title changed), so its cost does not grow with
// the notebook. Whoever changes the tree while a view shows it does so through the operations
// below; a change made behind the model's back needs Reset().
//
// Icons: a node with children shows 12 while its view has it expanded and 11 while collapsed, a
// node without children 13 (the indexes of the main window's image list), the same selected or
// not. The view's expanded state comes from the query given to SetExpandedQuery; the owner calls
// IconChanged when it changes.

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>
#include <memory>
#include <string>

class TDataModel;
class TEntryTreeNode;

class TEntryTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // data() for this role: the image-list index of the node's icon.
  static constexpr int ImageIndexRole = Qt::UserRole + 1;
  // The MIME type of a drag of entries; it carries no data (the window knows what is dragged).
  static constexpr const char *EntryMimeType = "application/x-hushleaf-entry";

  // images: the main window's image list (the tree uses 11, 12 and 13).
  explicit TEntryTreeModel(const QList<QIcon> &images, QObject *parent = nullptr);
  ~TEntryTreeModel() override;

  // Shows model's entries (not owned; null shows nothing); every view starts afresh.
  void SetModel(TDataModel *model);
  TDataModel *Model() const { return FModel; }
  // Starts every view afresh after the tree was changed without the operations below.
  void Reset();
  void SetExpandedQuery(std::function<bool(const QModelIndex &)> isExpanded);

  // The index of an entry of the shown tree; invalid for null, the root and an entry outside it.
  QModelIndex IndexOf(const TEntryTreeNode *entry) const;
  // The same for an entry known to be shown, without looking up to the root.
  QModelIndex IndexOfShown(const TEntryTreeNode *entry) const;
  // The entry an index of this model refers to; null for an invalid or foreign index.
  TEntryTreeNode *EntryOf(const QModelIndex &index) const;
  // True when entry lies below the shown root.
  bool Shows(const TEntryTreeNode *entry) const;

  // ---- Changes of the tree, each told to the views ----
  // Puts a detached entry (with its subtree) at index among parent's children (the root's when
  // parent is null); returns it.
  TEntryTreeNode *InsertEntry(TEntryTreeNode *parent, int index,
                              std::unique_ptr<TEntryTreeNode> entry);
  // Takes entry out of the tree with its subtree and hands it over, detached.
  std::unique_ptr<TEntryTreeNode> TakeEntry(TEntryTreeNode *entry);
  // TDataModel::MoveNode with the same arguments and result.
  bool MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *newParent, int index);
  void RenameEntry(TEntryTreeNode *entry, const std::string &title);
  // The node's expanded state changed: its icon follows.
  void IconChanged(const QModelIndex &index);

  // ---- QAbstractItemModel ----
  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  bool hasChildren(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

private:
  TEntryTreeNode *Root() const;
  TEntryTreeNode *NodeOf(const QModelIndex &parent) const; // the root for an invalid index
  // entry's position among its parent's children.
  int RowOf(const TEntryTreeNode *entry) const;

  TDataModel *FModel = nullptr;
  QIcon FIcons[3]; // collapsed, expanded, leaf
  std::function<bool(const QModelIndex &)> FIsExpanded;
};
