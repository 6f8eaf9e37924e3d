// TFindBar: the controls, their keys, and the count that runs in slices.
#include "gui/editor/ufindbar.h"

#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/uaccessibletexts.h"
#include "gui/i18n/umessagesqt.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Counting stops for the event loop after this long.
constexpr int CountSliceMs = 8;
// Typing pauses this long before counting starts again.
constexpr int CountDelayMs = 150;

// Tab focus only: a click on the box toggles it but leaves the keyboard in the field where the
// user was typing.
QCheckBox *Option(QWidget *parent, const char *captionKey, const char *nameKey) {
  auto *box = new QCheckBox(TranslateQ(captionKey), parent);
  SetAccessibleTexts(box, nameKey, nullptr);
  box->setFocusPolicy(Qt::TabFocus);
  return box;
}

} // namespace

// The bar is a child of the editor, so it lies over the text and is destroyed with it. All
// controls are made once here; later calls only show, hide and fill them.
TFindBar::TFindBar(THushleafEditor *editor) : QFrame(editor), FEditor(editor) {
  setObjectName(QStringLiteral("FFindBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  SetAccessibleTexts(this, "findbar.name", nullptr);

  FTerm = new QLineEdit(this);
  FTerm->setObjectName(QStringLiteral("FFindTerm"));
  FTerm->setPlaceholderText(TranslateQ("findbar.term.placeholder"));
  FTerm->setClearButtonEnabled(true);
  SetAccessibleTexts(FTerm, "findbar.term.name", nullptr);
  FPrevious = new QToolButton(this);
  FPrevious->setArrowType(Qt::UpArrow);
  FPrevious->setToolTip(TranslateQ("findbar.previous.hint"));
  SetAccessibleTexts(FPrevious, "findbar.previous.name", nullptr);
  FNext = new QToolButton(this);
  FNext->setArrowType(Qt::DownArrow);
  FNext->setToolTip(TranslateQ("findbar.next.hint"));
  SetAccessibleTexts(FNext, "findbar.next.name", nullptr);
  FMatchCase = Option(this, "findbar.matchcase", "findbar.matchcase.name");
  FWholeWords = Option(this, "findbar.wholewords", "findbar.wholewords.name");
  FRegex = Option(this, "findbar.regex", "findbar.regex.name");
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("FFindStatus"));
  FStatus->setAccessibleName(TranslateQ("findbar.status.name"));
  FClose = new QToolButton(this);
  FClose->setText(QStringLiteral("\u00d7"));
  FClose->setToolTip(TranslateQ("findbar.close.hint"));
  SetAccessibleTexts(FClose, "findbar.close.name", nullptr);
  for (QToolButton *button : {FPrevious, FNext, FClose}) {
    button->setAutoRaise(true);
    // As with the option boxes, a click does not move the focus, so the user can step through
    // matches and go on typing the term.
    button->setFocusPolicy(Qt::TabFocus);
  }

  // The replace controls sit in a widget of their own, so that Open can show or hide the row with
  // one call.
  FReplaceRow = new QWidget(this);
  FReplacement = new QLineEdit(FReplaceRow);
  FReplacement->setObjectName(QStringLiteral("FReplaceTerm"));
  FReplacement->setPlaceholderText(TranslateQ("findbar.replacement.placeholder"));
  FReplacement->setToolTip(TranslateQ("findbar.replacement.hint"));
  SetAccessibleTexts(FReplacement, "findbar.replacement.name", nullptr);
  FReplace = new QPushButton(TranslateQ("findbar.replace"), FReplaceRow);
  SetAccessibleTexts(FReplace, "findbar.replace.name", nullptr);
  FReplaceAll = new QPushButton(TranslateQ("findbar.replaceall"), FReplaceRow);
  SetAccessibleTexts(FReplaceAll, "findbar.replaceall.name", nullptr);
  for (QPushButton *button : {FReplace, FReplaceAll}) {
    // Inside a dialog an auto-default button could be pressed by Enter; here Enter is handled in
    // eventFilter.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
  }

  auto *findRow = new QHBoxLayout;
  findRow->addWidget(FTerm, 1);
  for (QWidget *w : std::initializer_list<QWidget *>{FPrevious, FNext, FMatchCase, FWholeWords,
                                                     FRegex, FStatus, FClose})
    findRow->addWidget(w);
  auto *replaceRow = new QHBoxLayout(FReplaceRow);
  replaceRow->setContentsMargins(0, 0, 0, 0);
  replaceRow->addWidget(FReplacement, 1);
  replaceRow->addWidget(FReplace);
  replaceRow->addWidget(FReplaceAll);
  auto *rows = new QVBoxLayout(this);
  rows->setContentsMargins(6, 4, 6, 4);
  rows->setSpacing(4);
  rows->addLayout(findRow);
  rows->addWidget(FReplaceRow);
  FTerm->setMinimumWidth(fontMetrics().averageCharWidth() * 20);
  FStatus->setMinimumWidth(fontMetrics().averageCharWidth() * 14);

  // Two timers drive CountSome: FCountDelay starts a count once typing has paused, and
  // FCountSlice, with interval 0, goes on with it each time the event loop has dealt with its
  // waiting events.
  FCountDelay = new QTimer(this);
  FCountDelay->setSingleShot(true);
  FCountDelay->setInterval(CountDelayMs);
  FCountSlice = new QTimer(this);
  FCountSlice->setInterval(0);
  connect(FCountDelay, &QTimer::timeout, this, &TFindBar::CountSome);
  connect(FCountSlice, &QTimer::timeout, this, &TFindBar::CountSome);

  connect(FTerm, &QLineEdit::textChanged, this, &TFindBar::TermChanged);
  for (QCheckBox *box : {FMatchCase, FWholeWords, FRegex})
    connect(box, &QCheckBox::toggled, this, &TFindBar::TermChanged);
  connect(FNext, &QToolButton::clicked, this, &TFindBar::FindNext);
  connect(FPrevious, &QToolButton::clicked, this, &TFindBar::FindPrevious);
  connect(FClose, &QToolButton::clicked, this, &TFindBar::Close);
  connect(FReplace, &QPushButton::clicked, this, &TFindBar::ReplaceCurrent);
  connect(FReplaceAll, &QPushButton::clicked, this, &TFindBar::ReplaceAll);
  // Any edit makes the running count stale. A hidden bar skips the work, since Open starts a new
  // count anyway.
  connect(FEditor->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!isHidden())
      RestartCount();
  });

  // The filter sees the keys whether the editor or one of the bar's controls has the focus. It
  // must be installed after all the controls exist, because findChildren returns only those
  // already made.
  FEditor->installEventFilter(this);
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
  // Without an explicit hide, the bar would appear together with the editor.
  hide();
}

