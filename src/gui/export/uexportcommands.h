#pragma once
// File > Export > HTML... and PDF..., File > Print Preview... and Print...: the notebook, or the
// selected entry with those below it, as one self-contained HTML page, the same page in pages as a
// PDF file, or on a printer. The file the user chooses is the one thing written; it holds the
// decrypted text they asked to export, for the owner only (mode 0600). Printing hands the pages to
// the printer without a file of its own.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class IDialogSeam;
class QAction;
class QMainWindow;
class QMenu;
class QPrinter;
class TEntryTreeNode;
class TOpenNotebook;

struct TExportParts {
  QMainWindow *Window;
  TOpenNotebook &Notebook;
  IDialogSeam &Seam;
  QMenu *FileMenu;                           // the commands go in before its first separator
  std::function<TEntryTreeNode *()> Current; // the selected entry, or nullptr
};

class TExportCommands : public QObject {
  Q_OBJECT
public:
  explicit TExportCommands(const TExportParts &parts);

  // Each asks what to export (when an entry is selected) and where, then writes or prints it; an
  // error is shown and nothing else is written.
  void ExportHtml();
  void ExportPdf();
  void Print();
  void PrintPreview();

private:
  struct TPage {
    std::string Html, Title;
  };
  // The page of the whole notebook or of the selected entry, as the user answers; nothing when
  // they cancel or the window is locked.
  std::optional<TPage> ChoosePage();
  // The paper of the locale and the page's title as the document's name.
  static void PreparePrinter(QPrinter &printer, const TPage &page);
  // Asks for the file name and writes data there.
  void WriteChosenFile(const char *titleKey, const char *filterKey, const QString &extension,
                       const std::string &data);
  QAction *AddAction(QMenu *menu, QAction *before, const char *name, const char *textKey,
                     const char *tipKey, void (TExportCommands::*command)());
  void GreyWhileLocked(QAction *action);

  TExportParts FParts;
};

// Made once by the window; owned by it.
TExportCommands *SetUpExport(const TExportParts &parts);
