#pragma once
// TFindBar: find and replace in the editor's text, a bar over the editor's top right corner.
// Ctrl+F opens it for finding, Ctrl+H with the replace row; F3 and Shift+F3 go to the next and
// the previous match (round the end); Esc closes it and gives the focus back to the editor.
// The keys work while the editor or the bar has the focus; elsewhere in the window Ctrl+F keeps
// its window-wide meaning.
//
// The number of matches is counted a few lines at a time from the event loop, after typing
// pauses, so a long text never holds up a key. The bar closes and forgets what it looked for
// when the editor is disabled (no entry shown, notebook locked).

#include "gui/editor/utextfinder.h"

#include <QFrame>
#include <QTextBlock>

class QCheckBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class THushleafEditor;

class TFindBar : public QFrame {
  Q_OBJECT
public:
  // A child of editor, shown over it.
  explicit TFindBar(THushleafEditor *editor);

  // Shows the bar (with the replace row or without), the editor's selected text as the term
  // when it is one line, and puts the focus in the term.
  void OpenFind();
  void OpenReplace();
  void Close();

  // Selects the next (previous) match in the editor; false when there is none.
  bool FindNext();
  bool FindPrevious();
  // Replaces the selected match (when the selection is one) and selects the next match.
  void ReplaceCurrent();
  // Replaces every match as one undo step; the number replaced.
  int ReplaceAll();

  // The number of matches; -1 while counting (or no valid term).
  int MatchCount() const { return FCounting || !FFinder.Valid() ? -1 : FCount; }
  bool Counting() const { return FCounting; }
  // Counts the rest now (for tests and callers that need the number at once).
  void FinishCounting();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Keys the controls leave would go on to the editor under the bar (a Tab would replace the
  // selected match): the bar keeps them, and Tab goes round its own controls.
  void keyPressEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void Open(bool replace);
  // The term or an option changed: a new pattern, the hint, find from where the match starts.
  void TermChanged();
  bool Step(bool backward);
  void RestartCount();
  void CountSome();
  void ShowStatus();
  void PlaceOverEditor();
  // Whether the key is one of the bar's own, and runs it (run false: only asks).
  bool HandleKey(const QKeyEvent &key, bool run);

  THushleafEditor *FEditor;
  TTextFinder FFinder;
  QLineEdit *FTerm;
  QToolButton *FPrevious;
  QToolButton *FNext;
  QCheckBox *FMatchCase;
  QCheckBox *FWholeWords;
  QCheckBox *FRegex;
  QLabel *FStatus;
  QToolButton *FClose;
  QWidget *FReplaceRow;
  QLineEdit *FReplacement;
  QPushButton *FReplace;
  QPushButton *FReplaceAll;
  QTimer *FCountDelay; // after typing pauses
  QTimer *FCountSlice; // the next few lines
  QTextBlock FCountAt;
  int FCount = 0;
  bool FCounting = false;
  bool FWrapped = false;
};
