#include "gui/mainwindow/urecentfilesmenu.h"

#include "core/settings/usettings.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"

#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include <exception>

namespace {

QString FileNamePart(const QString &path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

TRecentFilesMenu::TRecentFilesMenu(QMenu *menu, QWidget *window, IDialogSeam *seam)
    : QObject(window), FMenu(menu), FWindow(window), FSeam(seam) {
  // Two files of the same name are told apart by the full path in their tool tips, which a Qt
  // menu hides unless told to show them.
  FMenu->setToolTipsVisible(true);
}

void TRecentFilesMenu::Add(const std::string &fileName) {
  AddRecentFile(fileName);
  Rebuild();
}

void TRecentFilesMenu::Rebuild() {
  // The clicked item may be the one asking for the rebuild: free the old items later.
  for (QAction *item : FMenu->actions()) {
    FMenu->removeAction(item);
    item->deleteLater();
  }
  const std::vector<std::string> files = GetRecentFiles();
  if (files.empty()) {
    QAction *empty = FMenu->addAction(TranslateQ("menu.file.recent.empty"));
    empty->setEnabled(false);
    return;
  }
  for (const std::string &file : files) {
    const QString path = FileNameFromLocal(file);
    QString caption = FileNamePart(path);
    // A single "&" would mark an accelerator.
    caption.replace(u'&', QStringLiteral("&&"));
    QAction *item = FMenu->addAction(caption);
    item->setToolTip(path);
    item->setStatusTip(path);
    connect(item, &QAction::triggered, this, [this, item] { ItemClicked(item); });
  }
  FMenu->addSeparator();
  QAction *clear = FMenu->addAction(TranslateQ("menu.file.recent.clear"));
  connect(clear, &QAction::triggered, this, &TRecentFilesMenu::Clear);
}

void TRecentFilesMenu::ItemClicked(QAction *item) {
  const QString path = item->statusTip();
  if (QFileInfo::exists(path)) {
    emit OpenRequested(path);
    return;
  }
  FSeam->MessageBox(FWindow, TMsgKind::Error, TranslateQ("dialog.error.title"),
                    TranslateFmtQ("menu.file.recent.notfound", FileNamePart(path)),
                    TMsgButtons::OK);
  // Dropping the path rewrites the settings file.
  try {
    Rebuild();
  } catch (const std::exception &e) {
    emit SettingsFailed(ErrorText(e));
  }
}

void TRecentFilesMenu::Clear() {
  // An error escaping a menu handler would end the program with the notebook unsaved.
  try {
    ClearRecentFiles();
  } catch (const std::exception &e) {
    emit SettingsFailed(ErrorText(e));
  }
  try {
    Rebuild();
  } catch (const std::exception &e) {
    emit SettingsFailed(ErrorText(e));
  }
}
