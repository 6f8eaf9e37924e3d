#pragma once
// TTrashListModel: the notebook's trash as a table for the Trash window: title, where it goes back
// (the path of titles of its restore place) and when it was deleted, newest first. It holds only
// the texts of the rows a view has asked for, so a trash of ten thousand entries opens at once;
// Refresh() starts afresh after the trash or the tree changed.

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TDataModel;
class TEntryTreeNode;

class TTrashListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn { TitleColumn, PlaceColumn, DeletedColumn, ColumnCount };
  // model: the notebook shown (nullptr while there is none), asked each time.
  explicit TTrashListModel(std::function<TDataModel *()> model, QObject *parent = nullptr);

  void Refresh();
  // Shows nothing, without asking the notebook (the lock is taking it away).
  void Clear();
  // The trash item a row shows (rows are newest first), or -1.
  int ItemOfRow(int row) const;
  // The trashed entry of a row, or nullptr.
  TEntryTreeNode *EntryOfRow(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  QString PlaceText(int item) const;

  std::function<TDataModel *()> FModel;
  int FCount = 0;
  mutable std::vector<QString> FPlaces; // per item, filled as rows are shown
  mutable std::vector<bool> FPlaceKnown;
};
