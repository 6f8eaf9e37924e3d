#pragma once
// TOpenNotebook: the window's notebook document (TNotebookDocument) as a QObject that announces
// its changes, so that what follows them listens instead of being called after each: the window
// title follows the name, the modified mark and the lock; the recovery copy follows edits, saves
// and given-up changes; the file watch follows the name, reads and saves.
//
// Whatever changes the name, the modified mark or the lock goes through here. Reading, and the
// changes nobody follows (password, backups, the file check), use Document().

#include "core/notebook/unotebookdocument.h"

#include <QObject>

#include <memory>
#include <string>

class TOpenNotebook : public QObject {
  Q_OBJECT
public:
  explicit TOpenNotebook(QObject *parent);
  ~TOpenNotebook() override;

  TNotebookDocument &Document() { return FDocument; }
  const TNotebookDocument &Document() const { return FDocument; }
  // The window shows the lock: the notebook encrypted in memory, or (without a password) hidden.
  bool Locked() const { return FLocked; }

  // The model was edited.
  void Edit();
  // The undo history left the state the file holds (true) or came back to it (false); back there,
  // the changes count as given up.
  void SetModified(bool modified);
  void SetFileName(const std::string &fileName);
  // The unsaved changes are given up on purpose (the notebook stays as it is).
  void Discard();

  // TNotebookDocument's operations of the same names. New gives up the notebook it replaces, and
  // Adopt the unsaved changes of the one it replaces (the save question said No): each says so
  // (discarded).
  [[nodiscard]] std::unique_ptr<TDataModel> New();
  [[nodiscard]] std::unique_ptr<TDataModel> Adopt(TLoadedNotebook loaded);
  [[nodiscard]] std::unique_ptr<TDataModel> ReplaceModel(std::unique_ptr<TDataModel> model);
  TNotebookDocument::TFileMerge MergeFileChanges(const std::string &theirsTitle,
                                                 const TSecret &theirsPassword = {});
  TNotebookDocument::TFileMerge MergeCopy(const TDataModel &copy, const std::string &theirsTitle);
  void SaveAs(const std::string &fileName);
  void Save();

  // Locks the notebook: encrypted into memory when encrypt (returning the model it replaced, as
  // TNotebookDocument::Lock), otherwise only hidden. An error leaves it unlocked.
  [[nodiscard]] std::unique_ptr<TDataModel> Lock(bool encrypt);
  // Unlocks it: an encrypted notebook opens with password (returning the empty model it replaced;
  // a wrong password raises as TNotebookDocument::Unlock and it stays locked), a hidden one needs
  // none.
  [[nodiscard]] std::unique_ptr<TDataModel> Unlock(TSecret password);

signals:
  void modifiedChanged(bool modified);
  void fileNameChanged();
  // Each edit, also of a notebook already modified.
  void edited();
  // The file was read anew (opened, reloaded, merged): what was known of it before is past.
  void fileRead();
  // Written to its file; previousFileName is the name it had before (Save As).
  void saved(const std::string &previousFileName);
  // The unsaved changes of fileName were given up.
  void discarded(const std::string &fileName);
  void locked();
  void unlocked();

private:
  // Runs change and announces what it changed. The document's operations change nothing when
  // they raise, so nothing is announced then.
  template <class TChange> auto Announce(TChange change);

  TNotebookDocument FDocument;
  bool FLocked = false;
};
