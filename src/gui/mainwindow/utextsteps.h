#pragma once
// Typing in an entry as steps of the undo timeline (uundotimeline.h).
//
// TTextStepRecorder follows the editor's document: each change the user makes to the shown
// entry's text becomes a TTextStep (where, what was there, what came), consecutive typing or
// deleting at one place merging into one step as an editor's own undo would. A step undone or
// redone later shows its entry again (selecting it in the tree) and changes the editor's text
// back or forth, so an entry's history survives showing other entries in between. The document's
// own history, which ends with each entry shown, is not used for Undo and Redo (it still dates
// the lines' change markers).
//
// Positions count characters of the document's text, a line break as one; the texts hold line
// breaks as QChar::ParagraphSeparator, as QTextCursor gives and takes them.

#include <QObject>
#include <QString>
#include <QUndoCommand>

#include <functional>

class TEditorBinding;
class TEntryTreeNode;
class THushleafEditor;
class TUndoTimeline;

class TTextStepRecorder : public QObject {
  Q_OBJECT
public:
  // show: shows an entry in the editor (selecting it in the tree).
  TTextStepRecorder(THushleafEditor *editor, TEditorBinding &binding, TUndoTimeline &timeline,
                    std::function<void(TEntryTreeNode *)> show, QObject *parent);
  ~TTextStepRecorder() override;

  // Shows entry and puts text in place of the count characters at position of its text, leaving
  // the cursor after it. Nothing happens when entry cannot be shown.
  void Apply(TEntryTreeNode *entry, int position, int count, const QString &text);

private:
  void ContentsChanged(int position, int removed, int added);

  THushleafEditor *FEditor;
  TEditorBinding &FBinding;
  TUndoTimeline &FTimeline;
  std::function<void(TEntryTreeNode *)> FShow;
  // The document's text as it was before its latest change: a change tells only where it was,
  // and this tells what it removed.
  QString FText;
};

// One change of an entry's text, or a run of typing or deleting at one place.
class TTextStep : public QUndoCommand {
public:
  TTextStep(TTextStepRecorder &recorder, TEntryTreeNode *entry, int position, QString removed,
            QString added);
  ~TTextStep() override;
  void redo() override;
  void undo() override;
  int id() const override { return StepId; }
  bool mergeWith(const QUndoCommand *other) override;

  static constexpr int StepId = 0x7e47;

private:
  TTextStepRecorder &FRecorder;
  TEntryTreeNode *FEntry;
  int FPosition;
  QString FRemoved, FAdded;
  bool FDone = false; // push() runs redo once: the change is already in the editor
};
