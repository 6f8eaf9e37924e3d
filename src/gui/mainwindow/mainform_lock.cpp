// TMainForm: Lock, the automatic lock after a time without input or when the desktop locks its
// screen, and unlocking. Locked, the notebook exists only encrypted in memory (TNotebookDocument
// holds it); the window drops everything it showed of it and shows TLockWidget instead.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/ulockwidget.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecoveryscheduler.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/uidlewatch.h"
#include "gui/platform/uscreenlockwatch.h"
#include "gui/platform/uwipetext.h"
#include "gui/textcrypt/uencryptionform.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <exception>

namespace {

// Where an entry sits: its index among its parent's children, from the root down.
std::vector<int> IndexPathOf(const TEntryTreeNode *entry) {
  std::vector<int> path;
  for (; entry && entry->Parent(); entry = entry->Parent())
    path.insert(path.begin(), entry->Parent()->IndexOfChild(entry));
  return path;
}

TEntryTreeNode *EntryAt(TEntryTreeNode *root, const std::vector<int> &path) {
  TEntryTreeNode *entry = root;
  for (const int index : path) {
    if (index < 0 || index >= entry->ChildCount())
      return nullptr;
    entry = entry->GetChild(index);
  }
  return entry == root ? nullptr : entry;
}

} // namespace

void TMainForm::SetUpLock() {
  FLockWidget = new TLockWidget(ui->centralwidget);
  ui->ClientLayout->addWidget(FLockWidget);
  FLockWidget->hide();
  connect(FLockWidget, &TLockWidget::UnlockRequested, this, &TMainForm::UnlockRequested);

  FIdleWatch = new TIdleWatch(this);
  connect(FIdleWatch, &TIdleWatch::Idle, this, &TMainForm::AutoLock);
  connect(new TScreenLockWatch(this), &TScreenLockWatch::ScreenLocked, this, &TMainForm::AutoLock);
  // Locked, nothing counts; unlocked, the count starts afresh.
  connect(FNotebook.get(), &TOpenNotebook::locked, FIdleWatch, &TIdleWatch::Stop);
  connect(FNotebook.get(), &TOpenNotebook::unlocked, FIdleWatch, &TIdleWatch::Start);
  ApplyLockSettings();
}

void TMainForm::ApplyLockSettings() {
  int minutes = DefaultLockIdleMinutes;
  try {
    minutes = GetLockIdleMinutes();
  } catch (const std::exception &) {
    // Settings that cannot be read keep the default: locking is the safe side.
  }
  FIdleWatch->SetInterval(std::chrono::minutes(minutes));
  if (!IsLocked())
    FIdleWatch->Start();
}

void TMainForm::ActionLockExecute() {
  if (IsLocked())
    return;
  // A new notebook nobody has changed holds nothing to hide: no password is asked for it.
  if (FNotebook->Document().Password().Empty() && FNotebook->Document().FileName().empty() &&
      !Modified()) {
    statusBar()->showMessage(TranslateQ("status.lock.nothing"));
    return;
  }
  // A notebook without a password cannot be encrypted: it gets one first.
  if (FNotebook->Document().Password().Empty()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("lock.password.title"), password))
      return;
    FNotebook->Document().SetPassword(SecretFromText(password));
    SetModified();
  }
  LockWindow(true);
}

void TMainForm::AutoLock() {
  if (IsLocked())
    return;
  // A modal window runs its own event loop over this one: close it, and lock once its loop has
  // ended and its caller has gone on.
  if (QWidget *modal = QApplication::activeModalWidget()) {
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
    QTimer::singleShot(0, this, &TMainForm::AutoLock);
    return;
  }
  // Without a password the notebook cannot be encrypted: it is hidden until the user is back.
  LockWindow(!FNotebook->Document().Password().Empty());
}

