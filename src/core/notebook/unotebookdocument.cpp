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

void TNotebookDocument::FlushEdits() const {
  if (!FEditFlusher || FFlushing)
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
  std::swap(FModel, loaded.Model);
  return std::move(loaded.Model);
}

void TNotebookDocument::SaveAs(const std::string &fileName) {
  FlushEdits();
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
