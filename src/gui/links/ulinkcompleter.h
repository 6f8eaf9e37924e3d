#pragma once
// TLinkCompleter: typing "[[" in the editor offers the entries to link to in a list over the
// editor (a QCompleter popup), narrowed by what follows the brackets; Enter or Tab (or a click)
// writes the chosen link's target and closes it with "]]", Escape closes the list.

#include <QObject>

class QCompleter;
class QStringListModel;
class TEntryLinks;
class THushleafEditor;

class TLinkCompleter : public QObject {
  Q_OBJECT
public:
  TLinkCompleter(THushleafEditor *editor, TEntryLinks &links);

  QCompleter *Completer() const { return FCompleter; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ContentsChange(int position, int removed, int added);
  // The text typed after an open "[[" up to the cursor; false when the cursor is in none.
  bool OpenLinkPrefix(QString &prefix) const;
  void Insert(const QString &target);

  THushleafEditor *FEditor;
  TEntryLinks &FLinks;
  QCompleter *FCompleter;
  QStringListModel *FTargets;
  bool FStale = true; // the targets are made again before the list next opens
};
