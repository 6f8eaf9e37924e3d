#pragma once
// Qt's own file dialog writes file dates and sizes in the system's locale, whatever language the
// program speaks. TInterfaceLocaleColumns puts the dialog's list through a proxy that writes them
// in the interface language's locale (QLocale(), which follows the language setting).

#include <QIdentityProxyModel>

class QFileDialog;

class TInterfaceLocaleColumns : public QIdentityProxyModel {
  Q_OBJECT
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex &index, int role) const override;
};

// Gives dialog the interface language's locale for its dates and sizes (Qt's own dialog in place
// of the desktop's where the two languages differ).
void UseInterfaceLocale(QFileDialog &dialog);
