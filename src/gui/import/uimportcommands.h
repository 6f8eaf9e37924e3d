#pragma once
// File > Import: documents of other programs brought into the open notebook. Each importer reads a
// file or folder the user chooses into a tree of entries; that tree comes in as one new top-level
// entry named after the source, as one step of the undo timeline, and a message gives what came in
// and what was left out. With no notebook file open, the untitled notebook on screen takes it and
// stays unsaved. The source is only read. Its attachments come under the limits of attachments
// added by hand; past them, nothing comes in.
//
// Another importer is one more AddImporter call in the constructor and a function that returns a
// TImported (or raises: the error is shown and nothing changes).

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class IDialogSeam;
class QAction;
class QMainWindow;
class QMenu;
class TEntryTreeNode;
class TOpenNotebook;
class TTreeCommands;

struct TImportParts {
  QMainWindow *Window;
  TOpenNotebook &Notebook;
  IDialogSeam &Seam;
  QMenu *FileMenu; // the submenu goes in before File > Export, or before its first separator
  TTreeCommands &Commands;
};

// What an importer made: the new top-level entry, carrying the imported tree, and the summary the
// message shows.
struct TImported {
  std::unique_ptr<TEntryTreeNode> Entry;
  int Entries = 0, Attachments = 0, Skipped = 0;
  int Unreadable = 0; // of those skipped, where the importer tells them apart
  // The plural key that words Skipped ({0}) and Unreadable ({1}).
  const char *SkippedKey = "import.summary.skipped";
};

class TImportCommands : public QObject {
  Q_OBJECT
public:
  explicit TImportCommands(const TImportParts &parts);
  ~TImportCommands() override;

  QMenu *Menu() const { return FMenu; }

  // A command of the submenu: name is its object name, the keys its caption and status tip.
  QAction *AddImporter(const char *name, const char *textKey, const char *tipKey,
                       void (TImportCommands::*command)());

  // Asks for a CherryTree document (.ctd, .ctb) and imports it.
  void ImportCherryTree();
  // Asks for a folder of Markdown notes (an export, an Obsidian vault, a Joplin export) and
  // imports it.
  void ImportMarkdownFolder();

  // Runs read (which may raise) and adds what it gives to the notebook; an error is shown and
  // nothing changes. source names the file or folder in the messages.
  void Import(const QString &source, const std::function<TImported()> &read);

private:
  // Whether the attachments below top fit the attachment limits; says so when not.
  bool WithinAttachmentLimits(const QString &source, const TEntryTreeNode &top);
  void ShowError(const QString &text);

  TImportParts FParts;
  QMenu *FMenu;
};

// Made once by the window; owned by it.
TImportCommands *SetUpImport(const TImportParts &parts);

// The text of an importer's error in the interface language.
QString ImportErrorText(const std::exception &error);
