/*
 * Puts the export and print commands into the File menu and carries them out. A command first goes
 * through ChoosePage, which settles the scope and renders the HTML once; an empty result ends the
 * command quietly. From that page it writes the HTML itself, turns it into PDF bytes, or lays it
 * out as a document for a printer or the preview. Both exports share WriteChosenFile, and both
 * printing commands share PreparePrinter. Locking the notebook greys the menu entries, and
 * ChoosePage checks the lock again for itself.
 */
#include "gui/export/uexportcommands.h"

#include "core/export/uhtmlexport.h"
#include "core/io/ufileio.h"
#include "core/notebook/udatamodel.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/platform/ucorebridge.h"
#include "print/upagedhtml.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <exception>

TExportCommands::TExportCommands(const TExportParts &parts) : QObject(parts.Window), FParts(parts) {
  // After Save As and the backups, before the lock: with the other ways of writing the notebook.
  QAction *before = nullptr;
  // The anchor is found before anything is inserted, as a separator is added further down. Without
  // a separator in the menu it stays null, and the insertions append at the end.
  for (QAction *action : parts.FileMenu->actions())
    if (action->isSeparator()) {
      before = action;
      break;
    }
  auto *menu = new QMenu(TranslateQ("menu.file.export"), parts.Window);
  menu->setObjectName(QStringLiteral("MenuFileExport"));
  menu->menuAction()->setStatusTip(TranslateQ("tooltip.file.export"));
  parts.FileMenu->insertMenu(before, menu);
  AddAction(menu, nullptr, "ActionExportHtml", "menu.file.export.html", "tooltip.file.export.html",
            &TExportCommands::ExportHtml);
  AddAction(menu, nullptr, "ActionExportPdf", "menu.file.export.pdf", "tooltip.file.export.pdf",
            &TExportCommands::ExportPdf);
  // Inserting before one fixed anchor keeps the order of the calls: the export submenu, this
  // separator, the preview, print, then the old separator.
  parts.FileMenu->insertSeparator(before);
  AddAction(parts.FileMenu, before, "ActionPrintPreview", "menu.file.printpreview",
            "tooltip.file.printpreview", &TExportCommands::PrintPreview);
  QAction *print = AddAction(parts.FileMenu, before, "ActionPrint", "menu.file.print",
                             "tooltip.file.print", &TExportCommands::Print);
  print->setShortcut(QKeySequence::Print);
  // Greying the submenu's own entry covers the two exports inside it, which is why AddAction
  // leaves those alone.
  GreyWhileLocked(menu->menuAction());
}

// Follows later changes of the lock; it does not set the state at the time of the call. The action
// is the connections' context, so they end when it is destroyed.
void TExportCommands::GreyWhileLocked(QAction *action) {
  // As every command but Exit.
  connect(&FParts.Notebook, &TOpenNotebook::locked, action,
          [action] { action->setEnabled(false); });
  connect(&FParts.Notebook, &TOpenNotebook::unlocked, action,
          [action] { action->setEnabled(true); });
}

QAction *TExportCommands::AddAction(QMenu *menu, QAction *before, const char *name,
                                    const char *textKey, const char *tipKey,
                                    void (TExportCommands::*command)()) {
  // The window owns the action; the menu merely shows it. A null before appends it to the menu.
  auto *action = new QAction(TranslateQ(textKey), FParts.Window);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(TranslateQ(tipKey));
  action->setToolTip(TranslateQ(tipKey));
  menu->insertAction(before, action);
  connect(action, &QAction::triggered, this, command);
  // Entries placed directly in the File menu are greyed one by one. For Print this also switches
  // off its shortcut, which works without opening the menu.
  if (menu == FParts.FileMenu)
    GreyWhileLocked(action);
  return action;
}

std::optional<TExportCommands::TPage> TExportCommands::ChoosePage() {
  if (FParts.Notebook.Locked())
    return std::nullopt;
  const TEntryTreeNode &root = *FParts.Notebook.Document().Model().Root();
  // The callback may be empty or return null. Both mean the whole notebook, as does a selected
  // root, and then no question is asked.
  const TEntryTreeNode *entry = FParts.Current ? FParts.Current() : nullptr;
  bool wholeNotebook = true;
  if (entry && entry != &root) {
    const int answer = FParts.Seam.AskChoice(
        FParts.Window, TMsgKind::Confirmation, TranslateQ("dialog.export.scope.title"),
        TranslateQ("dialog.export.scope.message"),
        {TranslateQ("dialog.export.scope.notebook"), TranslateQ("dialog.export.scope.entry"),
         TranslateQ("button.cancel")},
        0, 2);
    // Answers are indexes into the button list: 0 the notebook, 1 the entry, 2 cancel. A negative
    // answer counts as cancel too.
    if (answer == 2 || answer < 0)
      return std::nullopt;
    wholeNotebook = answer == 0;
  }
  std::vector<const TEntryTreeNode *> tops;
  std::string title;
  if (wholeNotebook) {
    // The root is a container and not an entry of its own, so its children become the top entries.
    // An empty notebook gives an empty list.
    for (int i = 0; i < root.ChildCount(); ++i)
      tops.push_back(root.GetChild(i));
    const std::string &fileName = FParts.Notebook.Document().FileName();
    // Drops the folder and the last suffix: trip.2.dat becomes "trip.2". A notebook without a file
    // name takes the translated root label.
    title = fileName.empty()
                ? Translate("tree.rootnode")
                : QFileInfo(FileNameFromLocal(fileName)).completeBaseName().toStdString();
  } else {
    tops.push_back(entry);
    title = entry->Title;
  }
  // The leading :: is needed, as the member ExportHtml hides the free function of that name. The
  // page holds its own strings and no longer points into the tree.
  return TPage{::ExportHtml(root, tops, {title, AttachmentImages()}), title};
}

