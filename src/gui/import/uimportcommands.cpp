/*
 * Turns a CherryTree document or a Markdown folder into one new top-level entry of the open
 * notebook. An importer asks for the source, then gives Import a function that builds a detached
 * tree with its counts. Import runs that function, checks the attachments against the limits and
 * hands the tree to AddTopLevel; the summary comes last. A raised error or a passed limit ends the
 * run before AddTopLevel, so the notebook is still as it was. The submenu is greyed and opened
 * again by the notebook's locked and unlocked signals.
 */
#include "gui/import/uimportcommands.h"

#include "core/import/ucherrytreeimport.h"
#include "core/import/umarkdownvault.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryid.h"
#include "core/notebook/uentrytreenode.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/platform/ucorebridge.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>

#include <vector>

TImportCommands::TImportCommands(const TImportParts &parts)
    : QObject(parts.Window), FParts(parts),
      FMenu(new QMenu(TranslateQ("menu.file.import"), parts.Window)) {
  // Beside File > Export, with the other ways of moving notes in and out.
  QAction *before = nullptr;
  // The first match wins, whether separator or Export submenu. With neither in the menu, before
  // stays null and insertMenu puts the submenu at the end.
  for (QAction *action : parts.FileMenu->actions())
    if (action->isSeparator() ||
        (action->menu() && action->menu()->objectName() == QLatin1String("MenuFileExport"))) {
      before = action;
      break;
    }
  FMenu->setObjectName(QStringLiteral("MenuFileImport"));
  FMenu->menuAction()->setStatusTip(TranslateQ("tooltip.file.import"));
  parts.FileMenu->insertMenu(before, FMenu);
  AddImporter("ActionImportCherryTree", "menu.file.import.cherrytree",
              "tooltip.file.import.cherrytree", &TImportCommands::ImportCherryTree);
  AddImporter("ActionImportMarkdown", "menu.file.import.markdown", "tooltip.file.import.markdown",
              &TImportCommands::ImportMarkdownFolder);
  // Greyed while locked, as every command but Exit.
  QAction *menuAction = FMenu->menuAction();
  // The action is also the context object of the connection, so the lambda cannot run once the
  // action is gone.
  connect(&parts.Notebook, &TOpenNotebook::locked, menuAction,
          [menuAction] { menuAction->setEnabled(false); });
  connect(&parts.Notebook, &TOpenNotebook::unlocked, menuAction,
          [menuAction] { menuAction->setEnabled(true); });
}

TImportCommands::~TImportCommands() = default;

// The window, not the submenu, is the action's parent. The texts are translated once, here, so the
// keys are not needed afterwards.
QAction *TImportCommands::AddImporter(const char *name, const char *textKey, const char *tipKey,
                                      void (TImportCommands::*command)()) {
  auto *action = new QAction(TranslateQ(textKey), FParts.Window);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(TranslateQ(tipKey));
  action->setToolTip(TranslateQ(tipKey));
  FMenu->addAction(action);
  connect(action, &QAction::triggered, this, command);
  return action;
}

void TImportCommands::ImportCherryTree() {
  // The greyed menu does not cover a direct call of this public method, so the lock is checked
  // again before a dialog opens.
  if (FParts.Notebook.Locked())
    return;
  TFileDialogOptions options;
  options.Title = TranslateQ("dialog.import.cherrytree.title");
  options.Filter = TranslateQ("dialog.import.cherrytree.filter");
  QString fileName;
  if (!FParts.Seam.OpenFileName(FParts.Window, options, fileName) || fileName.isEmpty())
    return;
  Import(fileName, [fileName] {
    TCherryTreeImport read = ImportCherryTreeFile(LocalPath(fileName));
    TImported imported;
    // Just the last suffix is dropped: "notes.2024.ctd" gives an entry titled "notes.2024". The
    // entries read become children of this new one, which needs an id of its own.
    imported.Entry =
        std::make_unique<TEntryTreeNode>(QFileInfo(fileName).completeBaseName().toStdString());
    imported.Entry->Id = NewEntryId();
    for (auto &entry : read.Entries)
      imported.Entry->AddChild(std::move(entry));
    imported.Entries = read.EntryCount;
    imported.Attachments = read.AttachmentCount;
    imported.Skipped = read.SkippedCount;
    return imported;
  });
}

