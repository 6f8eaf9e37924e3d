#pragma once
// Links between entries in the main window: the pieces of gui/links set up and wired to the
// window's editor, preview, tree, node commands, View menu and status bar.

#include <functional>

class QMainWindow;
class QMenu;
class QSplitter;
class TEditorBinding;
class TEntryLinks;
class TEntryTreeNode;
class TEntryTreeView;
class THushleafEditor;
class TMarkdownPreview;
class TOpenNotebook;
class TTreeCommands;

struct TEntryLinksParts {
  QMainWindow *Window;
  TOpenNotebook &Notebook;
  TEditorBinding &Binding;
  THushleafEditor *Editor;
  TEntryTreeView *Tree; // the backlinks list goes under it, in a splitter of their own
  QSplitter *Splitter;  // the window's splitter, whose first pane holds the tree
  TTreeCommands &Commands;
  TMarkdownPreview *Preview;
  QMenu *ViewMenu;
  std::function<TEntryTreeNode *()> Current;    // the selected entry
  std::function<void(TEntryTreeNode *)> Select; // selects an entry, focusing the editor
};

// Everything is owned by the window's widgets; the links hub is returned for tests.
TEntryLinks *SetUpEntryLinks(const TEntryLinksParts &parts);
