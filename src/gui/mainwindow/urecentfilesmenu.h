#pragma once
// TRecentFilesMenu: the recent-files submenu of the File menu, built from the stored list. A
// listed file that exists is handed on (OpenRequested); a missing one is reported and dropped.

#include <QObject>
#include <QString>

#include <string>

class IDialogSeam;
class QAction;
class QMenu;
class QWidget;

class TRecentFilesMenu : public QObject {
  Q_OBJECT
public:
  // window: the parent of the questions (seam) and of this object.
  TRecentFilesMenu(QMenu *menu, QWidget *window, IDialogSeam *seam);

  // Builds the menu from the stored list; raises when the settings cannot be read or written.
  void Rebuild();
  // Puts fileName first in the stored list and in the menu; raises as Rebuild.
  void Add(const std::string &fileName);
  // The menu's clear item: empties the list.
  void Clear();

signals:
  void OpenRequested(const QString &fileName);
  // The settings could not be read or written; reason: why.
  void SettingsFailed(const QString &reason);

private:
  void ItemClicked(QAction *item);

  QMenu *FMenu;
  QWidget *FWindow;
  IDialogSeam *FSeam;
};
