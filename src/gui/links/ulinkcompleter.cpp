/*
 * Offers link targets while a link is being typed and writes the chosen one into the text. Each
 * change to the document reaches ContentsChange, which reads the unfinished link before the cursor
 * and shows, narrows or hides the popup. A choice reaches Insert from the completer's activated
 * signal or from the key filter on the popup. Insert reads the prefix from the text again, so no
 * position is kept between the two.
 */
#include "gui/links/ulinkcompleter.h"

#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/links/uentrylinks.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

TLinkCompleter::TLinkCompleter(THushleafEditor *editor, TEntryLinks &links)
    : QObject(editor), FEditor(editor), FLinks(links), FCompleter(new QCompleter(this)),
      FTargets(new QStringListModel(this)) {
  FCompleter->setModel(FTargets);
  FCompleter->setWidget(editor);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setFilterMode(Qt::MatchContains);
  FCompleter->setMaxVisibleItems(10);
  FCompleter->popup()->setObjectName(QStringLiteral("FLinkCompletions"));
  FCompleter->popup()->setAccessibleName(TranslateQ("links.completer.accessible"));
  // Ours runs before the completer's own filter, which would first give Enter to the editor.
  FCompleter->popup()->installEventFilter(this);
  connect(FCompleter, qOverload<const QString &>(&QCompleter::activated), this,
          &TLinkCompleter::Insert);
  connect(editor->document(), &QTextDocument::contentsChange, this,
          &TLinkCompleter::ContentsChange);
  connect(&links, &TEntryLinks::Changed, this, [this] { FStale = true; });
}

// Looks only at the cursor's own block, so a link cannot begin on an earlier line. With "see [[No"
// before the cursor, the brackets are at 4 and prefix becomes "No"; "![[No" and "\[[No" give
// false. prefix may be filled even when the result is false.
bool TLinkCompleter::OpenLinkPrefix(QString &prefix) const {
  const QTextCursor cursor = FEditor->textCursor();
  const QString before = cursor.block().text().left(cursor.positionInBlock());
  const qsizetype open = before.lastIndexOf(QStringLiteral("[["));
  if (open < 0 || (open > 0 && (before[open - 1] == u'!' || before[open - 1] == u'\\')))
    return false;
  prefix = before.mid(open + 2);
  // Past the target (a shown text) or past the end of the link: nothing to complete.
  return !prefix.contains(u']') && !prefix.contains(u'|') && !prefix.contains(u'[');
}

void TLinkCompleter::ContentsChange(int, int removed, int added) {
  // Only typing: a text put in whole (another entry shown) or a paste opens nothing.
  const bool typing = FEditor->hasFocus() || FCompleter->popup()->isVisible();
  if (!typing || added > 2 || removed > 2 || FEditor->Loading()) {
    FCompleter->popup()->hide();
    return;
  }
  QString prefix;
  if (!OpenLinkPrefix(prefix)) {
    FCompleter->popup()->hide();
    return;
  }
  // Changed only sets the flag; the list is fetched here, when a link is really being typed.
  if (FStale) {
    FTargets->setStringList(FLinks.Targets());
    FStale = false;
  }
  FCompleter->setCompletionPrefix(prefix);
  if (FCompleter->completionCount() == 0) {
    FCompleter->popup()->hide();
    return;
  }
  // The popup takes its width from this rectangle, and the cursor's own is too narrow for the
  // targets.
  QRect rect = FEditor->cursorRect();
  rect.setWidth(FCompleter->popup()->sizeHintForColumn(0) +
                FCompleter->popup()->verticalScrollBar()->sizeHint().width());
  FCompleter->complete(rect);
}

bool TLinkCompleter::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FCompleter->popup() && event->type() == QEvent::KeyPress &&
      FCompleter->popup()->isVisible()) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
      const QModelIndex current = FCompleter->popup()->currentIndex();
      // With no row highlighted, the completer's current match is taken, so Enter works without an
      // arrow key first.
      const QString target =
          current.isValid() ? current.data().toString() : FCompleter->currentCompletion();
      FCompleter->popup()->hide();
      Insert(target);
      return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Backtab) {
      FCompleter->popup()->hide();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TLinkCompleter::Insert(const QString &target) {
  QString prefix;
  if (target.isEmpty() || !OpenLinkPrefix(prefix))
    return;
  QTextCursor cursor = FEditor->textCursor();
  // One edit block, so that the target and its brackets are undone together.
  cursor.beginEditBlock();
  // The whole prefix is replaced, not continued: a match may lie anywhere in the target and differ
  // in case. With "[[ote" and the target "Notes" the text becomes "[[Notes]]", the cursor after
  // the brackets.
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(prefix.size()));
  cursor.insertText(target);
  // The closing brackets, unless they are already there.
  const QString after = cursor.block().text().mid(cursor.positionInBlock(), 2);
  if (after != QStringLiteral("]]"))
    cursor.insertText(QStringLiteral("]]"));
  else
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
  cursor.endEditBlock();
  FEditor->setTextCursor(cursor);
}
