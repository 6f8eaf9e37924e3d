#pragma once
// TBacklinksPanel: a small list under the tree of the entries that link to the selected one;
// clicking (or Enter on) one goes there. It reads the links only while it is shown.

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;
class TEntryLinks;
class TEntryTreeNode;

class TBacklinksPanel : public QWidget {
  Q_OBJECT
public:
  // current: the selected entry (null: none).
  TBacklinksPanel(TEntryLinks &links, std::function<TEntryTreeNode *()> current, QWidget *parent);

  // The selection or the links changed: the list follows (now when shown, else once shown).
  void Refresh();
  QListWidget *List() const { return FList; }

signals:
  void EntryChosen(TEntryTreeNode *entry);

protected:
  void showEvent(QShowEvent *event) override;

private:
  void Choose(QListWidgetItem *item);

  TEntryLinks &FLinks;
  std::function<TEntryTreeNode *()> FCurrent;
  QLabel *FCaption;
  QListWidget *FList;
  // Brings Refresh back while the links of a large notebook are first read, a slice a turn.
  QTimer *FReading;
  bool FStale = true;
};