void TImportCommands::ImportMarkdownFolder() {
  if (FParts.Notebook.Locked())
    return;
  TFileDialogOptions options;
  options.Title = TranslateQ("dialog.import.markdown.title");
  // The same dialog call as for a file; this option makes it ask for a folder.
  options.Folder = true;
  QString folder;
  if (!FParts.Seam.OpenFileName(FParts.Window, options, folder) || folder.isEmpty())
    return;
  // The lambda holds this bare pointer, which is fine because Import calls it before returning. A
  // read put off until later could find the root gone.
  const TEntryTreeNode *notebook = FParts.Notebook.Document().Model().Root();
  Import(folder, [folder, notebook] {
    TImported imported;
    // Where dirName gives nothing, as for the root of a file system, the whole path becomes the
    // title.
    const QString name = QDir(folder).dirName(); // also for a name ending in "/"
    imported.Entry =
        std::make_unique<TEntryTreeNode>((name.isEmpty() ? folder : name).toStdString());
    imported.Entry->Id = NewEntryId();
    // The leading :: is needed: inside the class the plain name means the member function, which
    // hides the free one. The call fills imported.Entry in place and returns the counts.
    const TMarkdownImportSummary summary = ::ImportMarkdownFolder(
        LocalPath(folder), *imported.Entry, MarkdownImportLimitsFromSettings(), notebook);
    imported.Entries = summary.Entries;
    imported.Attachments = summary.Attachments;
    imported.Skipped = static_cast<int>(summary.Skipped.size());
    // A part of Skipped, not an addition to it. With 5 skipped and 2 of them unreadable, the
    // summary gets 5 as {0} and 2 as {1}, and the plural form follows the 5.
    imported.Unreadable = summary.Count(TMarkdownSkip::Unreadable);
    imported.SkippedKey = "import.summary.files.skipped";
    return imported;
  });
}

