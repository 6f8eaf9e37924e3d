#include "core/notebook/unotebookdocument.h"

#include "core/notebook/udatamodel.h"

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
  std::swap(FModel, loaded);
  return loaded;
}

void TNotebookDocument::SaveAs(const std::string &fileName) {
  if (FPassword.Empty())
    throw std::logic_error("TNotebookDocument::SaveAs: the notebook has no password");
  std::string name = fileName;
  TFileIdentity identity;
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
  if (!FFileName.empty() && !FPassword.Empty())
    return TCloseDecision::SaveAutomatically;
  return TCloseDecision::AskToSave;
}
