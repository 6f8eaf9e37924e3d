// Resolving: the conflict copies a sync program left beside a notebook merged into it, then kept
// with the notebook's backups.
#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/crypto/uloaderror.h"
#include "core/io/ufileio.h"
#include "core/notebook/uconflictcopies.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/utrashmerge.h"

#include <memory>
#include <ostream>
#include <vector>

namespace {

struct TReadCopy {
  std::string Path;
  std::unique_ptr<TDataModel> Model;
};

// The passwords a copy is tried with: the notebook's first, then every one given for copies. A
// copy that opens with none of them asks for another, once; a password file or descriptor gives
// its one password only.
class TCopyPasswords {
public:
  TCopyPasswords(TSecret notebookPassword, TPasswordSource source)
      : FSource(std::move(source)), FFromTerminal(!FSource.File && !FSource.Fd) {
    FKnown.push_back(std::move(notebookPassword));
  }
  const std::vector<TSecret> &Known() const { return FKnown; }
  // Another password for the copy at path, or null when there is none to be had. Valid until
  // the next call.
  const TSecret *Ask(const std::string &path) {
    if (!FFromTerminal && FAsked)
      return nullptr;
    FAsked = true;
    FKnown.push_back(ReadPassword(FSource, "Password for " + path + ": "));
    return &FKnown.back();
  }

private:
  TPasswordSource FSource;
  bool FFromTerminal;
  bool FAsked = false;
  std::vector<TSecret> FKnown;
};

std::unique_ptr<TDataModel> OpenCopy(const std::string &path, TCopyPasswords &passwords) {
  auto model = std::make_unique<TDataModel>();
  for (const TSecret &password : passwords.Known()) {
    try {
      LoadNotebookFile(*model, path, password);
      CheckEntryDepth(*model->Root());
      return model;
    } catch (const ELoadError &error) {
      if (error.Kind() != TLoadErrorKind::WrongPassword)
        throw ECliError(ExitStatusFor(error.Kind()), error.what());
    }
  }
  // A password asked now is the last try: a wrong one gives the copy up.
  if (const TSecret *password = passwords.Ask(path))
    return LoadNotebook(path, *password);
  throw ECliError(CliExitData, path + ": the password is wrong");
}

} // namespace

int CommandResolve(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli resolve NOTEBOOK [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Merges the conflict copies that sync programs left beside NOTEBOOK into it:\n"
              "  Syncthing  NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.hushleaf\n"
              "  Nextcloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).hushleaf\n"
              "  Dropbox    NAME (WHO's conflicted copy YYYY-MM-DD).hushleaf\n"
              "Each copy is merged as merge does with an empty BASE, since nothing tells which\n"
              "version both grew from: equal entries become one, an entry only one side has is\n"
              "kept, and where the bodies differ the notebook's stays and the copy's follows it\n"
              "as \"TITLE (changed elsewhere)\". No text is lost; an entry deleted on one side\n"
              "comes back. The merged copies are listed and moved into the notebook's backups\n"
              "folder (~/.local/share/Hushleaf/backups); nothing is deleted.\n"
              "\n"
              "A copy that does not open with the notebook's password asks for its own. A copy\n"
              "that cannot be read (damaged, or its password is not given) stays where it is and\n"
              "is reported; the others are merged all the same, and the exit status is that of\n"
              "the failure.\n"
              "\n"
              "  --copy-password-file PATH, --copy-password-fd N\n"
              "                  the password of copies that the notebook's does not open\n"
              "  --wait SECONDS  how long to wait while another program saves NOTEBOOK (30)\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  args.ExpectPositionals(1, 1, usage);
  const std::string &fileName = args.Positionals()[0];
  const int waitMs = LockWaitFromArgs(args);
  const TPasswordSource copySource = PasswordSourceFromArgs(args, "copy-", io.Err);
  CheckReadableFile(fileName);
  const std::vector<std::string> paths = FindConflictCopies(fileName);
  if (paths.empty()) {
    io.Out << "no conflict copies beside " << Printable(fileName) << "\n";
    return CliExitOk;
  }
  const TSecret password =
      ReadPassword(PasswordSourceFromArgs(args, "", io.Err), "Password for " + fileName + ": ");

  // Every copy is read, and every password asked, before the lock is taken.
  TCopyPasswords passwords(TSecret(password.View()), copySource);
  std::vector<TReadCopy> copies;
  int status = CliExitOk;
  for (const std::string &path : paths) {
    try {
      copies.push_back({path, OpenCopy(path, passwords)});
    } catch (const ECliError &error) {
      io.Err << "hushleaf-cli: resolve: " << Printable(path)
             << " stays where it is: " << error.what() << "\n";
      status = status == CliExitOk ? error.Code() : status;
    }
  }
  if (copies.empty())
    return status;

  int conflicts = 0;
  {
    TLockedNotebook notebook(fileName, password, waitMs);
    TDataModel &model = notebook.Model();
    CheckEntryDepth(*model.Root());
    bool changed = false;
    for (TReadCopy &copy : copies) {
      TMergeResult result =
          MergeConflictCopy(*model.Root(), *copy.Model->Root(), KMergeTheirsTitle);
      TEntryTreeNode merged("");
      for (auto &entry : result.Entries)
        merged.AddChild(std::move(entry));
      TTrash trash;
      MergeTrash(nullptr, model.Trash(), copy.Model->Trash(), merged, trash);
      const bool same =
          SameEntryTrees(*model.Root(), merged) && trash.Count() == model.Trash().Count();
      changed = changed || !same;
      conflicts += static_cast<int>(result.Conflicts.size());
      io.Out << "merged " << Printable(copy.Path) << (same ? " (nothing new in it)" : "") << "\n";
      for (const TMergeConflict &conflict : result.Conflicts)
        if (conflict.Theirs)
          io.Out << "  \"" << Printable(EntryPath(*conflict.Entry))
                 << "\" differs; the copy's is \"" << Printable(EntryPath(*conflict.Theirs))
                 << "\"\n";
      model.Clear();
      while (merged.ChildCount() > 0)
        model.Root()->AddChild(merged.RemoveChild(merged.GetChild(0)));
      std::swap(model.Trash(), trash);
    }
    // A notebook the copies added nothing to stays the file it is: rewriting it would only give
    // the sync program a new version to pass on.
    if (changed)
      notebook.Save(io.Err);
  }
  // Only once the merged notebook is saved do the copies leave the folder.
  const std::string backups = DefaultBackupFolder();
  for (const TReadCopy &copy : copies) {
    try {
      const std::string kept =
          MoveConflictCopyToBackups(backups, fileName, copy.Path, MicrosecondsNow());
      io.Out << "kept " << Printable(copy.Path) << " as " << Printable(kept) << "\n";
    } catch (const EFileError &error) {
      io.Err << "hushleaf-cli: resolve: " << Printable(copy.Path)
             << " is merged but stays where it is: " << error.what() << "\n";
      status = status == CliExitOk ? CliExitFile : status;
    }
  }
  if (conflicts > 0)
    io.Out << "search the notebook for \"(changed elsewhere)\" to see both versions\n";
  return status;
}
