// TMainForm: the recent-files submenu of the File menu.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/settings/usettings.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"

#include <QFileInfo>
#include <QMenu>

#include <exception>

namespace {

QString FileNamePart(const QString &path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

void TMainForm::BuildRecentMenu() {
  QMenu *menu = ui->MenuFileRecent;
  // Two files of the same name are told apart by the full path in their tool tips, which a Qt
  // menu hides unless told to show them.
  menu->setToolTipsVisible(true);
  // The clicked item may be the one asking for the rebuild: free the old items later.
  for (QAction *item : menu->actions()) {
    menu->removeAction(item);
    item->deleteLater();
  }
  const std::vector<std::string> files = GetRecentFiles();
  if (files.empty()) {
    QAction *empty = menu->addAction(TranslateQ("menu.file.recent.empty"));
    empty->setEnabled(false);
    return;
  }
  for (const std::string &file : files) {
    const QString path = FileNameFromLocal(file);
    QString caption = FileNamePart(path);
    // A single "&" would mark an accelerator.
    caption.replace(u'&', QStringLiteral("&&"));
    QAction *item = menu->addAction(caption);
    item->setToolTip(path);
    item->setStatusTip(path);
    connect(item, &QAction::triggered, this, [this, item] { RecentFileClick(item); });
  }
  menu->addSeparator();
  QAction *clear = menu->addAction(TranslateQ("menu.file.recent.clear"));
  connect(clear, &QAction::triggered, this, &TMainForm::ClearRecentClick);
}

void TMainForm::RecentFileClick(QAction *item) {
  const QString path = item->statusTip();
  const QFileInfo info(path);
  if (info.exists()) {
    if (ConfirmSave() != TMsgAnswer::Cancel)
      OpenFile(path);
    return;
  }
  FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                    TranslateFmtQ("menu.file.recent.notfound", FileNamePart(path)),
                    TMsgButtons::OK);
  // Dropping the path rewrites the settings file.
  try {
    BuildRecentMenu();
  } catch (const std::exception &e) {
    ReportSettingsError(ErrorText(e));
  }
}

void TMainForm::ClearRecentClick() {
  // An error escaping a menu handler would end the program with the notebook unsaved.
  try {
    ClearRecentFiles();
  } catch (const std::exception &e) {
    ReportSettingsError(ErrorText(e));
  }
  try {
    BuildRecentMenu();
  } catch (const std::exception &e) {
    ReportSettingsError(ErrorText(e));
  }
}
