#include "core/notebook/unotebookdocument.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/udatamodel_buffers.h"
#include "core/notebook/uloaderror.h"

#include <stdexcept>
#include <utility>

TNotebookDocument::TNotebookDocument() : FModel(std::make_unique<TDataModel>()) {}

TNotebookDocument::~TNotebookDocument() = default;

void TNotebookDocument::SetFileName(const std::string &fileName) {
  if (fileName != FFileName)
    FIdentity.reset();
  FFileName = fileName;
}

void TNotebookDocument::FlushEdits() const {
  // While locked the window holds no text of the notebook, and the model is an empty stand-in.
  if (!FEditFlusher || FFlushing || FLocked)
    return;
  struct TGuard {
    bool &Flag;
    explicit TGuard(bool &flag) : Flag(flag) { Flag = true; }
    ~TGuard() { Flag = false; }
  } guard(FFlushing);
  FEditFlusher();
}

std::unique_ptr<TDataModel> TNotebookDocument::New() {
  FlushEdits();
  auto fresh = std::make_unique<TDataModel>();
  FLocked = false;
  FLockedText.clear();
  FFileName.clear();
  FModified = false;
  FPassword.Clear();
  FIdentity.reset();
  std::swap(FModel, fresh);
  return fresh;
}

std::unique_ptr<TDataModel> TNotebookDocument::Open(const std::string &fileName, TSecret password) {
  return Adopt(Load(fileName, std::move(password)));
}

TLoadedNotebook TNotebookDocument::Load(const std::string &fileName, TSecret password) {
  TLoadedNotebook loaded;
  loaded.FileName = fileName;
  loaded.Model = std::make_unique<TDataModel>();
  loaded.Model->LoadFromFile(loaded.FileName, password, &loaded.Identity);
  if (SubtreeHeight(*loaded.Model->Root(), KMaxEntryDepth) > KMaxEntryDepth)
    throw ENotebookTooDeep(loaded.FileName + ": entries are nested more than " +
                           std::to_string(KMaxEntryDepth) + " levels deep");
  loaded.Password = std::move(password);
  return loaded;
}

std::unique_ptr<TDataModel> TNotebookDocument::Adopt(TLoadedNotebook loaded) {
  FlushEdits();
  // Nothing below can fail.
  FFileName = std::move(loaded.FileName);
  FModified = false;
  FPassword = std::move(loaded.Password);
  FIdentity = loaded.Identity;
  FLocked = false;
  FLockedText.clear();
  std::swap(FModel, loaded.Model);
  return std::move(loaded.Model);
}

void TNotebookDocument::SaveAs(const std::string &fileName) {
  FlushEdits();
  if (!FLocked && FPassword.Empty())
    throw std::logic_error("TNotebookDocument::SaveAs: the notebook has no password");
  std::string name = fileName;
  TFileIdentity identity;
  if (FLocked)
    SaveArmoredNotebook(name, FLockedText, &identity);
  else
    FModel->SaveToFile(name, FPassword, &identity);
  FFileName = std::move(name);
  FModified = false;
  FIdentity = identity;
}

void TNotebookDocument::Save() {
  if (FFileName.empty())
    throw std::logic_error("TNotebookDocument::Save: the notebook has no file name");
  SaveAs(FFileName);
}

TCloseDecision TNotebookDocument::CloseDecision() const {
  if (!FModified)
    return TCloseDecision::Close;
  if (!FFileName.empty() && (FLocked || !FPassword.Empty()))
    return TCloseDecision::SaveAutomatically;
  return TCloseDecision::AskToSave;
}

std::unique_ptr<TDataModel> TNotebookDocument::Lock() {
  if (FLocked)
    throw std::logic_error("TNotebookDocument::Lock: the notebook is locked already");
  // What was typed and not yet copied into the model is encrypted with the rest.
  FlushEdits();
  if (FPassword.Empty())
    throw std::logic_error("TNotebookDocument::Lock: the notebook has no password");
  std::string locked;
  {
    std::string xml = NotebookToXml(*FModel->Root());
    TWipeText wipeXml(xml);
    locked = EncryptArmoredFile(xml, FPassword.View());
  }
  // Nothing below can fail.
  auto empty = std::make_unique<TDataModel>();
  empty->Clear();
  FLockedText = std::move(locked);
  FLocked = true;
  FPassword.Clear();
  std::swap(FModel, empty);
  return empty;
}

std::unique_ptr<TDataModel> TNotebookDocument::Unlock(TSecret password) {
  if (!FLocked)
    throw std::logic_error("TNotebookDocument::Unlock: the notebook is not locked");
  // A copy: a failed attempt leaves the text it decrypts in damaged.
  auto entries = NotebookFromXml(OpenArmored(std::string(FLockedText), password.View()));
  auto restored = std::make_unique<TDataModel>();
  restored->Clear();
  for (auto &entry : entries)
    restored->Root()->AddChild(std::move(entry));
  FLockedText.clear();
  FLocked = false;
  FPassword = std::move(password);
  std::swap(FModel, restored);
  return restored;
}
