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
#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/ulockwidget.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/uscreenlockwatch.h"
#include "gui/platform/uwipetext.h"
#include "gui/textcrypt/uencryptiondialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <exception>

namespace {

// Restarts the automatic lock's timer on every input anywhere in the program.
class TIdleWatch : public QObject {
public:
  TIdleWatch(QTimer *timer, QObject *parent) : QObject(parent), FTimer(timer) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
      if (FTimer->isActive())
        FTimer->start();
      break;
    default:
      break;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QTimer *FTimer;
};

// Where an entry sits: its index among its parent's children, from the root down.
std::vector<int> PathOf(const TEntryTreeNode *entry) {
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

  FIdleTimer = new QTimer(this);
  FIdleTimer->setSingleShot(true);
  connect(FIdleTimer, &QTimer::timeout, this, &TMainForm::AutoLock);
  QCoreApplication::instance()->installEventFilter(new TIdleWatch(FIdleTimer, this));

  FScreenLock = new TScreenLockWatch(this);
  connect(FScreenLock, &TScreenLockWatch::ScreenLocked, this, &TMainForm::AutoLock);
  ApplyLockSettings();
}

void TMainForm::ApplyLockSettings() {
  int minutes = DefaultLockIdleMinutes;
  try {
    minutes = GetLockIdleMinutes();
  } catch (const std::exception &) {
    // Settings that cannot be read keep the default: locking is the safe side.
  }
  SetAutoLockInterval(std::chrono::minutes(minutes));
}

void TMainForm::SetAutoLockInterval(std::chrono::milliseconds interval) {
  FIdleTimer->stop();
  FIdleTimer->setInterval(interval.count() > 0 ? interval : std::chrono::milliseconds(0));
  if (interval.count() > 0 && !FLocked)
    FIdleTimer->start();
}

std::chrono::milliseconds TMainForm::AutoLockInterval() const {
  return FIdleTimer->intervalAsDuration();
}

void TMainForm::ActionLockExecute() {
  if (FLocked)
    return;
  // A notebook without a password cannot be encrypted: it gets one first.
  if (FDocument->Password().Empty()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("lock.password.title"), password))
      return;
    FDocument->SetPassword(SecretFromText(password));
    SetModified();
  }
  LockWindow(true);
}

void TMainForm::AutoLock() {
  if (FLocked)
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
  LockWindow(!FDocument->Password().Empty());
}

void TMainForm::LockWindow(bool encrypt) {
  const std::vector<int> selection = PathOf(FCurrentEntry);
  std::unique_ptr<TDataModel> old;
  if (encrypt) {
    // The recovery copy needs the password the document is about to forget: a pending one is
    // written now, so that it holds everything until the unlock.
    // Waited for: nothing of the notebook may stay in the writer once the window is locked.
    if (FRecoveryTimer->isActive()) {
      WriteRecoveryCopyNow();
      FRecovery->Wait();
    }
    try {
      // The text windows first: they lock under the password the document is about to forget.
      for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
        form->Lock(FDocument->Password().View());
      old = FDocument->Lock();
    } catch (const std::exception &e) {
      // The notebook stays open as it was and says why.
      for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
        form->Unlock(FDocument->Password().View());
      FSeam->MessageBox(this, TMsgKind::Error, QString(), TranslateFmtQ("lock.error", ErrorText(e)),
                        TMsgButtons::OK);
      return;
    }
  }
  if (!encrypt)
    for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
      form->Lock({});
  FLocked = true;
  FLockedSelection = selection;
  FIdleTimer->stop();
  // Nothing of the notebook stays in the window: the tree's nodes and the history of node
  // commands (its steps hold entries), the editor's text and its undo steps. Then the old model
  // goes (its entries are wiped as they are freed).
  FUndoStack->clear();
  UpdateUndoActions();
  FTreeModel->SetModel(encrypt ? &FDocument->Model() : nullptr);
  // The view's delegate keeps the data of the last item it drew (a title among them) until it
  // draws the next: a fresh one takes its place.
  QAbstractItemDelegate *drawnLast = ui->FTreeView->itemDelegate();
  ui->FTreeView->setItemDelegate(new TEntryTreeDelegate(ui->FTreeView));
  delete drawnLast;
  FCurrentEntry = nullptr;
  ShowEntry(nullptr);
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
  UpdateTitle();
}

void TMainForm::UnlockRequested() {
  if (!FLocked)
    return;
  if (FDocument->Locked()) {
    QString password = FLockWidget->TakePassword();
    TWipeTextOnExit wipePassword(password);
    if (password.isEmpty())
      return;
    std::unique_ptr<TDataModel> placeholder;
    try {
      placeholder = FDocument->Unlock(SecretFromText(password));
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
  }
  for (TEncryptionForm *form : findChildren<TEncryptionForm *>(Qt::FindDirectChildrenOnly))
    form->Unlock(FDocument->Password().View());
  ShowUnlocked();
}

void TMainForm::ShowUnlocked() {
  FLocked = false;
  FLockWidget->hide();
  ui->FSplitter->show();
  EnableCommands(true);
  FCurrentEntry = nullptr;
  BuildTree();
  if (TEntryTreeNode *entry = EntryAt(FDocument->Model().Root(), FLockedSelection))
    SelectEntry(entry, true);
  else
    SelectFirstEntry(true);
  FLockedSelection.clear();
  UpdateTitle();
  if (FIdleTimer->interval() > 0)
    FIdleTimer->start();
  // A change to the file while locked was left for now.
  FWatchDelay->start();
}
