#pragma once
// TTreeCommands: the node commands (add, rename, delete, move, drop) as steps of the window's undo
// timeline (unodecommands.h, uundotimeline.h). Each step changes the tree through the target (the
// expansion rule); the timeline keeps the modified mark.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class IDialogSeam;
class INodeCommandTarget;
class QWidget;
class QUndoCommand;
class TEntryLinks;
class TEntryTreeNode;
class TNodeCommand;
class TOpenNotebook;
class TUndoTimeline;

class TTreeCommands : public QObject {
  Q_OBJECT
public:
  // window: the parent of the questions (seam) and of this object. current: the selected entry.
  // timeline: where the steps go.
  TTreeCommands(QWidget *window, IDialogSeam *seam, TOpenNotebook &notebook,
                INodeCommandTarget &target, std::function<TEntryTreeNode *()> current,
                TUndoTimeline &timeline);

  void AddSibling();
  void NewSibling();
  void AddChild();
  void Rename();
  void Delete();
  // Move Up and Move Down stay among the siblings; nothing happens past either end.
  void MoveUp();
  void MoveDown();
  // The selected entry dragged onto target: it becomes target's last child.
  void DropOnto(TEntryTreeNode *target);
  // entry, with the subtree it carries, as the last top-level entry, selected (an import); false
  // when it would nest too deep, which is said.
  bool AddTopLevel(std::unique_ptr<TEntryTreeNode> entry);
  // The window's one undo history, of node commands and every other change.
  TUndoTimeline &Timeline() const { return FTimeline; }
  // Links between entries (gui/links): a rename or move rewrites the links to the entry in the
  // same step, and Delete names the entries that link to what it deletes.
  void SetLinks(TEntryLinks *links) { FLinks = links; }

private:
  // The title the user confirmed, taken exactly as typed; false on Cancel or an empty title.
  bool AskNewTitle(const char *captionKey, const QString &defaultTitle, std::string &title);
  // A node command may not put entries deeper than KMaxEntryDepth; says so when it would.
  bool RefuseTooDeep(int deepestLevel);
  void Push(QUndoCommand *command);
  // command, a rename to *newTitle or (without one) a move of entry, with the links kept.
  QUndoCommand *KeepingLinks(TEntryTreeNode *entry, const std::string *newTitle,
                             TNodeCommand *command);

  QWidget *FWindow;
  IDialogSeam *FSeam;
  TOpenNotebook &FNotebook;
  INodeCommandTarget &FTarget;
  std::function<TEntryTreeNode *()> FCurrent;
  TUndoTimeline &FTimeline;
  TEntryLinks *FLinks = nullptr;
};
