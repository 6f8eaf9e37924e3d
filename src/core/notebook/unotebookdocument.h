#pragma once
// TNotebookDocument: the open notebook as the program holds it: its entries (a TDataModel), the
// file it belongs to, whether it has unsaved changes, its password, and the identity of the file
// as it was loaded or last saved here. The document decides; a window asks it and shows the
// answers. No Qt, no widgets.
//
// Whoever changes the model through Model() says so with SetModified(); the document does not
// watch the tree.

#include "core/crypto/usecret.h"
#include "core/notebook/ufileidentity.h"

#include <memory>
#include <optional>
#include <string>

class TDataModel;

// The notebook file on disk, compared with the file as this document last loaded or saved it.
enum class TDiskState {
  NotKnown,   // nothing was loaded or saved here under this name: nothing to compare
  Unchanged,  // the same bytes (metadata alone may have changed)
  Changed,    // other bytes: another program wrote the file
  Missing,    // no file there any more: deleted or moved away
  Unreadable, // it is there but cannot be read
};

// What closing the program must do about the open notebook.
enum class TCloseDecision {
  Close,             // nothing unsaved
  SaveAutomatically, // unsaved, with a file name and a password: saved without asking
  AskToSave,         // unsaved, untitled or without a password: the save question decides
};

class TNotebookDocument {
public:
  // A new notebook: the default entry, no file, no password, unmodified.
  TNotebookDocument();
  ~TNotebookDocument();
  TNotebookDocument(const TNotebookDocument &) = delete;
  TNotebookDocument &operator=(const TNotebookDocument &) = delete;

  TDataModel &Model() { return *FModel; }
  const TDataModel &Model() const { return *FModel; }
  // The notebook's file as a local path; empty while untitled.
  const std::string &FileName() const { return FFileName; }
  bool Modified() const { return FModified; }
  const TSecret &Password() const { return FPassword; }
  // The file as this document last loaded or saved it; empty while it has done neither under the
  // current file name.
  const std::optional<TFileIdentity> &FileIdentity() const { return FIdentity; }

  // The model was changed.
  void SetModified() { FModified = true; }
  // The password the next save encrypts with. Changes nothing else.
  void SetPassword(TSecret password) { FPassword = std::move(password); }
  // Names the file the next save writes, without writing it. The identity is forgotten: nothing
  // of that name has been loaded or saved here.
  void SetFileName(const std::string &fileName);

  // Starts a new notebook: the default entry, no file, no password, unmodified. Returns the model
  // it replaced; the caller frees it once its views no longer show that model's entries.
  [[nodiscard]] std::unique_ptr<TDataModel> New();
  // Loads fileName with password. On success the document holds the loaded notebook, that file
  // name and password and the file's identity, unmodified, and returns the replaced model (as
  // New does). On failure it raises ELoadError and nothing has changed.
  [[nodiscard]] std::unique_ptr<TDataModel> Open(const std::string &fileName, TSecret password);
  // Writes the notebook to fileName with the password. On success fileName becomes the
  // document's file, the identity is the written file's, and the notebook is unmodified. On
  // failure it raises (std::system_error, std::runtime_error) and nothing has changed; the old
  // file is as it was. Raises std::logic_error when there is no password. With backups set, the
  // file it replaces is kept first; when that fails it raises EBackupError and writes nothing.
  void SaveAs(const std::string &fileName);
  // SaveAs(FileName()); raises std::logic_error while untitled.
  void Save();

  // The close check: close at once, save without asking, or ask the save question.
  TCloseDecision CloseDecision() const;

  // Compares the file at FileName() with the identity as loaded or saved here. The file is read
  // only when its size, time or inode differ; the same bytes under new metadata (touched, or
  // copied back) become the remembered identity and count as unchanged.
  TDiskState CheckFile();
  // The file's bytes as this document last loaded or saved them (the encrypted text): the base of
  // a merge with the file as it is now. Empty when there is none.
  const std::string &BaseText() const { return FBase; }
  // Makes the file as it is now the new base and identity, after its changes were merged into
  // the model: text is its whole content, as read.
  void TakeFileAsBase(const TFileIdentity &identity, std::string text);
  // Puts model in place of the current one as unsaved changes (a restored backup or recovery
  // copy), keeping file name, password, base and identity. Returns the replaced model, as New.
  [[nodiscard]] std::unique_ptr<TDataModel> ReplaceModel(std::unique_ptr<TDataModel> model);

  // What MergeFileChanges did: the model it replaced (freed by the caller, as after New) and how
  // many entries were kept side by side or despite a deletion.
  struct TFileMerge {
    std::unique_ptr<TDataModel> Replaced;
    int Conflicts = 0;
  };
  // Merges the file as it is now into the notebook (MergeEntryTrees: base = BaseText(), ours =
  // the model, theirs = the file), opening the file with theirsPassword, or with the document's
  // own password when that is empty. On success the model is the merged tree, marked modified
  // (nothing is written), and the file as read becomes the base and identity. A base that does
  // not open with the password counts as empty: every entry then meets its twin as added on both
  // sides, so nothing is lost. theirsTitle: the pattern for the sibling that keeps their text.
  // Raises ELoadError when the file cannot be opened; nothing has changed then.
  TFileMerge MergeFileChanges(const std::string &theirsTitle, const TSecret &theirsPassword = {});

  // Before a save replaces a file, the file is kept as a backup in folder, the newest keep of
  // them (WriteBackup in unotebookcopies.h). keep <= 0 or an empty folder: no backups.
  void SetBackups(std::string folder, int keep);

private:
  void KeepBackupOf(const std::string &fileName);

  std::unique_ptr<TDataModel> FModel;
  std::string FFileName;
  bool FModified = false;
  TSecret FPassword;
  std::optional<TFileIdentity> FIdentity;
  std::string FBase;
  std::string FBackupFolder;
  int FBackupKeep = 0;
};
