#pragma once
// TEntryLinks: the window's links between entries (core/notebook/ulinks.h). It keeps the link
// index of the open notebook up to date as cheaply as it can (a typed body is read again only
// when someone asks; a change of the tree drops what was read), resolves links for the editor,
// the preview and the completer, lists backlinks, names the entries that link into an entry
// about to be deleted, and makes renames and moves into steps that rewrite the links to the
// entry with them.

#include "core/notebook/ulinks.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QTimer;
class QUndoCommand;
class TEditorBinding;
class TEntryTreeNode;
class TOpenNotebook;

class TEntryLinks : public QObject {
  Q_OBJECT
public:
  // tree: the tree view's model, whose changes say that titles or the tree's shape changed.
  TEntryLinks(TOpenNotebook &notebook, TEditorBinding &binding, QAbstractItemModel *tree,
              QObject *parent);
  ~TEntryLinks() override;

  // The entry a link leads to ("[[...]]" as written), or null.
  TEntryTreeNode *Resolve(std::string_view written);
  // The entries linking to entry, in tree order.
  std::vector<TEntryTreeNode *> Backlinks(const TEntryTreeNode &entry);
  // Reads ahead about maxBytes of bodies whose links are not known yet; true once all are.
  bool ReadAhead(std::size_t maxBytes) { return FIndex.ReadAhead(maxBytes); }
  // What a link to each entry is written as (the shortest target), sorted, for completion.
  QStringList Targets();
  // The question before deleting entry: the usual one, or one naming the entries linking into it.
  QString DeleteQuestion(const TEntryTreeNode &entry);
  // A rename of entry to *newTitle (or, without one, a move) as a step that rewrites the links
  // to entry and below it in every body; change itself where no link needs it. Takes change.
  QUndoCommand *KeepingLinks(TEntryTreeNode &entry, const std::string *newTitle,
                             QUndoCommand *change);
  // markdown with every link that leads to an entry made a link of the preview's own scheme.
  QString PreviewMarkdown(const QString &markdown);
  // Goes to the entry that written leads to (Go), or says that it leads nowhere (Broken).
  void Follow(std::string_view written);

  // Puts the texts in place of the bodies, as the rewriting steps do and undo.
  void ReplaceBodies(const std::vector<std::pair<TEntryTreeNode *, std::string>> &bodies);
  const TEntryTreeNode &Root() const;

signals:
  // Titles, the tree or bodies changed (not on every key), told once the change is done.
  void Changed();
  void Go(TEntryTreeNode *entry);
  void Broken(const QString &message);

private:
  void TreeChanged();

  TOpenNotebook &FNotebook;
  TEditorBinding &FBinding;
  TLinkIndex FIndex;
  QStringList FTargets; // empty: made on the next request
  QTimer *FChangedSoon; // many changes at once are told once
};
