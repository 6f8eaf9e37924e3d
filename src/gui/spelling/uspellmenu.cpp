/*
 * Finds the misspelt word at a cursor through the underlines already laid on its text block, asks
 * the checker for suggestions and puts them, the add action and a separator above the menu's other
 * entries. The actions run later, when the editor or the checker may be gone, so their handlers
 * hold these through QPointer.
 */
#include "gui/spelling/uspellmenu.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"
#include "gui/spelling/uspellchecker.h"
#include "gui/spelling/uspellunderliner.h"

#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>

#include <exception>

namespace {

// The underlined piece of the block that holds the cursor's position, as a selection.
bool MisspeltAt(const QTextCursor &at, QTextCursor &word) {
  const QTextBlock block = at.block();
  const int column = at.position() - block.position();
  for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
    // Both ends count: a range with start 4 and length 3 matches columns 4 to 7, so a cursor just
    // behind the last letter still finds the word.
    if (!TSpellUnderliner::IsMisspelt(range.format) || column < range.start ||
        column > range.start + range.length)
      continue;
    word = at;
    word.setPosition(block.position() + range.start);
    word.setPosition(block.position() + range.start + range.length, QTextCursor::KeepAnchor);
    return true;
  }
  return false;
}

} // namespace

void AddSpellingActions(QMenu *menu, QPlainTextEdit *editor, const QTextCursor &at,
                        TSpellChecker &checker) {
  QTextCursor word;
  if (!MisspeltAt(at, word))
    return;
  const QString text = word.selectedText();
  // Null for an empty menu; insertActions then appends.
  QAction *first = menu->actions().value(0);
  QList<QAction *> added;
  const QStringList suggestions = checker.Suggestions(text);
  QPointer<QPlainTextEdit> target(editor);
  for (const QString &suggestion : suggestions) {
    auto *action = new QAction(suggestion, menu);
    QObject::connect(action, &QAction::triggered, editor, [target, word, suggestion] {
      if (!target)
        return;
      // The captured cursor is const in here, so a copy does the editing; insertText replaces its
      // selection.
      QTextCursor cursor = word;
      cursor.insertText(suggestion);
      target->setTextCursor(cursor);
    });
    added.append(action);
  }
  if (suggestions.isEmpty()) {
    auto *none = new QAction(TranslateQ("spelling.nosuggestions"), menu);
    none->setEnabled(false);
    added.append(none);
  }
  auto *add = new QAction(TranslateQ("spelling.add"), menu);
  // TSpellService deletes the old checker after a settings change, which may happen while the menu
  // is open.
  QPointer<TSpellChecker> spelling(&checker);
  QObject::connect(add, &QAction::triggered, editor, [target, spelling, text] {
    if (!spelling)
      return;
    try {
      spelling->AddToDictionary(text);
    } catch (const std::exception &error) {
      // The word still counts for this run; the user learns that it was not kept.
      QMessageBox::warning(target, QString(), ErrorText(error));
    }
  });
  added.append(add);
  auto *separator = new QAction(menu);
  separator->setSeparator(true);
  added.append(separator);
  menu->insertActions(first, added);
}
