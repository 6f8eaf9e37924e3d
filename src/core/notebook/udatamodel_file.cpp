// The notebook file: the XML form, encrypted and armored. Saving never touches the old file until a
// complete new one has been written, flushed and proven to open.
#include "core/notebook/udatamodel.h"
#include "core/notebook/udatamodel_buffers.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/io/ufileio.h"

#include <stdexcept>
#include <string>

namespace {

// Writes armored in place of fileName once it is on disk, reads back as written, and proves to open
// with password to this notebook's xml.
void ReplaceNotebookFile(const std::string &fileName, std::string &&armored, const std::string &xml,
                         const std::string &password) {
  TReplaceOptions options;
  options.ErrorLabel = "Cannot write " + fileName;
  options.Verify = [&](int fd) {
    if (const int error = CompareFileWith(fd, armored))
      throw EFileError(error, options.ErrorLabel);
    // The proof works inside the armored text's buffer, which the replace no longer needs.
    bool opens = false;
    try {
      opens = ArmoredOpensTo(std::move(armored), password, xml);
    } catch (const EHushleafCrypto &) {
    }
    if (!opens)
      throw std::runtime_error("Cannot write " + fileName +
                               ": the written file does not open to the same notebook");
  };
  ReplaceFileAtomically(fileName, armored, options);
}

} // namespace

void TDataModel::SaveToFile(const std::string &fileName) {
  std::string xml = NotebookToXml(*FRoot);
  TWipeText wipeXml(xml);
  ReplaceNotebookFile(fileName, EncryptArmoredFile(xml, Password), xml, Password);
}

void TDataModel::LoadFromFile(const std::string &fileName) {
  // Everything that can fail runs before the tree is touched; each buffer goes as soon as it has
  // been used, to keep the peak memory of a large notebook low.
  std::vector<std::unique_ptr<TEntryTreeNode>> entries;
  {
    // The file's text is decoded and decrypted in its own buffer, which then holds the XML.
    // NotebookFromXml wipes the text when done with it.
    entries = NotebookFromXml(
        DecryptArmored(ReadWholeFile(fileName, {"Cannot read " + fileName}), Password));
  }
  Clear();
  for (auto &entry : entries)
    FRoot->AddChild(entry.release());
  NotifyObservers();
}
