#include "gui/mainwindow/utextsteps.h"

#include "gui/editor/uhushleafeditor.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/platform/uwipetext.h"

#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

bool HasLineBreak(const QString &text) {
  return text.contains(QChar::ParagraphSeparator);
}

} // namespace

TTextStepRecorder::TTextStepRecorder(THushleafEditor *editor, TEditorBinding &binding,
                                     TUndoTimeline &timeline,
                                     std::function<void(TEntryTreeNode *)> show, QObject *parent)
    : QObject(parent), FEditor(editor), FBinding(binding), FTimeline(timeline),
      FShow(std::move(show)) {
  connect(FEditor->document(), &QTextDocument::contentsChange, this,
          &TTextStepRecorder::ContentsChanged);
}

TTextStepRecorder::~TTextStepRecorder() {
  WipeText(FText);
}

void TTextStepRecorder::ContentsChanged(int position, int removed, int added) {
  QTextDocument *document = FEditor->document();
  const int length = document->characterCount() - 1; // without the document's closing break
  // Replacing the whole text reports one character more on each side than the texts have; the
  // lengths before and after settle what was added.
  position = std::clamp(position, 0, int(FText.size()));
  removed = std::clamp(removed, 0, int(FText.size()) - position);
  added = length - (int(FText.size()) - removed);
  if (added < 0 || position + added > length) {
    // Out of step (cannot happen as the document reports): take the text afresh, no step.
    WipeText(FText);
    QTextCursor all(document);
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    FText = all.selectedText();
    return;
  }
  // Showing a text, appending the rest of a long one and undoing or redoing a step are no edits.
  TEntryTreeNode *entry = FBinding.Entry();
  const bool edit = entry && !FBinding.Filling() && !FEditor->Loading() && !FTimeline.Stepping();
  QTextCursor cursor(document);
  cursor.setPosition(position);
  cursor.setPosition(position + added, QTextCursor::KeepAnchor);
  QString addedText = cursor.selectedText();
  QString removedText = edit ? FText.mid(position, removed) : QString();
  if (position == 0 && removed == FText.size()) {
    // Another text shown (or none): nothing of the one before stays here.
    WipeText(FText);
    FText = addedText;
  } else {
    FText.replace(position, removed, addedText);
  }
  // A layout told to draw again (new colours) hears of a change that changed no text.
  if (!edit || removedText == addedText)
    return;
  FTimeline.Push(
      new TTextStep(*this, entry, position, std::move(removedText), std::move(addedText)));
}

void TTextStepRecorder::Apply(TEntryTreeNode *entry, int position, int count, const QString &text) {
  if (FBinding.Entry() != entry)
    FShow(entry);
  if (FBinding.Entry() != entry)
    return;
  FEditor->FinishLoading();
  QTextCursor cursor(FEditor->document());
  const int length = FEditor->document()->characterCount() - 1;
  cursor.setPosition(std::clamp(position, 0, length));
  cursor.setPosition(std::clamp(position + count, 0, length), QTextCursor::KeepAnchor);
  cursor.insertText(text);
  FEditor->setTextCursor(cursor);
  FEditor->ensureCursorVisible();
}

TTextStep::TTextStep(TTextStepRecorder &recorder, TEntryTreeNode *entry, int position,
                     QString removed, QString added)
    : FRecorder(recorder), FEntry(entry), FPosition(position), FRemoved(std::move(removed)),
      FAdded(std::move(added)) {}

TTextStep::~TTextStep() {
  // The notebook's text goes with the history, as it goes with the editor.
  WipeText(FRemoved);
  WipeText(FAdded);
}

void TTextStep::redo() {
  if (!FDone) {
    FDone = true;
    return;
  }
  FRecorder.Apply(FEntry, FPosition, int(FRemoved.size()), FAdded);
}

void TTextStep::undo() {
  FRecorder.Apply(FEntry, FPosition, int(FAdded.size()), FRemoved);
}

bool TTextStep::mergeWith(const QUndoCommand *other) {
  // Typing on in one line, or deleting on at one place, is one step; a line break starts the
  // next.
  const auto *next = static_cast<const TTextStep *>(other);
  if (next->FEntry != FEntry || HasLineBreak(next->FAdded) || HasLineBreak(next->FRemoved))
    return false;
  const bool typing = FRemoved.isEmpty() && next->FRemoved.isEmpty() && !FAdded.isEmpty();
  if (typing && next->FPosition == FPosition + FAdded.size() && !HasLineBreak(FAdded)) {
    FAdded += next->FAdded;
    return true;
  }
  const bool deleting =
      FAdded.isEmpty() && next->FAdded.isEmpty() && !FRemoved.isEmpty() && !HasLineBreak(FRemoved);
  if (deleting && next->FPosition + next->FRemoved.size() == FPosition) { // Backspace
    FPosition = next->FPosition;
    FRemoved.prepend(next->FRemoved);
    return true;
  }
  if (deleting && next->FPosition == FPosition) { // Delete
    FRemoved += next->FRemoved;
    return true;
  }
  return false;
}
