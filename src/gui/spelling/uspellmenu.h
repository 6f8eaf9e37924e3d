#pragma once
// The spelling part of the editor's context menu: for a misspelt word under the mouse, its
// suggestions (taking one replaces the word, one undo step) and "Add to dictionary".

class QMenu;
class QPlainTextEdit;
class QTextCursor;
class TSpellChecker;

// Puts the spelling actions at the top of menu when the word at `at` is underlined as misspelt.
void AddSpellingActions(QMenu *menu, QPlainTextEdit *editor, const QTextCursor &at,
                        TSpellChecker &checker);
