#include "core/notebook/unotebookfile.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/usecret.h"
#include "core/io/ufileio.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentrytreenode.h"
#include "core/notebook/unotebookxml.h"
#include "core/security/uwipe.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

ENotebookNotProven::ENotebookNotProven(const std::string &fileName)
    : std::runtime_error("Cannot write " + fileName +
                         ": the written file does not open to the same notebook"),
      FFileName(fileName) {}

namespace {

// Writes armored in place of fileName once it is on disk, reads back as written, and proves to open
// with password to this notebook's xml. Without xml (a locked notebook's text, which nothing here
// can decrypt) the file is only read back and compared. spent: armored itself, given when the proof
// may decrypt inside its buffer (no fresh memory; armored is left damaged).
void ReplaceNotebookFile(const std::string &fileName, const std::string &armored,
                         const std::string *xml, std::string_view password,
                         std::string *spent = nullptr) {
  TReplaceOptions options;
  options.Operation = TFileOperation::Write;
  options.Verify = [&](int fd) {
    if (const int error = CompareFileWith(fd, armored))
      throw EFileError(error, TFileOperation::Write, fileName);
    bool opens = !xml;
    try {
      if (xml)
        opens = spent ? ArmoredOpensTo(std::move(*spent), password, *xml)
                      : ArmoredOpensTo(armored, password, *xml);
    } catch (const EHushleafCrypto &) {
    }
    if (!opens)
      throw ENotebookNotProven(fileName);
  };
  ReplaceFileAtomically(fileName, armored, options);
}

// What stat says of the file just written, with hash.
TFileIdentity WrittenIdentity(const std::string &fileName, const TSHA256Digest &hash) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0)
    throw EFileError(errno, TFileOperation::Write, fileName);
  return FileIdentityOf(info, hash);
}

// Writes root's notebook to fileName. With kept, the file's bytes and identity (without hash) go
// there; otherwise the identity, with its hash, goes to identity when given.
void SaveNotebook(const TDataModel &model, const std::string &fileName, const TSecret &password,
                  TFileIdentity *identity, TKeptNotebookFile *kept) {
  std::string xml = NotebookToXml(*model.Root(), model.Trash());
  TWipeText wipeXml(xml);
  std::string armored = EncryptArmoredFile(xml, password.View());
  if (kept) {
    ReplaceNotebookFile(fileName, armored, &xml, password.View());
    kept->Identity = WrittenIdentity(fileName, {});
    kept->Bytes = std::move(armored);
    return;
  }
  // The proof below works inside the armored text's buffer: its hash is taken before.
  TSHA256Digest hash{};
  if (identity)
    SHA256_Hash(hash, armored.data(), armored.size());
  ReplaceNotebookFile(fileName, armored, &xml, password.View(), &armored);
  if (identity)
    *identity = WrittenIdentity(fileName, hash);
}

// The whole file, and what fstat says of it after the read.
std::string ReadNotebookFile(const std::string &fileName, struct stat &info) {
  try {
    return ReadWholeFile(fileName, {TFileOperation::Read}, &info);
  } catch (const EFileError &error) {
    throw ELoadError(TLoadErrorKind::FileError, error);
  }
}

void ReplaceEntries(TDataModel &model, std::vector<std::unique_ptr<TEntryTreeNode>> entries,
                    TTrash &trash) {
  model.Clear();
  for (auto &entry : entries)
    model.Root()->AddChild(std::move(entry));
  std::swap(model.Trash(), trash);
}

} // namespace

void SaveNotebookFile(const TDataModel &model, const std::string &fileName, const TSecret &password,
                      TFileIdentity *identity) {
  SaveNotebook(model, fileName, password, identity, nullptr);
}

void SaveNotebookFile(const TDataModel &model, const std::string &fileName, const TSecret &password,
                      TKeptNotebookFile &file) {
  SaveNotebook(model, fileName, password, nullptr, &file);
}

void SaveArmoredNotebook(const std::string &fileName, const std::string &armored,
                         TFileIdentity *identity) {
  TSHA256Digest hash{};
  if (identity)
    SHA256_Hash(hash, armored.data(), armored.size());
  ReplaceNotebookFile(fileName, armored, nullptr, {});
  if (identity)
    *identity = WrittenIdentity(fileName, hash);
}

void LoadNotebookFile(TDataModel &model, const std::string &fileName, const TSecret &password,
                      TFileIdentity *identity) {
  // Everything that can fail runs before the tree is touched; each buffer goes as soon as it has
  // been used, to keep the peak memory of a large notebook low.
  std::vector<std::unique_ptr<TEntryTreeNode>> entries;
  TTrash trash;
  TFileIdentity read;
  {
    struct stat info {};
    std::string text = ReadNotebookFile(fileName, info);
    if (identity)
      read = FileIdentityOf(info, text);
    // The file's text is decoded and decrypted in its own buffer, which then holds the XML.
    // NotebookFromXml wipes the text when done with it.
    entries = NotebookFromXml(OpenArmored(std::move(text), password.View()), trash);
  }
  ReplaceEntries(model, std::move(entries), trash);
  if (identity)
    *identity = read;
}

void LoadNotebookFile(TDataModel &model, const std::string &fileName, const TSecret &password,
                      TKeptNotebookFile &file) {
  // Decrypted in the buffer it was read into, as the other form does, and then read once more into
  // that buffer for the caller to keep: its pages are in memory by then, and filling them again
  // costs far less than a second buffer of the notebook's size, every page of it fresh memory.
  struct stat info {};
  std::string text = ReadNotebookFile(fileName, info);
  text = OpenArmored(std::move(text), password.View());
  TTrash trash;
  std::vector<std::unique_ptr<TEntryTreeNode>> entries = NotebookFromXmlKeepingBuffer(text, trash);
  struct stat again {};
  try {
    ReadWholeFileInto(fileName, text, {TFileOperation::Read}, &again);
  } catch (const EFileError &error) {
    throw ELoadError(TLoadErrorKind::FileError, error);
  }
  // The bytes read again are those decrypted when the file is still the same one by the rule the
  // document checks its file with (TNotebookDocument::CheckFile). Written in between: the entries
  // are read from the bytes as they are now, so that entries and bytes belong together.
  if (FileIdentityOf(again, TSHA256Digest{}) != FileIdentityOf(info, TSHA256Digest{}))
    entries = NotebookFromXml(OpenArmored(text, password.View()), trash);
  ReplaceEntries(model, std::move(entries), trash);
  file.Identity = FileIdentityOf(again, TSHA256Digest{});
  file.Bytes = std::move(text);
}