// The function read must return a non-null Entry, which is dereferenced below without a check; to
// give up, it raises. It runs on the calling thread, so the window waits for it.
void TImportCommands::Import(const QString &source, const std::function<TImported()> &read) {
  TImported imported;
  try {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Its destructor takes the wait cursor off on return and on a raise alike. Being local to the
    // try block, it has run before the handler shows its message, so the error box has the normal
    // pointer.
    struct TRestore {
      ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    imported = read();
  } catch (const std::exception &error) {
    ShowError(ImportErrorText(error));
    return;
  }
  // Checked while the tree still belongs to imported: returning here simply frees it.
  if (!WithinAttachmentLimits(source, *imported.Entry))
    return;
  // The entry moves out here, so below this line only the counts and the key of imported may be
  // used. A false result ends the import with no message from here.
  if (!FParts.Commands.AddTopLevel(std::move(imported.Entry)))
    return;
  const QString summary = QString::fromStdString(TranslateFmt(
      "dialog.import.done.message",
      {QFileInfo(source).fileName().toStdString(),
       TranslatePlural("import.summary.entries", imported.Entries,
                       {std::to_string(imported.Entries)}),
       TranslatePlural("import.summary.attachments", imported.Attachments,
                       {std::to_string(imported.Attachments)}),
       TranslatePlural(imported.SkippedKey, imported.Skipped,
                       {std::to_string(imported.Skipped), std::to_string(imported.Unreadable)})}));
  FParts.Seam.MessageBox(FParts.Window, TMsgKind::Information,
                         TranslateQ("dialog.import.done.title"), summary, TMsgButtons::OK);
}

bool TImportCommands::WithinAttachmentLimits(const QString &source, const TEntryTreeNode &top) {
  // The same limits as for files attached by hand (settings attachment.*.max.megabytes).
  const TAttachmentLimits limits = GetAttachmentLimits();
  // A stack of its own instead of recursion, so a deep tree costs no call depth. The last child is
  // looked at first, and the walk stops at the first attachment that is too large, so the message
  // names that one even if others are too large as well.
  std::vector<const TEntryTreeNode *> stack{&top};
  while (!stack.empty()) {
    const TEntryTreeNode *entry = stack.back();
    stack.pop_back();
    for (const TAttachment &attachment : entry->Attachments)
      if (attachment.Data.size() > limits.FileBytes) {
        // A file of exactly the limit passes. The shift turns bytes into whole megabytes for the
        // text: 26214400 >> 20 is 25.
        ShowError(QString::fromStdString(
            TranslateFmt("attachment.error.filetoolarge",
                         {attachment.Name, std::to_string(limits.FileBytes >> 20)})));
        return false;
      }
    for (int i = 0; i < entry->ChildCount(); ++i)
      stack.push_back(entry->GetChild(i));
  }
  // The import is not yet in the notebook, so its bytes are added to those already there. With a
  // limit of 200 MB and 150 MB present, 50 MB more still fits and one byte beyond that does not.
  if (AttachmentBytes(*FParts.Notebook.Document().Model().Root()) + AttachmentBytes(top) >
      limits.NotebookBytes) {
    ShowError(QString::fromStdString(TranslateFmt(
        "attachment.error.notebooktoolarge",
        {QFileInfo(source).fileName().toStdString(), std::to_string(limits.NotebookBytes >> 20)})));
    return false;
  }
  return true;
}

void TImportCommands::ShowError(const QString &text) {
  FParts.Seam.MessageBox(FParts.Window, TMsgKind::Error, TranslateQ("dialog.import.failed"), text,
                         TMsgButtons::OK);
}

QString ImportErrorText(const std::exception &error) {
  // The casts give null for an error of another type, so the specific types are tried first. A
  // kind with no case in its switch leaves it and ends at ErrorText below.
  if (const auto *cherry = dynamic_cast<const ECherryTreeError *>(&error)) {
    switch (cherry->Kind()) {
    case TCherryTreeFailure::Encrypted:
      return TranslateQ("error.import.cherrytree.encrypted");
    case TCherryTreeFailure::NotCherryTree:
      return TranslateQ("error.import.cherrytree.notcherrytree");
    case TCherryTreeFailure::Damaged:
      return TranslateFmtQ("error.import.cherrytree.damaged",
                           QString::fromStdString(cherry->what()));
    case TCherryTreeFailure::Doctype:
      return TranslateQ("error.import.cherrytree.doctype");
    case TCherryTreeFailure::TooDeep:
      return TranslatePluralQ("dialog.toodeep.message", KMaxEntryDepth);
    }
  }
  if (const auto *markdown = dynamic_cast<const EMarkdownImportError *>(&error)) {
    // The limit is put into megabytes here for the three refusals that measure size.
    const std::vector<std::string> values = {markdown->Path(),
                                             std::to_string(markdown->Limit() >> 20)};
    switch (markdown->Refusal()) {
    case TMarkdownRefusal::TooDeep:
      return TranslatePluralQ("dialog.toodeep.message", KMaxEntryDepth);
    case TMarkdownRefusal::NoteTooLarge:
      return QString::fromStdString(TranslateFmt("error.import.markdown.note", values));
    case TMarkdownRefusal::FileTooLarge:
      return QString::fromStdString(TranslateFmt("error.import.markdown.file", values));
    case TMarkdownRefusal::TooMuch:
      return QString::fromStdString(TranslateFmt("error.import.markdown.total", values));
    case TMarkdownRefusal::TooMany:
      // This limit counts names, not bytes, so it goes in unshifted: 10000 >> 20 would show as 0.
      return QString::fromStdString(TranslateFmt(
          "error.import.markdown.names", {markdown->Path(), std::to_string(markdown->Limit())}));
    }
  }
  return ErrorText(error);
}

TImportCommands *SetUpImport(const TImportParts &parts) {
  return new TImportCommands(parts);
}
