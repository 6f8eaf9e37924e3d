#pragma once
// TConflictCopyMerger: the conflict copies a sync program leaves beside the open notebook
// (uconflictcopies.h) merged into it, when the notebook opens and whenever one appears.
//
// The merge is saved at once, and only then is each copy moved into the notebook's backups: the
// copy was a version on disk, so the merge of the two belongs on disk too, where the other
// machines get it and the copy may leave the folder without anything depending on a save the user
// has yet to make. The version the save replaces is kept as a backup, as before every save.
// Therefore the merge waits while the notebook has unsaved changes (it would save them unasked),
// while the file differs from what the window shows (the reload comes first), while a recovery
// copy waits to be offered (a save would hide it), and while the window is locked, busy or asking
// something; it runs at the next chance: a save, a read of the file, a change in the folder.
//
// A copy that the notebook's password does not open asks for its own; one that cannot be read, or
// whose password the user does not give, stays where it is and is reported once.

#include "core/crypto/usecret.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TDataModel;
class TOpenNotebook;

class TConflictCopyMerger : public QObject {
  Q_OBJECT
public:
  // What the window does for the merger.
  struct TWindow {
    // True while the merge must wait a moment: locked, reading a file, a question open.
    std::function<bool()> Busy;
    // Asks for the password of the copy at path until attempt takes one (the window's prompt);
    // false when the user gives up.
    std::function<bool(const QString &path, const std::function<void(TSecret)> &attempt)>
        AskPassword;
    // Shows the document's model after the merge replaced old.
    std::function<void(std::unique_ptr<TDataModel> old)> ShowMerged;
    // Saves the notebook to its file as the Save command does, saying what went wrong; true when
    // it is written.
    std::function<bool()> Save;
    // Says text in the status bar.
    std::function<void(const QString &text)> Tell;
  };
  TConflictCopyMerger(TOpenNotebook &notebook, TWindow window, QObject *parent);

  // Looks for copies soon (after what triggered it has finished).
  void CheckSoon();
  // Looks for copies now and merges them when the notebook is ready for it.
  void MergeCopies();

private:
  std::unique_ptr<TDataModel> ReadCopy(const std::string &path, QString &problem);
  // The copies merged into a notebook whose save failed go to the backups once it is saved.
  void MoveSavedCopies();
  // Moves each copy into the backups; says what could not be moved into told.
  void MoveToBackups(const std::vector<std::string> &paths, QStringList &told);

  TOpenNotebook &FNotebook;
  TWindow FWindow;
  QTimer *FSoon;
  bool FRunning = false;
  // Copies reported as unreadable or left without their password: not asked about again.
  QSet<QString> FGivenUp;
  // Copies merged into the notebook on screen but not yet into its file.
  std::vector<std::string> FUnsaved;
  // The user was told that copies wait for a save.
  bool FToldWaiting = false;
};
