#include "gui/mainwindow/uconflictcopymerger.h"

#include "core/crypto/uloaderror.h"
#include "core/notebook/uconflictcopies.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/utrashmerge.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/platform/ucorebridge.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

QString NameOf(const std::string &path) {
  return QFileInfo(QString::fromStdString(path)).fileName();
}

// The text of key about a copy: {0} its name, {1} the reason.
QString AboutCopy(const char *key, const std::string &path, const QString &reason) {
  return QString::fromStdString(
      TranslateFmt(key, {NameOf(path).toStdString(), reason.toStdString()}));
}

} // namespace

TConflictCopyMerger::TConflictCopyMerger(TOpenNotebook &notebook, TWindow window, QObject *parent)
    : QObject(parent), FNotebook(notebook), FWindow(std::move(window)), FSoon(new QTimer(this)) {
  FSoon->setObjectName(QStringLiteral("FConflictCopyCheck"));
  FSoon->setSingleShot(true);
  connect(FSoon, &QTimer::timeout, this, &TConflictCopyMerger::MergeCopies);
  // The notebook read anew (opened, reloaded) or its changes given up: a merge not yet saved is
  // gone, and its copies are merged again.
  connect(&FNotebook, &TOpenNotebook::fileRead, this, [this] {
    FUnsaved.clear();
    FToldWaiting = false;
    CheckSoon();
  });
  connect(&FNotebook, &TOpenNotebook::discarded, this, [this] {
    FUnsaved.clear();
    CheckSoon();
  });
  connect(&FNotebook, &TOpenNotebook::saved, this, [this] {
    MoveSavedCopies();
    CheckSoon();
  });
  connect(&FNotebook, &TOpenNotebook::unlocked, this, &TConflictCopyMerger::CheckSoon);
  connect(&FNotebook, &TOpenNotebook::modifiedChanged, this, &TConflictCopyMerger::CheckSoon);
  connect(&FNotebook, &TOpenNotebook::fileNameChanged, this, [this] {
    FGivenUp.clear();
    FUnsaved.clear();
  });
}

void TConflictCopyMerger::CheckSoon() {
  FSoon->start(0);
}

std::unique_ptr<TDataModel> TConflictCopyMerger::ReadCopy(const std::string &path,
                                                          QString &problem) {
  try {
    try {
      return TNotebookDocument::Load(path, TSecret(FNotebook.Document().Password().View())).Model;
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword)
        throw;
    }
    // Written under another password: the user may know it.
    std::unique_ptr<TDataModel> model;
    if (!FWindow.AskPassword(QString::fromStdString(path), [&](TSecret password) {
          model = TNotebookDocument::Load(path, std::move(password)).Model;
        })) {
      problem = TranslateFmtQ("status.conflictcopy.nopassword", NameOf(path));
      return nullptr;
    }
    return model;
  } catch (const std::exception &e) {
    problem = AboutCopy("status.conflictcopy.unreadable", path, ErrorText(e));
    return nullptr;
  }
}

void TConflictCopyMerger::MoveToBackups(const std::vector<std::string> &paths, QStringList &told) {
  for (const std::string &path : paths) {
    try {
      MoveConflictCopyToBackups(DefaultBackupFolder(), FNotebook.Document().FileName(), path,
                                MicrosecondsNow());
    } catch (const std::exception &e) {
      FGivenUp.insert(QString::fromStdString(path));
      told << AboutCopy("status.conflictcopy.notmoved", path, ErrorText(e));
    }
  }
}

void TConflictCopyMerger::MoveSavedCopies() {
  if (FUnsaved.empty() || FNotebook.Document().Modified())
    return;
  QStringList told;
  MoveToBackups(std::exchange(FUnsaved, {}), told);
  if (!told.isEmpty())
    FWindow.Tell(told.join(u' '));
}

void TConflictCopyMerger::MergeCopies() {
  if (FRunning)
    return;
  TNotebookDocument &document = FNotebook.Document();
  const std::string fileName = document.FileName();
  if (fileName.empty() || FNotebook.Locked())
    return; // untitled has no copies; an unlock looks again
  std::vector<std::string> paths;
  for (const std::string &path : FindConflictCopies(fileName))
    if (!FGivenUp.contains(QString::fromStdString(path)) &&
        std::find(FUnsaved.begin(), FUnsaved.end(), path) == FUnsaved.end())
      paths.push_back(path);
  if (paths.empty())
    return;
  if (FWindow.Busy()) {
    FSoon->start(1000);
    return;
  }
  if (document.Modified()) {
    if (!std::exchange(FToldWaiting, true))
      FWindow.Tell(
          TranslatePluralQ("status.conflictcopy.waiting", static_cast<long long>(paths.size())));
    return;
  }
  // The window first shows what the file holds now, and offers what a crash left; the save
  // below would hide a recovery copy that is newer than the file.
  if (document.CheckFile() != TDiskState::Unchanged ||
      !FindNewerRecoveryCopies(DefaultRecoveryFolder(), fileName).empty())
    return;
  const QScopedValueRollback running(FRunning, true);

  QStringList told;
  std::vector<std::string> merged;
  auto result = std::make_unique<TDataModel>();
  result->Clear();
  const std::string theirsTitle = Translate("merge.conflict.theirs");
  long long conflicts = 0;
  const TEntryTreeNode *ours = document.Model().Root();
  const TTrash *oursTrash = &document.Model().Trash();
  for (const std::string &path : paths) {
    QString problem;
    const std::unique_ptr<TDataModel> copy = ReadCopy(path, problem);
    if (!copy) {
      FGivenUp.insert(QString::fromStdString(path));
      told << problem;
      continue;
    }
    TMergeResult step = MergeConflictCopy(*ours, *copy->Root(), theirsTitle);
    auto next = std::make_unique<TDataModel>();
    next->Clear();
    for (auto &entry : step.Entries)
      next->Root()->AddChild(std::move(entry));
    MergeTrash(nullptr, *oursTrash, copy->Trash(), *next->Root(), next->Trash());
    conflicts += static_cast<long long>(step.Conflicts.size());
    result = std::move(next);
    ours = result->Root();
    oursTrash = &result->Trash();
    merged.push_back(path);
  }
  // A password question lets time pass: the notebook must still be what was merged.
  if (!merged.empty() && !document.Modified() && document.CheckFile() == TDiskState::Unchanged) {
    if (SameEntryTrees(*document.Model().Root(), *result->Root())) {
      // Nothing new in them: the file stays as it is, and no sync program gets a new version.
      told.prepend(TranslatePluralQ("status.conflictcopy.nothingnew",
                                    static_cast<long long>(merged.size())));
      MoveToBackups(merged, told);
      FWindow.Tell(told.join(u' '));
      return;
    }
    FWindow.ShowMerged(FNotebook.ReplaceModel(std::move(result)));
    if (FWindow.Save()) {
      told.prepend(
          TranslatePluralQ("status.conflictcopy.merged", static_cast<long long>(merged.size())));
      if (conflicts > 0)
        told.insert(1, TranslatePluralQ("status.conflictcopy.differed", conflicts));
      // Written: the copies may leave the folder now, into the backups.
      MoveToBackups(merged, told);
    } else {
      // The save said what went wrong. The merge stays on screen as unsaved changes; the copies
      // stay beside the notebook until it is saved.
      FUnsaved = merged;
    }
  }
  if (!told.isEmpty())
    FWindow.Tell(told.join(u' '));
}
