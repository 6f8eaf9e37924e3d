#include "gui/links/ueditorlinkclicks.h"

#include "core/notebook/ulinks.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/links/uentrylinks.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTimer>

#include <string>

TEditorLinkClicks::TEditorLinkClicks(THushleafEditor *editor, TEntryLinks &links)
    : QObject(editor), FEditor(editor), FLinks(links) {
  FEditor->viewport()->installEventFilter(this);
  FEditor->viewport()->setMouseTracking(true);
}

std::string TEditorLinkClicks::LinkAt(const QPoint &point) const {
  const QTextCursor cursor = FEditor->cursorForPosition(point);
  const QString line = cursor.block().text();
  if (!line.contains(QStringLiteral("[[")))
    return {};
  // The whole text says whether the line lies in a code block; most lines hold no link at all.
  const QString text = FEditor->toPlainText();
  const std::string bytes = text.toStdString();
  const std::size_t at = text.left(cursor.position()).toStdString().size();
  TEntryLink link;
  // A click right of a link's last "]" still lands on it.
  if (!EntryLinkAt(bytes, at, link) && !(at > 0 && EntryLinkAt(bytes, at - 1, link)))
    return {};
  return bytes.substr(link.Begin, link.End - link.Begin);
}

bool TEditorLinkClicks::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseMove) {
    const auto *move = static_cast<QMouseEvent *>(event);
    const bool onLink =
        (move->modifiers() & Qt::ControlModifier) && !LinkAt(move->position().toPoint()).empty();
    FEditor->viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
  } else if (event->type() == QEvent::MouseButtonPress) {
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::ControlModifier)) {
      std::string link = LinkAt(press->position().toPoint());
      if (!link.empty()) {
        FEditor->viewport()->setCursor(Qt::IBeamCursor);
        // Going there replaces the editor's text: not inside its own mouse handling.
        QTimer::singleShot(0, this, [this, link = std::move(link)] { FLinks.Follow(link); });
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
