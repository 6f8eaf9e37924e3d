#pragma once
// TEditorLinkClicks: Ctrl+click on a link to an entry ("[[...]]") in the editor goes to that
// entry; with Ctrl held the pointer over such a link turns into a hand.

#include <QObject>

class QPoint;
class TEntryLinks;
class THushleafEditor;

class TEditorLinkClicks : public QObject {
  Q_OBJECT
public:
  TEditorLinkClicks(THushleafEditor *editor, TEntryLinks &links);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The link under point of the editor's viewport ("[[...]]" as written), or empty.
  std::string LinkAt(const QPoint &point) const;

  THushleafEditor *FEditor;
  TEntryLinks &FLinks;
};