void TFindBar::OpenFind() {
  Open(false);
}

void TFindBar::OpenReplace() {
  Open(true);
}

void TFindBar::Open(bool replace) {
  const QString selected = FEditor->textCursor().selectedText();
  // A selection across lines holds U+2029 between them: never a term. The match the bar selected
  // itself keeps the term (a pattern would become its escaped match).
  const bool ownMatch = !isHidden() && FFinder.IsMatch(FEditor->textCursor());
  // With the pattern option on, a selected "a.b" becomes "a\.b", so that it finds just that text
  // and not "axb". A changed term runs TermChanged through the field's signal.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) && !ownMatch)
    FTerm->setText(FRegex->isChecked() ? QRegularExpression::escape(selected) : selected);
  // The row is switched before the bar is placed, since the size hint depends on whether it shows.
  FReplaceRow->setVisible(replace);
  show();
  raise();
  PlaceOverEditor();
  FTerm->setFocus();
  FTerm->selectAll();
  // Needed even when the term is the same as before: edits made while the bar was hidden were not
  // counted.
  RestartCount();
}

// Stops both timers, so no count goes on behind a hidden bar. The early return keeps a second call
// from pulling the focus into the editor.
void TFindBar::Close() {
  if (isHidden())
    return;
  hide();
  FCountDelay->stop();
  FCountSlice->stop();
  if (FEditor->isEnabled())
    FEditor->setFocus();
}

