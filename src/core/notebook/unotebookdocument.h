#pragma once
// TNotebookDocument: the open notebook as the program holds it: its entries (a TDataModel), the
// file it belongs to, whether it has unsaved changes, its password, and the identity of the file
// as it was loaded or last saved here. The document decides; a window asks it and shows the
// answers. No Qt, no widgets.
//
// Whoever changes the model through Model() says so with SetModified(); the document does not
// watch the tree.
//
// Edits not yet in the model. A view may hold changes that it copies into the model only when
// someone needs them (the main window's editor keeps the body being typed and copies it in on
// demand). Such a view registers a flusher with SetEditFlusher; the document runs it before every
// read or write of its model: Model() (both forms), Save, SaveAs, New and Open (so the edits land
// in the notebook they belong to before it is replaced). A reader therefore never sees stale text
// as long as it reaches the model through Model() each time it starts to read, and does not keep a
// TDataModel reference across user input. Code that adds a reader (a merge, a lock, a recovery
// copy, an export) needs nothing more; code that reads the model some other way calls FlushEdits()
// first.

#include "core/crypto/uloaderror.h"
#include "core/crypto/usecret.h"
#include "core/notebook/ufileidentity.h"
#include "core/notebook/unotebookcopies.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class TDataModel;
class TEntryTreeNode;

// The notebook file on disk, compared with the file as this document last loaded or saved it.
enum class TDiskState {
  NotKnown,   // nothing was loaded or saved here under this name: nothing to compare
  Unchanged,  // the same bytes (metadata alone may have changed)
  Changed,    // other bytes: another program wrote the file
  Missing,    // no file there any more: deleted or moved away
  Unreadable, // it is there but cannot be read
};

// A notebook whose entries lie more than KMaxEntryDepth levels deep (uentrytreenode.h): the
// program does not open it. Its kind is DamagedStructure, so whoever goes by the kind reports it
// once, as any notebook that cannot be used.
class ENotebookTooDeep : public ELoadError {
public:
  ENotebookTooDeep(const std::string &fileName, int levels)
      : ELoadError(TLoadErrorKind::DamagedStructure, fileName + ": entries are nested more than " +
                                                         std::to_string(levels) + " levels deep"),
        FFileName(fileName), FLevels(levels) {}
  const std::string &FileName() const noexcept { return FFileName; }
  // The most levels the program opens.
  int Levels() const noexcept { return FLevels; }

private:
  std::string FFileName;
  int FLevels;
};

// A save found the notebook's file changed by another program since this document loaded or last
// saved it: nothing was written. The caller decides (merge, save elsewhere) and saves again.
class EFileChangedElsewhere : public std::runtime_error {
public:
  explicit EFileChangedElsewhere(const std::string &message) : std::runtime_error(message) {}
};

// A notebook read from its file and not yet shown: the first half of TNotebookDocument::Open.
struct TLoadedNotebook {
  std::unique_ptr<TDataModel> Model;
  std::string FileName;
  TSecret Password;
  TFileIdentity Identity; // without its hash, which the document takes from Base when needed
  std::string Base;       // the file's bytes as read: the base of a later merge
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

  // Both run the flusher first (see above).
  TDataModel &Model() {
    FlushEdits();
    return *FModel;
  }
  const TDataModel &Model() const {
    FlushEdits();
    return *FModel;
  }
  // The notebook's file as a local path; empty while untitled.
  const std::string &FileName() const { return FFileName; }
  bool Modified() const { return FModified; }
  const TSecret &Password() const { return FPassword; }
  // The file as this document last loaded or saved it; empty while it has done neither under the
  // current file name.
  const std::optional<TFileIdentity> &FileIdentity() const;

  // The model was changed.
  void SetModified() { FModified = true; }
  // The notebook is back to what its file holds (its changes were undone).
  void SetUnmodified() { FModified = false; }

  // Registers the one flusher (an empty function removes it). It runs on the thread that reads
  // the model; a flusher that reads the model itself gets it without running again.
  void SetEditFlusher(std::function<void()> flusher) { FEditFlusher = std::move(flusher); }
  // Runs the flusher, if there is one and it is not already running.
  void FlushEdits() const;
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
  // Open in two halves, so that the reading can run on another thread while a window stays
  // responsive. Load touches no document and raises as Open does (also ENotebookTooDeep);
  // Adopt takes what Load read, cannot fail, and returns the replaced model as Open does.
  [[nodiscard]] static TLoadedNotebook Load(const std::string &fileName, TSecret password);
  [[nodiscard]] std::unique_ptr<TDataModel> Adopt(TLoadedNotebook loaded);
  // Writes the notebook to fileName with the password. On success fileName becomes the
  // document's file, the identity is the written file's, and the notebook is unmodified. On
  // failure it raises (EFileError, ENotebookNotProven) and nothing has changed; the old
  // file is as it was. Raises std::logic_error when there is no password. With backups set, the
  // file it replaces is kept first; when that fails it raises EBackupError and writes nothing.
  // The file's save lock (ufilelock.h) is held from the check below to the replace. Writing over
  // the document's own file, it is checked under that lock to be still the version loaded or last
  // saved here (CheckFile's rule); when another program changed it, EFileChangedElsewhere is
  // raised and nothing is written.
  void SaveAs(const std::string &fileName);
  // Before writing, SaveAs records in each changed entry's history the text it replaces
  // (RecordHistory, uentryhistory.h): the notebook as loaded or last saved (BaseText()) is the
  // before. Nothing is recorded when that text does not open with the password (it was changed).
  // SaveAs(FileName()); raises std::logic_error while untitled.
  void Save();

