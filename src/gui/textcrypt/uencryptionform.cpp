/*
 * Runs an editor window that encrypts its text with a password, decrypts it again, and loads and
 * saves it as UTF-8. FFileName is empty for a new text, and FSaved turns false once the text
 * changes. Changes of the editor reach FEditorChange, which clears FSaved, so code that replaces
 * the text sets FSaved afterwards. New, Open and closing go through AskSaveChanges, where Cancel
 * stops them. Lock, given a password, moves the text into the encrypted FLockedText and hides the
 * window; Unlock reverses this.
 */
#include "gui/textcrypt/uencryptionform.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/uloaderror.h"
#include "core/io/ufileio.h"
#include "core/security/uwipe.h"
#include "core/text/uutf8.h"
#include "gui/editor/ufixedfont.h"
#include "gui/i18n/uaccessibletexts.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/uwipetext.h"
#include "ui_uencryptionform.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>
#include <QStringDecoder>
#include <QTextDocument>
#include <QToolBar>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

constexpr int NoIcon = -1;

// One command: catalogue keys of caption and hint, shortcut text, index into the image list.
struct TActionInfo {
  QAction *Action;
  const char *Caption;
  const char *Hint; // nullptr: none
  const char *Shortcut;
  int Icon;
};

// bytes as text when they are well-formed UTF-8. A byte order mark is kept as a character so that
// saving writes it back.
bool DecodeUtf8(const std::string &bytes, QString &text) {
  // Stateless makes a character cut off at the end of bytes an error instead of a wait for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The decoding happens in the assignment to text, so the error flag is valid only after it; text
  // is filled even when the result is false.
  return !decoder.hasError();
}

std::string ToUtf8(const QString &text) {
  return text.toUtf8().toStdString();
}

// A message that does not open says so in the wrong-password box, whether the password or the
// message's structure is at fault: the user can do the same about either.
QString DecryptErrorText(const ELoadError &error) {
  switch (error.Kind()) {
  case TLoadErrorKind::WrongPassword:
  case TLoadErrorKind::DamagedStructure:
    return TranslateQ("encryption.error.wrongpassword");
  case TLoadErrorKind::FileError:
    break;
  }
  return TranslateFmtQ("encryption.error.decrypt", ErrorText(error));
}

} // namespace

QString WithTxtExtension(const QString &name) {
  // Only the part after the last slash counts, so a dot in a folder name is not taken for an
  // extension: "/a.txt/note" becomes "/a.txt/note.txt". "Notes.TXT" stays, and "notes.md" becomes
  // "notes.md.txt".
  const QString base = name.mid(name.lastIndexOf(u'/') + 1);
  const qsizetype dot = base.lastIndexOf(u'.');
  if (dot >= 0 && base.mid(dot).toLower() == QLatin1String(".txt"))
    return name;
  return name + QLatin1String(".txt");
}