// Runs for a change of the term or of any option. A pattern that SetPattern refuses ends the count
// and leaves the editor's selection alone.
void TFindBar::TermChanged() {
  FWrapped = false;
  if (!FFinder.SetPattern(FTerm->text(), {FMatchCase->isChecked(), FWholeWords->isChecked(),
                                          FRegex->isChecked()})) {
    FCountDelay->stop();
    FCountSlice->stop();
    FCounting = false;
    ShowStatus();
    return;
  }
  // Find as the term is typed: the match grows from where it started.
  QTextCursor cursor = FEditor->textCursor();
  // Drops the selection and goes back to its start. If "ca" is selected at 10 to 12 and the user
  // types "t", the search starts at 10 and can grow the same match to "cat"; from 12 it would miss
  // it.
  cursor.setPosition(cursor.selectionStart());
  FEditor->FinishLoading();
  bool wrapped = false;
  // The wrap goes into a local variable, not FWrapped, so the status shows the wrap sign only
  // after a step with Next or Previous.
  const QTextCursor found = FFinder.Find(*FEditor->document(), cursor.position(), false, &wrapped);
  if (!found.isNull())
    FEditor->setTextCursor(found);
  RestartCount();
}

bool TFindBar::FindNext() {
  return Step(false);
}

bool TFindBar::FindPrevious() {
  return Step(true);
}

// Moves to the neighbouring match and tells whether there was one; when there is none, the
// selection stays.
bool TFindBar::Step(bool backward) {
  if (!FFinder.Valid())
    return false;
  FEditor->FinishLoading();
  const QTextCursor cursor = FEditor->textCursor();
  // Starts at the far edge of the selection in the direction of travel, so the current match is
  // not found again: with 10 to 13 selected, Next searches from 13 and Previous from 10.
  const int from = backward ? cursor.selectionStart() : cursor.selectionEnd();
  const QTextCursor found = FFinder.Find(*FEditor->document(), from, backward, &FWrapped);
  if (!found.isNull())
    FEditor->setTextCursor(found);
  ShowStatus();
  return !found.isNull();
}

// Replaces only when the selection is itself a match. Otherwise the first press just selects the
// next match and a second one replaces it, so the user sees what will change.
void TFindBar::ReplaceCurrent() {
  if (!FFinder.Valid() || !FEditor->isEnabled() || FEditor->isReadOnly())
    return;
  FEditor->FinishLoading();
  QTextCursor cursor = FEditor->textCursor();
  QRegularExpressionMatch match;
  if (FFinder.IsMatch(cursor, &match)) {
    // insertText puts the new text in place of the selection and leaves the cursor behind it.
    // FindNext then starts after the replacement, so changing "a" to "aa" does not match its own
    // result.
    cursor.insertText(FFinder.Replacement(match, FReplacement->text()));
    FEditor->setTextCursor(cursor);
  }
  FindNext();
}

// Returns the number of replacements, or 0 when the pattern is not valid or the editor may not be
// changed.
int TFindBar::ReplaceAll() {
  if (!FFinder.Valid() || !FEditor->isEnabled() || FEditor->isReadOnly())
    return 0;
  FEditor->FinishLoading();
  const int replaced = FFinder.ReplaceAll(*FEditor->document(), FReplacement->text());
  // The edits have restarted the sliced count through contentsChanged. Finishing it now stops the
  // timers, whose last slice would otherwise write over the message below.
  FinishCounting();
  // Must follow FinishCounting, which writes the plain count into the same label. The style is
  // cleared as well, because a count of zero has just turned it red.
  FStatus->setText(TranslateFmtQ("findbar.replaced", QString::number(replaced)));
  FStatus->setStyleSheet(QString());
  return replaced;
}

// Puts the count back to the first line. Starting a running FCountDelay begins its wait anew, so a
// burst of keystrokes leads to one count after the last of them.
void TFindBar::RestartCount() {
  FCountSlice->stop();
  FCounting = FFinder.Valid();
  FCount = 0;
  FCountAt = FEditor->document()->firstBlock();
  if (FCounting)
    FCountDelay->start();
  ShowStatus();
}

