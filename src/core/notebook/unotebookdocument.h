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
  // file is as it was. Raises std::logic_error when there is no password.
  void SaveAs(const std::string &fileName);
  // SaveAs(FileName()); raises std::logic_error while untitled.
  void Save();

  // The close check: close at once, save without asking, or ask the save question.
  TCloseDecision CloseDecision() const;

private:
  std::unique_ptr<TDataModel> FModel;
  std::string FFileName;
  bool FModified = false;
  TSecret FPassword;
  std::optional<TFileIdentity> FIdentity;
};
