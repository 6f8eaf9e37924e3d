/*
 * Shows the shown entry's attachments in a docked list and turns buttons, menu, paste and drop
 * into changes to them. New data arrives through AttachFiles or AttachPastedImage, which build a
 * TAttachment and pass it to Add, where the limits are checked and a TAttachmentStep is pushed.
 * The panel does not edit an entry's Attachments itself: the step does, then calls Changed, which
 * refills the list through Refresh. List rows therefore match indexes into Attachments, and the
 * commands on the selected attachment rely on that. The steps call back into the panel, so it must
 * outlive them.
 */
#include "gui/attachments/uattachmentpanel.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/uentrytreenode.h"
#include "core/notebook/unotebookdocument.h"
#include "core/security/uwipe.h"
#include "gui/attachments/uattachmentsteps.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A Qt byte array that held an attachment's bytes: overwritten before it goes.
void WipeBytes(QByteArray &bytes) {
  // data() detaches a shared array, so the wipe reaches the right memory only while the caller
  // holds the sole copy, as both callers here do.
  if (!bytes.isEmpty())
    SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// A catalogue text with several values.
QString TranslateWith(const char *key, std::initializer_list<QString> values) {
  std::vector<std::string> texts;
  for (const QString &value : values)
    texts.push_back(value.toStdString());
  // The values reach TranslateFmt in the order the caller lists them.
  return QString::fromStdString(TranslateFmt(key, texts));
}

// Falls back in three stages: the theme's icon for the exact type, its icon for the broader kind,
// then the style's plain file icon. For image/png these are image-png, image-x-generic and
// SP_FileIcon. A media type that Qt does not know goes straight to the last.
QIcon IconFor(const TAttachment &attachment, const QStyle *style) {
  const QMimeType type =
      QMimeDatabase().mimeTypeForName(QString::fromStdString(attachment.MediaType));
  const QIcon fallback = style->standardIcon(QStyle::SP_FileIcon);
  if (!type.isValid())
    return fallback;
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

QToolButton *Button(QWidget *parent, const char *name, const char *caption, const char *hint) {
  auto *button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(TranslateQ(caption));
  // Only the visible text keeps the accelerator mark; the accessible name and the tooltip go
  // without it.
  button->setAccessibleName(WithoutAccelerator(TranslateQ(caption)));
  button->setToolTip(WithoutAccelerator(TranslateQ(hint)));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

} // namespace

TAttachmentPanel::TAttachmentPanel(const TParts &parts)
    : QDockWidget(parts.Window), FParts(parts), FAttach(new QAction(this)), FList(new QListWidget) {
  setObjectName(QStringLiteral("FAttachmentPanel"));
  setWindowTitle(TranslateQ("attachments.title"));
  setAccessibleName(TranslateQ("attachments.title"));
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  auto *body = new QWidget(this);
  auto *layout = new QHBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  // The list was made without a parent in the initializer; from here on body owns it.
  FList->setParent(body);
  FList->setObjectName(QStringLiteral("FAttachmentList"));
  FList->setAccessibleName(TranslateQ("attachments.list"));
  FList->setFlow(QListView::LeftToRight);
  FList->setWrapping(true);
  FList->setMaximumHeight(90);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(FList, 1);
  auto *buttons = new QVBoxLayout;
  FOpen = Button(body, "ButtonOpenAttachment", "attachments.open", "attachments.open.hint");
  FSave = Button(body, "ButtonSaveAttachment", "attachments.saveas", "attachments.saveas.hint");
  FRename = Button(body, "ButtonRenameAttachment", "attachments.rename", "attachments.rename");
  FRemove = Button(body, "ButtonRemoveAttachment", "attachments.remove", "attachments.remove");
  auto *row1 = new QHBoxLayout, *row2 = new QHBoxLayout;
  row1->addWidget(FOpen);
  row1->addWidget(FSave);
  row2->addWidget(FRename);
  row2->addWidget(FRemove);
  buttons->addLayout(row1);
  buttons->addLayout(row2);
  buttons->addStretch();
  layout->addLayout(buttons);
  setWidget(body);
  FParts.Window->addDockWidget(Qt::BottomDockWidgetArea, this);
  hide();

  connect(FOpen, &QToolButton::clicked, this, &TAttachmentPanel::OpenSelected);
  connect(FSave, &QToolButton::clicked, this, &TAttachmentPanel::SaveSelected);
  connect(FRename, &QToolButton::clicked, this, &TAttachmentPanel::RenameSelected);
  connect(FRemove, &QToolButton::clicked, this, &TAttachmentPanel::RemoveSelected);
  connect(FList, &QListWidget::itemActivated, this, &TAttachmentPanel::OpenSelected);
  // Follows the user's own selecting; Refresh sets the same states itself after it refills the
  // list.
  connect(FList, &QListWidget::itemSelectionChanged, this, [this] {
    const bool selected = SelectedIndex() >= 0;
    for (QToolButton *button : {FOpen, FSave, FRename, FRemove})
      button->setEnabled(selected);
  });

  FAttach->setObjectName(QStringLiteral("ActionAttachFile"));
  FAttach->setText(TranslateQ("menu.node.attach"));
  FAttach->setToolTip(TranslateQ("tooltip.attach"));
  FAttach->setStatusTip(TranslateQ("tooltip.attach"));
  FParts.EntryMenu->addSeparator();
  FParts.EntryMenu->addAction(FAttach);
  connect(FAttach, &QAction::triggered, this, &TAttachmentPanel::AskAndAttach);

  // Pasted images and dropped files reach the editor's text only when the panel leaves them.
  FParts.Editor->SetDataTaker(
      [this](const QMimeData *mime, bool take) { return TakeData(mime, take); });
  // A scroll area receives drag and drop events on its viewport, so a filter on the tree itself
  // would miss them.
  FParts.Tree->viewport()->installEventFilter(this);

  connect(&FParts.Binding, &TEditorBinding::Shown, this, &TAttachmentPanel::Refresh);
  connect(&FParts.Notebook, &TOpenNotebook::locked, this, [this] {
    FOpener.RemoveAll();
    Refresh();
  });
  connect(&FParts.Notebook, &TOpenNotebook::unlocked, this, &TAttachmentPanel::Refresh);
  // Covers a program that ends while the notebook is still unlocked, when no lock has removed the
  // opened copies.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FOpener.RemoveAll(); });
  Refresh();
}

TAttachmentPanel::~TAttachmentPanel() = default;

// Rebuilds the whole panel from the entry now shown. A null entry stands both for no entry and for
// a locked notebook, and gives an empty, hidden panel with its commands disabled.
void TAttachmentPanel::Refresh() {
  TEntryTreeNode *entry = FParts.Notebook.Locked() ? nullptr : FParts.Binding.Entry();
  // The images the preview keeps decoded belong to the entry shown before.
  if (FParts.Preview)
    FParts.Preview->ForgetImages();
  FAttach->setEnabled(entry != nullptr);
  // Must be read before clear(), which drops the selection.
  const int selected = SelectedIndex();
  FList->clear();
  if (entry) {
    const QLocale locale;
    // One item for each attachment, in the entry's order: SelectedIndex depends on this, so
    // sorting or filtering the list would make the commands act on the wrong attachment.
    for (const TAttachment &attachment : entry->Attachments) {
      const QString name = QString::fromStdString(attachment.Name);
      const QString size = locale.formattedDataSize(static_cast<qint64>(attachment.Data.size()));
      auto *item = new QListWidgetItem(IconFor(attachment, style()),
                                       TranslateWith("attachments.item", {name, size}), FList);
      item->setToolTip(QString::fromStdString(attachment.MediaType));
    }
  }
  // Keeps the selected row where it can. With row 2 selected and the last of three attachments
  // removed, min(2, 1) picks row 1; with nothing selected, -1 is raised to 0.
  if (FList->count() > 0)
    FList->setCurrentRow(std::min(std::max(selected, 0), FList->count() - 1));
  for (QToolButton *button : {FOpen, FSave, FRename, FRemove})
    button->setEnabled(SelectedIndex() >= 0);
  setVisible(entry && !entry->Attachments.empty());
}

// Gives -1 when nothing is selected, which the commands must test before they use it as an index.
int TAttachmentPanel::SelectedIndex() const {
  const QList<QListWidgetItem *> items = FList->selectedItems();
  return items.isEmpty() ? -1 : FList->row(items.first());
}

void TAttachmentPanel::Error(const QString &text) {
  FParts.Seam->MessageBox(FParts.Window, TMsgKind::Error, QString(), text, TMsgButtons::OK);
}

// Runs after each step, including an undo or redo for an entry that is not on screen; nothing is
// redrawn then, since Shown refreshes the panel later. Refresh makes the preview forget its
// decoded images, so it has to come before Reload, or the preview could draw a picture that has
// been removed or renamed.
void TAttachmentPanel::Changed(TEntryTreeNode *entry) {
  if (entry == FParts.Binding.Entry()) {
    Refresh();
    if (FParts.Preview)
      FParts.Preview->Reload();
  }
}

// Takes the attachment by value and moves it on into the step, so its bytes are not copied again.
// A name already used in the entry is replaced by a unique one instead of being refused, unlike in
// RenameSelected. The limits are checked first, so a refused attachment leaves no step behind.
bool TAttachmentPanel::Add(TEntryTreeNode *entry, TAttachment attachment) {
  if (!Fits(attachment))
    return false;
  attachment.Name = UniqueAttachmentName(*entry, attachment.Name);
  FParts.Timeline.Push(TAttachmentStep::Add(entry, std::move(attachment),
                                            [this](TEntryTreeNode *e) { Changed(e); }));
  return true;
}

bool TAttachmentPanel::Fits(const TAttachment &attachment) {
  const TAttachmentLimits limits = GetAttachmentLimits();
  const TDataModel &model = FParts.Notebook.Document().Model();
  // The size is judged against the whole tree from the root, not just the entry that gets the
  // attachment, because one limit covers the notebook as a whole.
  switch (CheckAttachmentSize(*model.Root(), attachment.Data.size(), limits)) {
  case TAttachmentRefusal::FileTooLarge:
    // Shifting by 20 turns bytes into whole mebibytes for the message: 10485760 bytes become 10.
    Error(
        TranslateWith("attachment.error.filetoolarge", {QString::fromStdString(attachment.Name),
                                                        QString::number(limits.FileBytes >> 20)}));
    return false;
  case TAttachmentRefusal::NotebookTooLarge:
    Error(TranslateWith(
        "attachment.error.notebooktoolarge",
        {QString::fromStdString(attachment.Name), QString::number(limits.NotebookBytes >> 20)}));
    return false;
  case TAttachmentRefusal::None:
    break;
  }
  return true;
}

void TAttachmentPanel::AskAndAttach() {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  if (!entry || FParts.Notebook.Locked())
    return;
  TFileDialogOptions options;
  options.Title = TranslateQ("attachments.attach.title");
  options.Filter = TranslateQ("attachments.attach.filter");
  QString fileName;
  if (FParts.Seam->OpenFileName(FParts.Window, options, fileName))
    AttachFiles(entry, {fileName});
}

// Attaches the files one by one, each as a step of its own, and stops at the first that fails.
// With three files of which the second is too large, the first stays attached, one message appears
// and the third is not tried. The entry is passed in because a drop on the tree can aim at one
// that is not shown.
void TAttachmentPanel::AttachFiles(TEntryTreeNode *entry, const QStringList &paths) {
  const TAttachmentLimits limits = GetAttachmentLimits();
  for (const QString &path : paths) {
    const QFileInfo info(path);
    const std::string name = CleanAttachmentName(info.fileName().toStdString());
    // A file past the limit is refused before it is read.
    if (info.size() > 0 && static_cast<uint64_t>(info.size()) > limits.FileBytes) {
      Error(TranslateWith("attachment.error.filetoolarge",
                          {QString::fromStdString(name), QString::number(limits.FileBytes >> 20)}));
      return;
    }
    QFile file(path);
    // Opening comes first so that the message can tell the two failures apart: a file that did not
    // open gives the system's text, while one that opened but is no regular file gets a text of
    // its own.
    if (!file.open(QIODevice::ReadOnly) || !info.isFile()) {
      Error(TranslateWith(
          "attachments.error.read",
          {path, file.isOpen() ? TranslateQ("attachments.notafile") : file.errorString()}));
      return;
    }
    QByteArray bytes = file.readAll();
    // The name decides the media type; the content is not looked at. The vector takes its own copy
    // of the bytes, so the array can be wiped straight after.
    TAttachment attachment{name, MediaTypeForName(name),
                           std::vector<uint8_t>(bytes.begin(), bytes.end())};
    WipeBytes(bytes);
    if (!Add(entry, std::move(attachment)))
      return;
  }
}

// Encodes the image as PNG in memory, so no temporary file is written.
void TAttachmentPanel::AttachPastedImage(const QImage &image) {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  if (!entry || image.isNull())
    return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::string name;
  // Counts up to the first free name: with image-1.png and image-2.png present it stops at
  // image-3.png. The name has to be free already here, because the reference typed below uses it
  // and must match the name that Add stores.
  for (int n = 1; name.empty() || FindAttachment(*entry, name); ++n)
    name = "image-" + std::to_string(n) + ".png";
  TAttachment attachment{name, "image/png", std::vector<uint8_t>(png.begin(), png.end())};
  WipeBytes(png);
  // Add checks the limits too, but a refusal there would come after the group was begun, and the
  // reference would still be typed for a picture that was not kept.
  if (!Fits(attachment))
    return;
  // The picture and its reference come and go together: one step to undo.
  FParts.Timeline.BeginGroup();
  Add(entry, std::move(attachment));
  // Inserting at the cursor replaces any text selected in the editor.
  FParts.Editor->textCursor().insertText(
      QStringLiteral("![](%1)").arg(QString::fromStdString(name)));
  FParts.Timeline.EndGroup();
}

// Serves both the button and the activation of a list item, and works on the selected row in
// either case. The desktop's program is given a copy of the file, so what it changes there does
// not come back into the notebook.
void TAttachmentPanel::OpenSelected() {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  const int index = SelectedIndex();
  if (!entry || index < 0)
    return;
  QString path, reason;
  switch (FOpener.Write(entry->Attachments[static_cast<std::size_t>(index)], path, reason)) {
  case TAttachmentOpener::TProblem::NoRuntimeFolder:
    Error(TranslateQ("attachments.error.noruntimedir"));
    return;
  case TAttachmentOpener::TProblem::WriteFailed:
    Error(TranslateFmtQ("attachments.error.open", reason));
    return;
  case TAttachmentOpener::TProblem::None:
    break;
  }
  FParts.Seam->OpenUrl(FParts.Window, QUrl::fromLocalFile(path));
}

void TAttachmentPanel::SaveSelected() {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  const int index = SelectedIndex();
  if (!entry || index < 0)
    return;
  const TAttachment &attachment = entry->Attachments[static_cast<std::size_t>(index)];
  TFileDialogOptions options;
  options.Title = TranslateQ("attachments.saveas.title");
  // The attachment's own name is what the dialog proposes; fileName then carries the chosen path
  // back.
  QString fileName = QString::fromStdString(attachment.Name);
  if (!FParts.Seam->SaveFileName(FParts.Window, options, fileName))
    return;
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file and puts it in place only at commit(). The chain reaches
  // commit() only after the full size was written, so a failed or short write leaves a file
  // already at that path as it was.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char *>(attachment.Data.data()),
                                  static_cast<qint64>(attachment.Data.size())) ==
                           static_cast<qint64>(attachment.Data.size()) &&
                       file.commit();
  if (!written)
    Error(TranslateWith("attachments.error.write", {fileName, file.errorString()}));
}

void TAttachmentPanel::RenameSelected() {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  const int index = SelectedIndex();
  if (!entry || index < 0)
    return;
  const QString old =
      QString::fromStdString(entry->Attachments[static_cast<std::size_t>(index)].Name);
  QString typed;
  if (!FParts.Seam->AskText(FParts.Window, TranslateQ("attachments.rename.title"),
                            TranslateQ("attachments.rename.prompt"), old, typed))
    return;
  // Cleaned before the comparisons, so they see the name that would really be stored.
  const std::string name = CleanAttachmentName(typed.toStdString());
  // An unchanged name ends here without a step. This test has to come before the next one, where
  // the attachment would otherwise be found under its own name and reported as taken.
  if (name == old.toStdString())
    return;
  if (FindAttachment(*entry, name)) {
    Error(TranslateFmtQ("attachments.error.nametaken", QString::fromStdString(name)));
    return;
  }
  FParts.Timeline.Push(
      TAttachmentStep::Rename(entry, index, name, [this](TEntryTreeNode *e) { Changed(e); }));
}

// Asks for no confirmation: the step holds the removed attachment with its bytes, and undo puts it
// back at the same index.
void TAttachmentPanel::RemoveSelected() {
  TEntryTreeNode *entry = FParts.Binding.Entry();
  const int index = SelectedIndex();
  if (!entry || index < 0)
    return;
  FParts.Timeline.Push(
      TAttachmentStep::Remove(entry, index, [this](TEntryTreeNode *e) { Changed(e); }));
}

// All or nothing: one web address or folder among the URLs makes the result empty, even if the
// others are files. Callers read an empty list as data that is not for the panel and let it pass
// on.
QStringList TAttachmentPanel::LocalFiles(const QMimeData *mime) {
  QStringList files;
  if (!mime || !mime->hasUrls())
    return files;
  for (const QUrl &url : mime->urls()) {
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
      return {};
    files << url.toLocalFile();
  }
  return files;
}

// With take false this only answers whether the panel wants the data and changes nothing. Files go
// before an image when the data offers both.
bool TAttachmentPanel::TakeData(const QMimeData *mime, bool take) {
  if (!FParts.Binding.Entry() || FParts.Notebook.Locked())
    return false;
  const QStringList files = LocalFiles(mime);
  // An image without text (a screenshot); an image that comes with text is pasted as the text.
  const bool image = mime && mime->hasImage() && !mime->hasText();
  if (files.isEmpty() && !image)
    return false;
  if (take) {
    if (!files.isEmpty())
      AttachFiles(FParts.Binding.Entry(), files);
    else
      AttachPastedImage(qvariant_cast<QImage>(mime->imageData()));
  }
  // True even if attaching failed or was refused: the user has had a message by then, and the data
  // must not land in the text as well.
  return true;
}

bool TAttachmentPanel::eventFilter(QObject *watched, QEvent *event) {
  // Files dragged onto the tree go to the entry they are dropped on; the tree's own moves of
  // entries carry no files and pass on.
  // The kind of event first: the tree is asked for its viewport only then, never while it is
  // being torn down (its own events reach this filter until its viewport goes).
  if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
       event->type() == QEvent::Drop) &&
      watched == FParts.Tree->viewport()) {
    // Drag enter and drag move events derive from QDropEvent, so one cast serves all three kinds.
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList files = LocalFiles(drop->mimeData());
    if (files.isEmpty() || FParts.Notebook.Locked())
      return QDockWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter) {
      // Accepted without looking at the position, since a drag refused on entering would bring no
      // move events; the moves decide spot by spot.
      drop->acceptProposedAction();
      return true;
    }
    const auto *model = qobject_cast<const TEntryTreeModel *>(FParts.Tree->model());
    // The event comes from the viewport, so its position is already in the coordinates that
    // indexAt expects.
    TEntryTreeNode *entry =
        model ? model->EntryOf(FParts.Tree->indexAt(drop->position().toPoint())) : nullptr;
    if (!entry) {
      // Refuses this spot only, and the drag goes on. Returning true keeps the tree from judging
      // the files by its own rules.
      drop->ignore();
      return true;
    }
    // Forces a copy even if the source proposes a move, after which it might delete the user's
    // files.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop)
      AttachFiles(entry, files);
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}