void TMainForm::LockWindow(bool encrypt) {
  const std::vector<int> selection = IndexPathOf(FCurrentEntry);
  std::unique_ptr<TDataModel> old;
  if (encrypt) {
    // The recovery copy needs the password the document is about to forget: a pending one is
    // written now, so that it holds everything until the unlock.
    // Waited for: nothing of the notebook may stay in the writer once the window is locked.
    FRecovery->WriteWaiting();
    try {
      // The text windows first: they lock under the password the document is about to forget.
      for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
        form->Lock(FNotebook->Document().Password().View());
      old = FNotebook->Lock(true);
    } catch (const std::exception &e) {
      // The notebook stays open as it was and says why.
      for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
        form->Unlock(FNotebook->Document().Password().View());
      FSeam->MessageBox(this, TMsgKind::Error, QString(), TranslateFmtQ("lock.error", ErrorText(e)),
                        TMsgButtons::OK);
      return;
    }
  }
  if (!encrypt) {
    for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
      form->Lock({});
    (void)FNotebook->Lock(false);
  }
  FLockedSelection = selection;
  // Nothing of the notebook stays in the window: the tree's nodes and the history of node
  // commands (its steps hold entries), the editor's text and its undo steps. Then the old model
  // goes (its entries are wiped as they are freed).
  FCommands->Timeline().Forget();
  FTreeModel->SetModel(encrypt ? &FNotebook->Document().Model() : nullptr);
  // The view's delegate keeps the data of the last item it drew (a title among them) until it
  // draws the next: a fresh one takes its place.
  QAbstractItemDelegate *drawnLast = ui->FTreeView->itemDelegate();
  ui->FTreeView->setItemDelegate(new TEntryTreeDelegate(ui->FTreeView));
  delete drawnLast;
  FCurrentEntry = nullptr;
  FEditorBinding->Show(nullptr);
  ui->FEditor->document()->clearUndoRedoStacks();
  old.reset();
  // Qt's style keeps a copy of the last item it laid out, title and all, until it lays out the
  // next: give it an empty one.
  QStyleOptionViewItem blank;
  blank.initFrom(ui->FTreeView);
  blank.features |= QStyleOptionViewItem::HasDisplay;
  ui->FTreeView->style()->subElementRect(QStyle::SE_ItemViewItemText, &blank, ui->FTreeView);

  EnableCommands(false);
  ui->FSplitter->hide();
  const QString name = FileName().isEmpty() ? TranslateQ("window.title.untitled")
                                            : FileName().mid(FileName().lastIndexOf(u'/') + 1);
  FLockWidget->Prepare(name, encrypt);
  FLockWidget->show();
  FLockWidget->FocusInput();
}

void TMainForm::UnlockRequested() {
  if (!IsLocked())
    return;
  std::unique_ptr<TDataModel> placeholder;
  if (FNotebook->Document().Locked()) {
    QString password = FLockWidget->TakePassword();
    TWipeTextOnExit wipePassword(password);
    if (password.isEmpty())
      return;
    try {
      placeholder = FNotebook->Unlock(SecretFromText(password));
    } catch (const ELoadError &e) {
      // Stays locked; the user tries again.
      FSeam->MessageBox(this, TMsgKind::Error, QString(),
                        e.Kind() == TLoadErrorKind::WrongPassword
                            ? TranslateQ("lock.wrongpassword")
                            : TranslateFmtQ("dialog.error.load", ErrorText(e)),
                        TMsgButtons::OK);
      FLockWidget->FocusInput();
      return;
    }
    ShowReplacedModel(std::move(placeholder));
  } else {
    (void)FNotebook->Unlock({});
  }
  for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
    form->Unlock(FNotebook->Document().Password().View());
  ShowUnlocked();
}

void TMainForm::ShowUnlocked() {
  FLockWidget->hide();
  ui->FSplitter->show();
  EnableCommands(true);
  FCurrentEntry = nullptr;
  BuildTree();
  if (TEntryTreeNode *entry = EntryAt(FNotebook->Document().Model().Root(), FLockedSelection))
    SelectEntry(entry, true);
  else
    SelectFirstEntry(true);
  FLockedSelection.clear();
}