TEncryptionForm::TEncryptionForm(IDialogSeam &dialogs, QWidget *owner)
    : QMainWindow(owner, Qt::Window), ui(std::make_unique<Ui::TEncryptionForm>()),
      FDialogs(dialogs) {
  ui->setupUi(this);
  // The window deletes itself after an accepted close, so pointers to it must not be used after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);

  ui->FEditor->setFont(FixedPitchFont());
  SetAccessibleTexts(ui->FEditor, "access.encryption.editor.name",
                     "access.encryption.editor.description");
  SetAccessibleTexts(ui->FToolBar, "access.toolbar.name", nullptr);

  ui->FToolBar->setFixedHeight(42);
  ui->FToolBar->setIconSize(QSize(16, 16));
  for (QAction *action : ui->FToolBar->actions())
    if (QWidget *button = ui->FToolBar->widgetForAction(action); button && !action->isSeparator())
      button->setFixedHeight(32);

  // The file dialogs' filters in the interface language.
  FOpenDialog.Filter =
      TranslateQ("filter.text.open") + QStringLiteral(";;") + TranslateQ("filter.all");
  FSaveDialog.Filter =
      TranslateQ("filter.text.save") + QStringLiteral(";;") + TranslateQ("filter.all");
  FSaveDialog.DefaultExtension = QStringLiteral("txt");

  // Runs before the size is fixed below, because the menu bar's height hint is taken with its
  // titles in place.
  ApplyTranslations();
  SetToolImages(CreateToolImages());

  connect(ui->ActionNew, &QAction::triggered, this, &TEncryptionForm::ActionNewExecute);
  connect(ui->ActionOpen, &QAction::triggered, this, &TEncryptionForm::ActionOpenExecute);
  connect(ui->ActionSave, &QAction::triggered, this, &TEncryptionForm::ActionSaveExecute);
  connect(ui->ActionSaveAs, &QAction::triggered, this, &TEncryptionForm::ActionSaveAsExecute);
  connect(ui->ActionExit, &QAction::triggered, this, &TEncryptionForm::ActionExitExecute);
  connect(ui->ActionCut, &QAction::triggered, this, &TEncryptionForm::ActionCutExecute);
  connect(ui->ActionCopy, &QAction::triggered, this, &TEncryptionForm::ActionCopyExecute);
  connect(ui->ActionPaste, &QAction::triggered, this, &TEncryptionForm::ActionPasteExecute);
  connect(ui->ActionEncrypt, &QAction::triggered, this, &TEncryptionForm::ActionEncryptExecute);
  connect(ui->ActionDecrypt, &QAction::triggered, this, &TEncryptionForm::ActionDecryptExecute);
  connect(ui->FEditor, &QPlainTextEdit::textChanged, this, &TEncryptionForm::FEditorChange);

  UpdateTitle();

  // Not resizable: the editor area is 926 x 551 below the menu bar.
  setFixedSize(926, 551 + menuBar()->sizeHint().height());
  if (const QScreen *where = owner ? owner->screen() : QGuiApplication::primaryScreen())
    move(where->availableGeometry().center() - rect().center());
}

TEncryptionForm::~TEncryptionForm() = default;

namespace {

// Built anew at each call from the window's own actions. ApplyTranslations and SetToolImages both
// walk it, so an action gets its caption, hint, shortcut and icon from one row here. The last
// numbers are positions in the list SetToolImages receives and must follow it when that list is
// reordered.
std::array<TActionInfo, 10> ActionTable(const Ui::TEncryptionForm &ui) {
  return {{
      {ui.ActionNew, "encryption.menu.file.new", "encryption.tooltip.new", "Ctrl+N", 0},
      {ui.ActionOpen, "encryption.menu.file.open", "encryption.tooltip.open", "Ctrl+O", 1},
      {ui.ActionSave, "encryption.menu.file.save", "encryption.tooltip.save", "Ctrl+S", 2},
      {ui.ActionSaveAs, "encryption.menu.file.saveas", nullptr, "", NoIcon},
      {ui.ActionExit, "encryption.menu.file.exit", "encryption.tooltip.exit", "", 10},
      {ui.ActionCut, "encryption.menu.edit.cut", "encryption.tooltip.cut", "Ctrl+X", 9},
      {ui.ActionCopy, "encryption.menu.edit.copy", "encryption.tooltip.copy", "Ctrl+C", 8},
      {ui.ActionPaste, "encryption.menu.edit.paste", "encryption.tooltip.paste", "Ctrl+V", 17},
      {ui.ActionEncrypt, "encryption.menu.encryption.encrypt", "encryption.tooltip.encrypt", "", 6},
      {ui.ActionDecrypt, "encryption.menu.encryption.decrypt", nullptr, "", 21},
  }};
}

} // namespace

void TEncryptionForm::ApplyTranslations() {
  for (const TActionInfo &info : ActionTable(*ui)) {
    info.Action->setText(TranslateQ(info.Caption));
    info.Action->setToolTip(info.Hint ? TranslateQ(info.Hint) : QString());
    info.Action->setShortcut(
        QKeySequence::fromString(QString::fromLatin1(info.Shortcut), QKeySequence::PortableText));
  }
  ui->MenuFile->setTitle(TranslateQ("encryption.menu.file"));
  ui->MenuEdit->setTitle(TranslateQ("encryption.menu.edit"));
  ui->MenuEncryption->setTitle(TranslateQ("encryption.menu.encryption"));
}

