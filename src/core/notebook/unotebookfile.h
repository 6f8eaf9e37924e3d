#pragma once
// The notebook file: a model's XML form (unotebookxml.h), encrypted with the password, as armored
// text. Saving never touches the old file until a complete new one has been written, flushed and
// proven to open; loading changes the model only once the whole file has been read and opened.

#include "core/notebook/ufileidentity.h"

#include <stdexcept>
#include <string>

class TDataModel;
class TSecret;

// Both raise on failure and leave the file (on save) or the model (on load) as it was. Loading
// raises ELoadError (core/crypto/uloaderror.h); saving raises EFileError, or ENotebookNotProven
// when the written file does not open to the same notebook. When identity is given, it receives
// the identity of the file as read or as written.
void SaveNotebookFile(const TDataModel &model, const std::string &fileName, const TSecret &password,
                      TFileIdentity *identity = nullptr);
void LoadNotebookFile(TDataModel &model, const std::string &fileName, const TSecret &password,
                      TFileIdentity *identity = nullptr);

// The same for a caller that keeps the file's bytes: file receives them as read or as written,
// without a copy, with the identity of the file whose hash is left for the keeper to take from the
// bytes if it ever needs it (for a large notebook, hashing costs a good part of a load).
struct TKeptNotebookFile {
  std::string Bytes;      // the encrypted text
  TFileIdentity Identity; // Hash not set
};
void SaveNotebookFile(const TDataModel &model, const std::string &fileName, const TSecret &password,
                      TKeptNotebookFile &file);
void LoadNotebookFile(TDataModel &model, const std::string &fileName, const TSecret &password,
                      TKeptNotebookFile &file);

// Writes a notebook file's armored text as it is, with the same safe replacement as
// SaveNotebookFile (read back and compared before the rename) but without the proof that it
// decrypts: for a locked notebook, whose password is not in memory. Raises as SaveNotebookFile.
void SaveArmoredNotebook(const std::string &fileName, const std::string &armored,
                         TFileIdentity *identity = nullptr);

// The file just written does not open with the password to the notebook that was saved; the old
// file was left in place.
class ENotebookNotProven : public std::runtime_error {
public:
  explicit ENotebookNotProven(const std::string &fileName);
  const std::string &FileName() const noexcept { return FFileName; }

private:
  std::string FFileName;
};
