// The notebook file: the XML form, encrypted and armored. Saving never touches the old file until a
// complete new one has been written, flushed and proven to open.
#include "core/notebook/udatamodel.h"
#include "core/notebook/udatamodel_buffers.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/usecret.h"
#include "core/io/ufileio.h"
#include "core/notebook/uloaderror.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace {

// Writes armored in place of fileName once it is on disk, reads back as written, and proves to open
// with password to this notebook's xml. Without xml (a locked notebook's text, which nothing here
// can decrypt) the file is only read back and compared.
void ReplaceNotebookFile(const std::string &fileName, std::string &&armored, const std::string *xml,
                         std::string_view password) {
  TReplaceOptions options;
  options.ErrorLabel = "Cannot write " + fileName;
  options.Verify = [&](int fd) {
    if (const int error = CompareFileWith(fd, armored))
      throw EFileError(error, options.ErrorLabel);
    // The proof works inside the armored text's buffer, which the replace no longer needs.
    bool opens = !xml;
    try {
      if (xml)
        opens = ArmoredOpensTo(std::move(armored), password, *xml);
    } catch (const EHushleafCrypto &) {
    }
    if (!opens)
      throw std::runtime_error("Cannot write " + fileName +
                               ": the written file does not open to the same notebook");
  };
  ReplaceFileAtomically(fileName, armored, options);
}

} // namespace

void TDataModel::SaveToFile(const std::string &fileName, const TSecret &password,
                            TFileIdentity *identity, std::string *written) {
  std::string xml = NotebookToXml(*FRoot);
  TWipeText wipeXml(xml);
  std::string armored = EncryptArmoredFile(xml, password.View());
  // The proof below works inside the armored text's buffer: its hash and copy are taken before.
  TSHA256Digest hash{};
  if (identity)
    SHA256_Hash(hash, armored.data(), armored.size());
  std::string copy;
  if (written)
    copy = armored;
  ReplaceNotebookFile(fileName, std::move(armored), &xml, password.View());
  if (written)
    *written = std::move(copy);
  if (identity) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
      throw EFileError(errno, "Cannot write " + fileName);
    *identity = FileIdentityOf(info, hash);
  }
}

void SaveArmoredNotebook(const std::string &fileName, const std::string &armored,
                         TFileIdentity *identity) {
  TSHA256Digest hash{};
  if (identity)
    SHA256_Hash(hash, armored.data(), armored.size());
  ReplaceNotebookFile(fileName, std::string(armored), nullptr, {});
  if (identity) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
      throw EFileError(errno, "Cannot write " + fileName);
    *identity = FileIdentityOf(info, hash);
  }
}

void TDataModel::LoadFromFile(const std::string &fileName, const TSecret &password,
                              TFileIdentity *identity, std::string *armored) {
  // Everything that can fail runs before the tree is touched; each buffer goes as soon as it has
  // been used, to keep the peak memory of a large notebook low.
  std::vector<std::unique_ptr<TEntryTreeNode>> entries;
  TFileIdentity read;
  std::string copy;
  {
    std::string text;
    try {
      struct stat info {};
      text = ReadWholeFile(fileName, {"Cannot read " + fileName}, &info);
      if (identity)
        read = FileIdentityOf(info, text);
      // The text is decrypted in its own buffer below; the encrypted bytes are kept apart.
      if (armored)
        copy = text;
    } catch (const std::system_error &error) {
      throw ELoadError(TLoadErrorKind::FileError, error.what());
    }
    // The file's text is decoded and decrypted in its own buffer, which then holds the XML.
    // NotebookFromXml wipes the text when done with it.
    entries = NotebookFromXml(OpenArmored(std::move(text), password.View()));
  }
  Clear();
  for (auto &entry : entries)
    FRoot->AddChild(std::move(entry));
  if (identity)
    *identity = read;
  if (armored)
    *armored = std::move(copy);
}