// Counts one slice and keeps its place in FCountAt and FCount for the next. Lines are counted one
// by one, so a match across a line break is not counted.
void TFindBar::CountSome() {
  QElapsedTimer clock;
  clock.start();
  while (FCountAt.isValid() && clock.elapsed() < CountSliceMs) {
    // A few lines between looks at the clock.
    for (int i = 0; i < 64 && FCountAt.isValid(); ++i) {
      // The clock is read once per 64 lines, so a slice can overrun its limit by the rest of one
      // batch.
      FCount += FFinder.CountIn(FCountAt.text());
      FCountAt = FCountAt.next();
    }
  }
  if (FCountAt.isValid()) {
    // FCountSlice repeats until stopped, so starting it again on later slices only restarts its
    // interval.
    FCountSlice->start();
    return;
  }
  FCountSlice->stop();
  FCounting = false;
  ShowStatus();
}

// Counts the whole document in one go, without returning to the event loop, for a caller that
// needs the count settled at once.
void TFindBar::FinishCounting() {
  if (!FFinder.Valid())
    return;
  FCountDelay->stop();
  FCountSlice->stop();
  FEditor->FinishLoading();
  FCount = 0;
  for (QTextBlock block = FEditor->document()->firstBlock(); block.isValid(); block = block.next())
    FCount += FFinder.CountIn(block.text());
  // An invalid block marks the count as done: a further CountSome would find no line left to add.
  FCountAt = QTextBlock();
  FCounting = false;
  ShowStatus();
}

// The first case that holds wins: a broken pattern, an empty term, a count still running, then the
// result. FCount is therefore not shown while it is only partial.
void TFindBar::ShowStatus() {
  QString text;
  bool bad = false;
  QString tip;
  if (!FFinder.ErrorText().isEmpty()) {
    // The library's own words (English only) and where, for those who want the detail.
    text = TranslateQ("findbar.invalid");
    // The offset counts from 0 and is shown from 1, so an error at the very first character reads
    // as position 1.
    tip = FFinder.ErrorText() + QStringLiteral(" (") +
          TranslateFmtQ("findbar.invalid.at", QString::number(FFinder.ErrorOffset() + 1)) +
          QStringLiteral(")");
    bad = true;
  } else if (FTerm->text().isEmpty()) {
    // Nothing looked for, nothing to say.
  } else if (FCounting) {
    text = TranslateQ("findbar.counting");
  } else {
    text = FCount == 0 ? TranslateQ("findbar.nomatch")
                       : TranslateFmtQ("findbar.count", QString::number(FCount));
    bad = FCount == 0;
    // FWrapped keeps its value from the last step until the term or an option changes, so the sign
    // survives a recount.
    if (FWrapped && FCount > 0) {
      text += QStringLiteral(" \u21bb");
      tip = TranslateQ("findbar.wrapped");
    }
  }
  FStatus->setToolTip(tip);
  FStatus->setText(text);
  FStatus->setStyleSheet(bad ? QStringLiteral("color: #c01c28;") : QString());
  // The field gets its red border only for a broken pattern; a valid term without matches colours
  // just the status.
  FTerm->setStyleSheet(bad && !FFinder.ErrorText().isEmpty()
                           ? QStringLiteral("QLineEdit { border: 1px solid #c01c28; }")
                           : QString());
  // A longer or shorter status changes the width the bar wants, so it is sized and set against the
  // right edge again.
  adjustSize();
  PlaceOverEditor();
}

void TFindBar::PlaceOverEditor() {
  const QRect area = FEditor->viewport()->geometry();
  const QSize size = sizeHint().boundedTo(QSize(area.width(), sizeHint().height()));
  resize(size);
  // QRect::right() is the last pixel inside, hence the + 1. With a viewport from 0 to 799 and a
  // bar 500 wide, the left edge is 799 + 1 - 500 - 4 = 296. In a viewport 300 wide, a bar of full
  // width would land at -4, and qMax holds it at 0.
  move(qMax(area.left(), area.right() + 1 - size.width() - 4), area.top());
}

