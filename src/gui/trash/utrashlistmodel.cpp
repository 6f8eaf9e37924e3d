/*
 * Presents the trash as table rows by reversing its item order, and works out an item's place text
 * only when a view first asks for it. Refresh sizes the two caches to the trash's count and data
 * fills them through PlaceText; both are indexed by trash item, not by row. Row lookups pass
 * through ItemOfRow, which compares the remembered count with the trash's present one, so after an
 * addition or removal the cells stay blank until the next Refresh.
 */
#include "gui/trash/utrashlistmodel.h"

#include "core/notebook/udatamodel.h"
#include "gui/i18n/umessagesqt.h"

#include <QDateTime>
#include <QLocale>

TTrashListModel::TTrashListModel(std::function<TDataModel *()> model, QObject *parent)
    : QAbstractTableModel(parent), FModel(std::move(model)) {
  Refresh();
}

void TTrashListModel::Refresh() {
  beginResetModel();
  const TDataModel *model = FModel();
  FCount = model ? model->Trash().Count() : 0;
  FPlaces.assign(static_cast<std::size_t>(FCount), QString());
  FPlaceKnown.assign(static_cast<std::size_t>(FCount), false);
  endResetModel();
}

void TTrashListModel::Clear() {
  beginResetModel();
  FCount = 0;
  FPlaces.clear();
  FPlaceKnown.clear();
  endResetModel();
}

int TTrashListModel::ItemOfRow(int row) const {
  const TDataModel *model = FModel();
  if (!model || row < 0 || row >= FCount || FCount != model->Trash().Count())
    return -1;
  // With a count of 5, row 0 shows item 4 and row 4 shows item 0.
  return FCount - 1 - row;
}

TEntryTreeNode *TTrashListModel::EntryOfRow(int row) const {
  const int item = ItemOfRow(row);
  return item < 0 ? nullptr : FModel()->Trash().Item(item).Entry.get();
}

int TTrashListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : FCount;
}

int TTrashListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

// Walks up from the restore parent and stops before the root, whose title is left out. Prepending
// puts the outermost title first: a parent B inside A gives "A / B". An item that goes back
// directly under the root leaves the list empty and gets the top-level text.
QString TTrashListModel::PlaceText(int item) const {
  const TDataModel &model = *FModel();
  const TRestorePlace place = RestorePlace(model, item);
  QStringList titles;
  for (const TEntryTreeNode *p = place.Parent; p && p->Parent(); p = p->Parent())
    titles.prepend(QString::fromStdString(p->Title));
  if (titles.isEmpty())
    return TranslateQ("trash.toplevel");
  return titles.join(QStringLiteral(" / "));
}

QVariant TTrashListModel::data(const QModelIndex &index, int role) const {
  const int item = ItemOfRow(index.row());
  if (item < 0 || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
    return {};
  const TTrashedEntry &trashed = FModel()->Trash().Item(item);
  switch (index.column()) {
  case TitleColumn:
    return QString::fromStdString(trashed.Entry->Title);
  case PlaceColumn: {
    const auto at = static_cast<std::size_t>(item);
    if (!FPlaceKnown[at]) {
      FPlaces[at] = PlaceText(item);
      FPlaceKnown[at] = true;
    }
    return FPlaces[at];
  }
  case DeletedColumn:
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(trashed.Deleted), QLocale::ShortFormat);
  default:
    return {};
  }
}

QVariant TTrashListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  // The keys stand in the order of TColumn, so a new column needs its key at the same position.
  static const char *const keys[] = {"trash.column.title", "trash.column.place",
                                     "trash.column.deleted"};
  return section >= 0 && section < ColumnCount ? TranslateQ(keys[section]) : QVariant();
}