void TEncryptionForm::SetToolImages(const QList<QIcon> &images) {
  for (const TActionInfo &info : ActionTable(*ui))
    if (info.Icon >= 0 && info.Icon < images.size())
      info.Action->setIcon(images[info.Icon]);
}

QString TEncryptionForm::EditorText() const {
  // toPlainText would turn no-break spaces into plain ones; only the block separators become LF.
  QString text = ui->FEditor->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

// setPlainText also clears the undo history, so after encrypting, Undo does not bring back the
// plain text. It fires textChanged as well, which leaves FSaved false on return.
void TEncryptionForm::SetEditorText(const QString &text) {
  ui->FEditor->setPlainText(text);
}

void TEncryptionForm::ShowError(const QString &text) {
  FDialogs.MessageBox(this, TMsgKind::Error, TranslateQ("encryption.error.title"), text,
                      TMsgButtons::OK);
}

void TEncryptionForm::UpdateTitle() {
  QString caption = TranslateQ("encryption.title");
  if (!FFileName.isEmpty())
    caption += QLatin1String(" - ") + QFileInfo(FFileName).fileName();
  // A new window with no text yet has nothing to save.
  if (!FSaved && (!FFileName.isEmpty() || !ui->FEditor->document()->isEmpty()))
    caption += QLatin1String(" *");
  setWindowTitle(caption);
}

// Tells the caller whether it may drop the text: Yes when it was saved, No when there was nothing
// to save or the user gives it up, Cancel when the caller must stop. Empty text is not asked
// about.
TMsgAnswer TEncryptionForm::AskSaveChanges() {
  if (FSaved || EditorText().isEmpty())
    return TMsgAnswer::No;
  const TMsgAnswer answer =
      FDialogs.MessageBox(this, TMsgKind::Confirmation, TranslateQ("encryption.save.title"),
                          TranslateQ("encryption.save.message"), TMsgButtons::YesNoCancel);
  // A save that fails or is cancelled in the file dialog counts as Cancel, so the unsaved text
  // stays in the editor.
  if (answer == TMsgAnswer::Yes)
    return SaveText(false) ? TMsgAnswer::Yes : TMsgAnswer::Cancel;
  return answer == TMsgAnswer::No ? TMsgAnswer::No : TMsgAnswer::Cancel;
}

void TEncryptionForm::ActionNewExecute() {
  if (AskSaveChanges() == TMsgAnswer::Cancel)
    return;
  SetEditorText(QString());
  FSaved = false;
  FFileName.clear();
  UpdateTitle();
}

void TEncryptionForm::ActionOpenExecute() {
  if (AskSaveChanges() == TMsgAnswer::Cancel)
    return;
  QString fileName;
  if (!FDialogs.OpenFileName(this, FOpenDialog, fileName))
    return;
  LoadTextFromFile(fileName);
}

// Reads and decodes into a local string first, so after a failure the editor, the name and the
// saved state are as they were. It does not ask about unsaved text; ActionOpenExecute does that
// before the call.
bool TEncryptionForm::LoadTextFromFile(const QString &fileName) {
  QString text;
  try {
    const std::string bytes = ReadWholeFile(LocalPath(fileName));
    if (!DecodeUtf8(bytes, text)) {
      ShowError(TranslateFmtQ("encryption.error.load",
                              NotUtf8FileText(FileNameFromLocal(LocalPath(fileName)))));
      return false;
    }
  } catch (const std::exception &error) {
    ShowError(TranslateFmtQ("encryption.error.load", ErrorText(error)));
    return false;
  }
  SetEditorText(text);
  FSaved = true;
  FFileName = fileName;
  UpdateTitle();
  return true;
}

bool TEncryptionForm::SaveText(bool saveAs) {
  if (FSaved && !saveAs)
    return SaveTextToFile(FFileName);
  QString name = FFileName; // preselected in the dialog when there is one
  if (!FDialogs.SaveFileName(this, FSaveDialog, name))
    return false;
  return SaveTextToFile(WithTxtExtension(name));
}

// Name and state change only once the file has been replaced, so a failed write leaves the old
// name in place and the text marked as it was.
bool TEncryptionForm::SaveTextToFile(const QString &fileName) {
  try {
    ReplaceFileAtomically(LocalPath(fileName), ToUtf8(EditorText()));
  } catch (const std::exception &error) {
    ShowError(TranslateFmtQ("encryption.error.save", ErrorText(error)));
    return false;
  }
  FSaved = true;
  FFileName = fileName;
  UpdateTitle();
  return true;
}

void TEncryptionForm::ActionSaveExecute() {
  SaveText(false);
}

void TEncryptionForm::ActionSaveAsExecute() {
  SaveText(true);
}

void TEncryptionForm::ActionCutExecute() {
  ui->FEditor->cut();
}

void TEncryptionForm::ActionCopyExecute() {
  ui->FEditor->copy();
}

void TEncryptionForm::ActionPasteExecute() {
  ui->FEditor->paste();
}

// Replaces the text with its encrypted message. FFileName stays, so the next save offers the name
// the plain text had; until then the file on disk is unchanged.
void TEncryptionForm::ActionEncryptExecute() {
  const QString text = EditorText();
  if (IsBlank(ToUtf8(text))) {
    FDialogs.MessageBox(this, TMsgKind::Warning, TranslateQ("encryption.notext.title"),
                        TranslateQ("encryption.notext.encrypt"), TMsgButtons::OK);
    return;
  }
  QString password;
  // Declared after password, so it is destroyed before it and does its work on each way out, the
  // early returns included.
  TWipeTextOnExit wipePassword(password);
  if (!FDialogs.AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
    return;
  QString armored;
  try {
    armored = QString::fromStdString(
        EncryptArmoredMessage(ToUtf8(text), SecretFromText(password).View()));
  } catch (const std::exception &error) {
    ShowError(TranslateFmtQ("encryption.error.encrypt", ErrorText(error)));
    return;
  }
  SetEditorText(armored);
  FSaved = false;
  UpdateTitle();
}

// The loop only fills plain; the editor is changed after it, so each early return leaves the
// encrypted message in place.
void TEncryptionForm::ActionDecryptExecute() {
  const QString text = EditorText();
  if (IsBlank(ToUtf8(text))) {
    FDialogs.MessageBox(this, TMsgKind::Warning, TranslateQ("encryption.notext.title"),
                        TranslateQ("encryption.notext.decrypt"), TMsgButtons::OK);
    return;
  }
  QString plain;
  // Empty for the first prompt; a wrong password fills it and the next prompt shows it.
  QString failure;
  // A wrong password brings the prompt back saying so, until the user cancels; any other failure
  // is reported once.
  for (;;) {
    QString password;
    if (!FDialogs.AskPassword(this, TranslateQ("password.decrypt.title"),
                              TranslateQ("password.decrypt.label"), password, FFileName, failure) ||
        password.isEmpty())
      return;
    try {
      const std::string bytes = OpenArmored(ToUtf8(text), SecretFromText(password).View());
      // Text that is not UTF-8 would be altered in the editor; leave the message as it is.
      if (!DecodeUtf8(bytes, plain)) {
        ShowError(TranslateFmtQ("encryption.error.decrypt", DecryptedNotUtf8Text()));
        return;
      }
      break;
    } catch (const ELoadError &error) {
      // Only this kind leads to another round; DamagedStructure ends the loop, with the
      // wrong-password text from DecryptErrorText.
      if (error.Kind() == TLoadErrorKind::WrongPassword) {
        failure = TranslateQ("password.decrypt.wrong");
        continue;
      }
      ShowError(DecryptErrorText(error));
      return;
    } catch (const std::exception &error) {
      ShowError(TranslateFmtQ("encryption.error.decrypt", ErrorText(error)));
      return;
    }
  }
  SetEditorText(plain);
  FSaved = false;
  UpdateTitle();
}

void TEncryptionForm::ActionExitExecute() {
  // close() sends a close event, so FormCloseHandler still asks about unsaved text.
  close();
}

// Hand edits make the text unsaved, as in any editor; loading and saving set the state after.
void TEncryptionForm::FEditorChange() {
  // Also when it was unsaved already: the first character typed into an empty window, and the
  // last one deleted, change the title.
  FSaved = false;
  UpdateTitle();
}

// Decides a close by accepting or ignoring the event. A window locked with a password has an empty
// editor, and AskSaveChanges would let it go without a question, hence the separate case. One
// locked without a password still has its text and takes the normal way.
void TEncryptionForm::FormCloseHandler(QCloseEvent &event) {
  // Locked, the text is not in the editor: only the user can say it may go unsaved.
  if (FLocked && !FSaved && !FLockedText.empty()) {
    if (FDialogs.MessageBox(this, TMsgKind::Warning, TranslateQ("encryption.save.title"),
                            TranslateQ("lock.text.discard"), TMsgButtons::YesNo) == TMsgAnswer::Yes)
      event.accept();
    else
      event.ignore();
    return;
  }
  if (AskSaveChanges() == TMsgAnswer::Cancel)
    event.ignore();
  else
    event.accept();
}

// With an empty password the window is only hidden and its text stays in the editor. Otherwise the
// text is encrypted before the editor is emptied, so an exception from the encryption leaves it
// there. A second call while locked does nothing, which keeps FLockedText from being overwritten.
void TEncryptionForm::Lock(std::string_view password) {
  if (FLocked)
    return;
  // Emptying the editor clears FSaved through FEditorChange, so the value is kept here and put
  // back below.
  const bool saved = FSaved;
  if (!password.empty()) {
    QString text = EditorText();
    std::string utf8 = ToUtf8(text);
    WipeText(text);
    if (!utf8.empty())
      FLockedText = EncryptArmoredMessage(utf8, password);
    SecureWipe(utf8.data(), utf8.size());
    // The editor's own copies go: its text, its undo steps and the copy laid out on screen.
    SetEditorText(QString());
    ui->FEditor->document()->clearUndoRedoStacks();
  }
  FSaved = saved;
  FLocked = true;
  hide();
}

// Brings the text back and shows the window. When the text does not open, FLocked and FLockedText
// stay as they are and the window stays hidden, so a later call can try again.
void TEncryptionForm::Unlock(std::string_view password) {
  if (!FLocked)
    return;
  if (!FLockedText.empty()) {
    QString text;
    try {
      std::string utf8 = DecryptArmored(FLockedText, password);
      // Lock encrypted the output of ToUtf8, which is well-formed, so the result is not checked.
      DecodeUtf8(utf8, text);
      SecureWipe(utf8.data(), utf8.size());
    } catch (const std::exception &) {
      // The notebook opened with this password, and the text was locked with the same one.
      return;
    }
    const bool saved = FSaved;
    SetEditorText(text);
    WipeText(text);
    FSaved = saved;
    // SetEditorText drew the title with FSaved false, so it is drawn again with the restored
    // value.
    UpdateTitle();
    FLockedText.clear();
  }
  FLocked = false;
  show();
}

void TEncryptionForm::closeEvent(QCloseEvent *event) {
  FormCloseHandler(*event);
}

TEncryptionForm *ShowTextEncryption(IDialogSeam &dialogs, QWidget *owner) {
  auto *form = new TEncryptionForm(dialogs, owner);
  form->show();
  return form;
}

// Closes the windows that owner has as direct children, hidden locked ones included, and stops at
// the first that refuses; those closed before it stay closed. owner must not be null.
bool CloseTextEncryptionWindows(QWidget *owner) {
  for (TEncryptionForm *form : owner->findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
    if (!form->close())
      return false;
  return true;
}
