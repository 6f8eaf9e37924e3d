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

std::unique_ptr<TDataModel> TNotebookDocument::New() {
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
  std::string name = fileName;
  auto loaded = std::make_unique<TDataModel>();
  TFileIdentity identity;
  loaded->LoadFromFile(name, password, &identity);
  // Nothing below can fail.
  FFileName = std::move(name);
  FModified = false;
  FPassword = std::move(password);
  FIdentity = identity;
  FLocked = false;
  FLockedText.clear();
  std::swap(FModel, loaded);
  return loaded;
}

void TNotebookDocument::SaveAs(const std::string &fileName) {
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