  // The close check: close at once, save without asking, or ask the save question. A locked
  // notebook counts as having its password.
  TCloseDecision CloseDecision() const;

  // Compares the file at FileName() with the identity as loaded or saved here. The file is read
  // only when its size, time or inode differ; the same bytes under new metadata (touched, or
  // copied back) become the remembered identity and count as unchanged.
  TDiskState CheckFile();
  // The file's bytes as this document last loaded or saved them (the encrypted text): the base of
  // a merge with the file as it is now. Empty when there is none.
  const std::string &BaseText() const { return FBase; }
  // Puts model in place of the current one as unsaved changes (a restored backup or recovery
  // copy), keeping file name, password, base and identity. Returns the replaced model, as New.
  [[nodiscard]] std::unique_ptr<TDataModel> ReplaceModel(std::unique_ptr<TDataModel> model);

  // What MergeFileChanges did: the model it replaced (freed by the caller, as after New), how
  // many entries were kept side by side or despite a deletion, and whether the file's other
  // password became the notebook's.
  struct TFileMerge {
    std::unique_ptr<TDataModel> Replaced;
    int Conflicts = 0;
    bool PasswordTaken = false;
  };
  // Merges the file as it is now into the notebook (MergeEntryTrees: base = BaseText(), ours =
  // the model, theirs = the file), opening the file with theirsPassword, or with the document's
  // own password when that is empty. On success the model is the merged tree, marked modified
  // (nothing is written), and the file as read becomes the base and identity. A base that does
  // not open with the password counts as empty: every entry then meets its twin as added on both
  // sides, so nothing is lost. theirsTitle: the pattern for the sibling that keeps their text.
  // A theirsPassword other than the document's becomes its password: the file was given a new
  // one elsewhere, and saving under the old one would undo that change.
  // Raises ELoadError when the file cannot be opened; nothing has changed then.
  TFileMerge MergeFileChanges(const std::string &theirsTitle, const TSecret &theirsPassword = {});
  // Merges copy (another window's recovery copy, say) into the notebook as MergeFileChanges merges
  // the file, against the same base; the file, the base and the password stay as they are.
  TFileMerge MergeCopy(const TDataModel &copy, const std::string &theirsTitle);

  // Before a save replaces a file, the file is kept as a backup in folder (WriteBackup in
  // unotebookcopies.h) unless the newest backup holds it already; once the save succeeded, the
  // newest keep of them stay, at most maxBytes together (the newest always). keep <= 0 or an
  // empty folder: no backups.
  void SetBackups(std::string folder, int keep, std::uint64_t maxBytes = KDefaultBackupBytes);

  // ---- Locking ----
  // While locked, the notebook exists only encrypted: the armored text of its file, under its
  // password, in memory. The model is empty and the password forgotten; the file name, the
  // identity and the modified flag stay. Save and SaveAs write the encrypted text as it is.
  bool Locked() const { return FLocked; }
  // Encrypts the notebook as it is into memory (with its history recorded as a save does, since
  // the locked text is what a save then writes), forgets the password and replaces the model with
  // an empty one. Returns the model it replaced, for the caller to free once its views let go
  // (freeing wipes the entries). Raises std::logic_error without a password or when locked; the
  // crypto's errors pass and leave the document as it was.
  [[nodiscard]] std::unique_ptr<TDataModel> Lock();
  // Opens the locked notebook with password: on success the notebook is back as it was locked,
  // with that password, and the empty model is returned. A wrong password raises ELoadError (of
  // the kind WrongPassword) and the document stays locked. Raises std::logic_error when not locked.
  [[nodiscard]] std::unique_ptr<TDataModel> Unlock(TSecret password);

private:
  // Whether the file described by info (whose bytes read() gives) is the one FIdentity
  // describes; the same bytes under new metadata become the remembered identity.
  bool IsKnownFile(const struct stat &info, const std::function<std::string()> &read);
  // Merges theirs into the model against the base (BaseText() opened with the password) and marks
  // the notebook modified. Before it replaces the model nothing has changed; after, nothing fails.
  TFileMerge MergeIntoModel(const TEntryTreeNode &theirs, const std::string &theirsTitle);
  // Returns the backup's path when it is a second name of the file rather than a copy.
  std::string KeepBackupOf(const std::string &fileName);
  void SetIdentity(const TFileIdentity &identity, bool hashed);
  // The record of a save: the texts it replaces join the model's history (see SaveAs).
  void RecordReplacedVersions();

  std::unique_ptr<TDataModel> FModel;
  std::string FFileName;
  bool FModified = false;
  TSecret FPassword;
  // FBase always holds the bytes of the file FIdentity describes, so the identity's hash is taken
  // from them only when someone asks for it.
  mutable std::optional<TFileIdentity> FIdentity;
  mutable bool FIdentityHashed = false;
  std::string FBase;
  std::string FBackupFolder;
  int FBackupKeep = 0;
  std::uint64_t FBackupBytes = KDefaultBackupBytes;
  bool FLocked = false;
  std::string FLockedText; // the armored notebook while locked
  std::function<void()> FEditFlusher;
  mutable bool FFlushing = false;
};