// data is taken as raw bytes with a length, so it serves for text and for binary PDF alike.
void TExportCommands::WriteChosenFile(const char *titleKey, const char *filterKey,
                                      const QString &extension, const std::string &data) {
  TFileDialogOptions options;
  options.Title = TranslateQ(titleKey);
  options.DefaultExtension = extension;
  options.Filter = TranslateQ(filterKey);
  QString target;
  // A cancelled dialog or an empty name ends the command without writing or a message.
  if (!FParts.Seam.SaveFileName(FParts.Window, options, target) || target.isEmpty())
    return;
  try {
    TReplaceOptions write;
    write.KeepExistingMode = false; // decrypted text: for the owner only, also where it replaces
    write.FollowLinks = false;
    ReplaceFileAtomically(LocalPath(target), data, write);
  } catch (const std::exception &error) {
    // A failed write arrives as an exception and is shown here; it does not reach the menu
    // command.
    FParts.Seam.MessageBox(FParts.Window, TMsgKind::Error, TranslateQ("dialog.export.failed"),
                           ErrorText(error), TMsgButtons::OK);
  }
}

void TExportCommands::ExportHtml() {
  if (const auto page = ChoosePage())
    WriteChosenFile("dialog.export.html.title", "dialog.export.html.filter", QStringLiteral("html"),
                    page->Html);
}

void TExportCommands::ExportPdf() {
  const auto page = ChoosePage();
  if (!page)
    return;
  // The PDF is complete in memory before the file name is asked for; cancelling that dialog just
  // drops it.
  const QByteArray pdf =
      PdfBytes(page->Html, QString::fromStdString(page->Title), PaperForLocale(QLocale::system()));
  WriteChosenFile("dialog.export.pdf.title", "dialog.export.pdf.filter", QStringLiteral("pdf"),
                  pdf.toStdString());
}

// Runs before a dialog opens, so the dialog starts from the locale's paper and the user can still
// change it.
void TExportCommands::PreparePrinter(QPrinter &printer, const TPage &page) {
  printer.setPageSize(QPageSize(PaperForLocale(QLocale::system())));
  printer.setDocName(QString::fromStdString(page.Title));
}

void TExportCommands::Print() {
  const auto page = ChoosePage();
  if (!page)
    return;
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, *page);
  QPrintDialog dialog(&printer, FParts.Window);
  dialog.setWindowTitle(TranslateQ("dialog.print.title"));
  dialog.setAccessibleName(TranslateQ("dialog.print.title"));
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Built after the dialog is accepted, so nothing is laid out for a cancelled print, and
  // PrintPages gets the printer with the user's settings.
  const std::unique_ptr<QTextDocument> doc = PrintableDocument(page->Html);
  try {
    PrintPages(*doc, printer);
  } catch (const std::exception &error) {
    FParts.Seam.MessageBox(FParts.Window, TMsgKind::Error, TranslateQ("dialog.print.failed"),
                           ErrorText(error), TMsgButtons::OK);
  }
}

void TExportCommands::PrintPreview() {
  const auto page = ChoosePage();
  if (!page)
    return;
  // Printer and page are declared before the preview and so outlive it; the preview keeps a
  // pointer to the printer and its paint handler a reference to the page.
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, *page);
  QPrintPreviewDialog preview(&printer, FParts.Window);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  preview.setWindowTitle(TranslateQ("dialog.printpreview.title"));
  preview.setAccessibleName(TranslateQ("dialog.printpreview.title"));
  // Laid out afresh for every paper and orientation the preview asks for.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&page](QPrinter *target) {
    const std::unique_ptr<QTextDocument> doc = PrintableDocument(page->Html);
    try {
      PrintPages(*doc, *target);
    } catch (const std::exception &) {
      // The preview shows no pages; printing from it reports the same error.
    }
  });
  // Nine tenths of the window: 1000 by 800 gives 900 by 720. Multiplying comes first, as 9 / 10
  // alone is 0 in integers.
  preview.resize(FParts.Window->size() * 9 / 10);
  // Blocks until the preview is closed, which keeps the captured page alive for each paint
  // request.
  preview.exec();
}

// The object is a child of the window and is deleted with it; the caller must not delete it.
TExportCommands *SetUpExport(const TExportParts &parts) {
  return new TExportCommands(parts);
}
