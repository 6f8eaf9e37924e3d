#include "gui/dialogs/ufiledialoglocale.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace {

// The columns of QFileSystemModel.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

} // namespace

QVariant TInterfaceLocaleColumns::data(const QModelIndex &index, int role) const {
  const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
  if (role != Qt::DisplayRole || !files || !index.isValid())
    return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  if (index.column() == DateColumn)
    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  if (index.column() == SizeColumn && !files->isDir(source))
    return QLocale().formattedDataSize(files->size(source));
  return QIdentityProxyModel::data(index, role);
}

void UseInterfaceLocale(QFileDialog &dialog) {
  // The desktop's own dialog speaks the system's language; where the program speaks another, Qt's
  // dialog takes its place, so that one window does not mix two languages.
  if (QLocale().language() != QLocale::system().language())
    dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The proxy is the dialog's child and goes with it.
  dialog.setLocale(QLocale());
  dialog.setProxyModel(new TInterfaceLocaleColumns(&dialog));
}