// Tells whether the key belongs to the bar, and with run set also carries it out. Escape counts
// only while the bar shows, so that it keeps its other uses when the bar is closed.
bool TFindBar::HandleKey(const QKeyEvent &key, bool run) {
  const QKeyCombination combo = key.keyCombination();
  // The keypad flag is dropped so that it cannot spoil the exact comparison of modifiers below.
  const Qt::KeyboardModifiers mods = combo.keyboardModifiers() & ~Qt::KeypadModifier;
  const int k = combo.key();
  enum { None, Find, Replace, Next, Previous, Escape } what = None;
  if (mods == Qt::ControlModifier && k == Qt::Key_F)
    what = Find;
  else if (mods == Qt::ControlModifier && k == Qt::Key_H)
    what = Replace;
  else if (mods == Qt::NoModifier && k == Qt::Key_F3)
    what = Next;
  else if (mods == Qt::ShiftModifier && k == Qt::Key_F3)
    what = Previous;
  else if (mods == Qt::NoModifier && k == Qt::Key_Escape && !isHidden())
    what = Escape;
  if (what == None || !run)
    return what != None;
  switch (what) {
  case Find:
    OpenFind();
    break;
  case Replace:
    OpenReplace();
    break;
  case Next:
  case Previous:
    // F3 works with the bar closed too: it opens first, which may take the selection as the term,
    // and then steps.
    if (isHidden())
      OpenFind();
    what == Next ? FindNext() : FindPrevious();
    break;
  default:
    Close();
  }
  return true;
}

// Keys that no control used end here. Left unaccepted, they would go on to the parent, which is
// the editor, and could change the text.
void TFindBar::keyPressEvent(QKeyEvent *event) {
  event->accept();
}

// Keeps Tab inside the bar, in the order listed here. Hidden or disabled controls drop out, so the
// replace controls join only while their row shows.
bool TFindBar::focusNextPrevChild(bool next) {
  QList<QWidget *> chain;
  for (QWidget *w :
       std::initializer_list<QWidget *>{FTerm, FPrevious, FNext, FMatchCase, FWholeWords, FRegex,
                                        FClose, FReplacement, FReplace, FReplaceAll})
    if (w->isVisibleTo(this) && w->isEnabled())
      chain.append(w);
  const qsizetype at = chain.indexOf(QApplication::focusWidget());
  const qsizetype count = chain.size();
  // Stepping back adds count - 1 instead of subtracting 1, which keeps the index from going
  // negative: with 7 controls, back from 0 gives 6 % 7 = 6, and forward from 6 gives 7 % 7 = 0. If
  // the focus is on none of them, it goes to the first.
  const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::ShortcutOverride:
    // Claims the key from the window's shortcuts, which would otherwise take Ctrl+F.
    if (HandleKey(static_cast<const QKeyEvent &>(*event), false)) {
      // Accepting the override makes Qt send the key again as an ordinary KeyPress. The action
      // runs there, so HandleKey is called here without run; otherwise it would happen twice.
      event->accept();
      return true;
    }
    break;
  case QEvent::KeyPress: {
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (HandleKey(key, true))
      return true;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (enter && watched == FTerm) {
      // Enter steps forward and Shift+Enter back. Returning true keeps the key from the field
      // itself.
      key.modifiers() & Qt::ShiftModifier ? FindPrevious() : FindNext();
      return true;
    }
    if (enter && watched == FReplacement) {
      ReplaceCurrent();
      return true;
    }
    break;
  }
  case QEvent::Resize:
    if (watched == FEditor && !isHidden())
      PlaceOverEditor();
    break;
  case QEvent::EnabledChange:
    // No entry shown, or the notebook locked: the term may be as private as the text.
    if (watched == FEditor && !FEditor->isEnabled()) {
      // The editor is already disabled here, so Close hides the bar without giving it the focus.
      Close();
      FTerm->clear();
      FReplacement->clear();
    }
    break;
  default:
    break;
  }
  return QFrame::eventFilter(watched, event);
}
