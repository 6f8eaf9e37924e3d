/*
 * Runs each state-changing operation of the notebook document and turns its outcome into Qt
 * signals. Most methods pass the operation to Announce, which compares name and modified mark
 * before and after it, and then emit their own event, so listeners to saved, discarded or fileRead
 * already find the document in its new state. Lock and Unlock bypass Announce and keep their own
 * flag. Methods that replace the model hand the old one to the caller, who decides when it dies.
 */
#include "gui/mainwindow/uopennotebook.h"

#include "core/notebook/udatamodel.h"

#include <type_traits>
#include <utility>

TOpenNotebook::TOpenNotebook(QObject *parent) : QObject(parent) {}

TOpenNotebook::~TOpenNotebook() = default;

// The return type is deduced, so this definition has to stay above its callers.
template <class TChange> auto TOpenNotebook::Announce(TChange change) {
  const std::string fileName = FDocument.FileName();
  const bool modified = FDocument.Modified();
  auto announce = [&] {
    if (FDocument.FileName() != fileName)
      emit fileNameChanged();
    if (FDocument.Modified() != modified)
      emit modifiedChanged(FDocument.Modified());
  };
  // A void result cannot be held in a variable while the signals go out, hence two branches.
  if constexpr (std::is_void_v<decltype(change())>) {
    change();
    announce();
  } else {
    auto result = change();
    announce();
    return result;
  }
}

void TOpenNotebook::Edit() {
  Announce([this] { FDocument.SetModified(); });
  emit edited();
}

void TOpenNotebook::SetModified(bool modified) {
  // Without this return, clearing a clear mark would emit discarded again.
  if (modified == FDocument.Modified())
    return;
  Announce([&] { modified ? FDocument.SetModified() : FDocument.SetUnmodified(); });
  // Back at what the file holds: a recovery copy would only offer the undone steps again.
  if (!modified)
    emit discarded(FDocument.FileName());
}

void TOpenNotebook::SetFileName(const std::string &fileName) {
  Announce([&] { FDocument.SetFileName(fileName); });
}

void TOpenNotebook::Discard() {
  emit discarded(FDocument.FileName());
}

std::unique_ptr<TDataModel> TOpenNotebook::New() {
  const std::string previous = FDocument.FileName();
  std::unique_ptr<TDataModel> old = Announce([this] { return FDocument.New(); });
  emit discarded(previous);
  return old;
}

std::unique_ptr<TDataModel> TOpenNotebook::Adopt(TLoadedNotebook loaded) {
  const std::string previous = FDocument.FileName();
  const bool previousModified = FDocument.Modified();
  std::unique_ptr<TDataModel> old = Announce([&] { return FDocument.Adopt(std::move(loaded)); });
  // Uses the mark saved earlier, since FDocument now describes the loaded notebook.
  if (previousModified)
    emit discarded(previous);
  emit fileRead();
  return old;
}

std::unique_ptr<TDataModel> TOpenNotebook::ReplaceModel(std::unique_ptr<TDataModel> model) {
  return Announce([&] { return FDocument.ReplaceModel(std::move(model)); });
}

TNotebookDocument::TFileMerge TOpenNotebook::MergeFileChanges(const std::string &theirsTitle,
                                                              const TSecret &theirsPassword) {
  TNotebookDocument::TFileMerge merged =
      Announce([&] { return FDocument.MergeFileChanges(theirsTitle, theirsPassword); });
  emit fileRead();
  return merged;
}

TNotebookDocument::TFileMerge TOpenNotebook::MergeCopy(const TDataModel &copy,
                                                       const std::string &theirsTitle) {
  return Announce([&] { return FDocument.MergeCopy(copy, theirsTitle); });
}

void TOpenNotebook::SaveAs(const std::string &fileName) {
  // Saving an untitled notebook as "a" emits saved(""), which lets the recovery scheduler drop the
  // copies of both names.
  const std::string previous = FDocument.FileName();
  Announce([&] { FDocument.SaveAs(fileName); });
  emit saved(previous);
}

void TOpenNotebook::Save() {
  const std::string previous = FDocument.FileName();
  Announce([this] { FDocument.Save(); });
  emit saved(previous);
}

std::unique_ptr<TDataModel> TOpenNotebook::Lock(bool encrypt) {
  std::unique_ptr<TDataModel> old;
  // When only hiding, the result is null.
  if (encrypt)
    old = FDocument.Lock();
  FLocked = true;
  emit locked();
  return old;
}

std::unique_ptr<TDataModel> TOpenNotebook::Unlock(TSecret password) {
  std::unique_ptr<TDataModel> placeholder;
  // Asks the document, not FLocked, which is also true for a hidden notebook; that one ignores
  // password and returns null.
  if (FDocument.Locked())
    placeholder = FDocument.Unlock(std::move(password));
  FLocked = false;
  emit unlocked();
  return placeholder;
}
