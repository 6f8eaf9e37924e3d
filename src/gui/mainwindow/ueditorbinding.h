#pragma once
// TEditorBinding: the editor shows one entry's body, coloured as Markdown and spell checked, with a
// find bar (ufindbar.h) over it. It fills the editor and keeps the typed body until someone reads
// the model: the notebook runs Commit before any read (see "Edits not yet in the model" in
// unotebookdocument.h), so a reader needs nothing but the model. Undo and Redo go to the
// window's undo timeline, which keeps the steps of every entry (utextsteps.h).

#include <QObject>

#include <memory>

class TEditorSpelling;
class TEntryTreeNode;
class THushleafEditor;
class TOpenNotebook;
class TSynMarkdownSyn;

class TEditorBinding : public QObject {
  Q_OBJECT
public:
  TEditorBinding(THushleafEditor *editor, TOpenNotebook &notebook, QObject *parent);
  ~TEditorBinding() override;

  // Shows entry's body (null: an empty, disabled editor), after committing the one shown so far.
  void Show(TEntryTreeNode *entry);
  // Copies the editor's text into the entry it shows, when it changed since.
  void Commit();
  // The entry shown (null: none), and whether its text is being put into the editor now.
  TEntryTreeNode *Entry() const { return FEntry; }
  bool Filling() const { return FFilling; }

signals:
  // The user changed the body.
  void Edited();
  // Show put entry (null: none) into the editor.
  void Shown(TEntryTreeNode *entry);

private:
  void TextChanged();

  THushleafEditor *FEditor;
  TOpenNotebook &FNotebook;
  std::unique_ptr<TSynMarkdownSyn> FHighlighter;
  TEditorSpelling *FSpelling; // owned by the editor
  TEntryTreeNode *FEntry = nullptr;
  bool FDirty = false;   // edited since it was copied in
  bool FFilling = false; // filling the editor is never an edit
};
