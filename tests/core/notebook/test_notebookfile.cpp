// The notebook file: save and load through the armored format, failures that must lose nothing
// and say what kind of failure they are.
#include "core/crypto/ucryptolayers.h"
#include "core/crypto/uloaderror.h"
#include "core/crypto/usecret.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class NotebookFile : public testing::Test {
protected:
  TTempDir Dir;
  std::string FileName = Dir.File("notes.hushleaf");
  TDataModel Model;
  const TSecret Password{"pässwörd"};

  // A small tree with awkward text in it.
  void Fill(TDataModel &model) {
    model.Clear();
    TEntryTreeNode *a = model.AddNode(nullptr, "A & <B> \"C\"");
    model.SetNodeContent(a, "line1\r\nline2\rline3\n\ttabbed Grüße 😀");
    TEntryTreeNode *b = model.AddNode(a, "  ");
    model.SetNodeContent(b, " \n ");
    model.AddNode(nullptr, "Empty");
  }

  static std::vector<std::string> Dump(const TEntryTreeNode &root) {
    std::vector<std::string> lines;
    std::function<void(const TEntryTreeNode &, int)> walk = [&](const TEntryTreeNode &e, int d) {
      lines.push_back(std::to_string(d) + "|" + e.Title + "|" + e.Content);
      for (int i = 0; i < e.ChildCount(); ++i)
        walk(*e.GetChild(i), d + 1);
    };
    walk(root, 0);
    return lines;
  }
};

TEST_F(NotebookFile, SavesTheArmoredXmlAndLoadsItBack) {
  Fill(Model);
  Model.Root()->Title = "renamed root";
  Model.Root()->Content = "root content";
  SaveNotebookFile(Model, FileName, Password);

  const std::string file = ReadWholeFile(FileName);
  EXPECT_EQ(file.rfind("-----BEGIN ENCRYPTED FILE-----\n", 0), 0u);
  EXPECT_EQ(file.substr(file.size() - 32), "\n-----END ENCRYPTED MESSAGE-----");
  EXPECT_EQ(DecryptArmored(file, Password.View()), NotebookToXml(*Model.Root()));
  EXPECT_EQ(fs::status(FileName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  TDataModel loaded;
  LoadNotebookFile(loaded, FileName, Password);
  const std::vector<std::string> expected = {
      "0|" + Translate("tree.rootnode") + "|",
      "1|A & <B> \"C\"|line1\nline2\nline3\n\ttabbed Grüße 😀",
      "2|  | \n ",
      "1|Empty|",
  };
  EXPECT_EQ(Dump(*loaded.Root()), expected);
}

TEST_F(NotebookFile, EmptyTreeSavesOneEntryAndLoadsEmpty) {
  Model.Clear();
  SaveNotebookFile(Model, FileName, Password);
  const std::string xml = DecryptArmored(ReadWholeFile(FileName), Password.View());
  EXPECT_NE(xml.find("  <entries>\n    <entry>\n      <title>"), std::string::npos);
  EXPECT_NE(xml.find("<content type=\"text\"></content>\n    </entry>\n  </entries>"),
            std::string::npos);

  TDataModel loaded;
  LoadNotebookFile(loaded, FileName, Password);
  EXPECT_EQ(loaded.Root()->ChildCount(), 0);
}

TEST_F(NotebookFile, LoadsTheMessageVariant) {
  Fill(Model);
  WriteWholeFile(FileName, EncryptArmoredMessage(NotebookToXml(*Model.Root()), Password.View()));
  TDataModel loaded;
  LoadNotebookFile(loaded, FileName, Password);
  EXPECT_EQ(Dump(*loaded.Root()).size(), 4u);
  EXPECT_EQ(loaded.Root()->GetChild(0)->Title, "A & <B> \"C\"");
}

// The armored text around a payload given as Base64.
std::string Armored(const std::string &payloadBase64) {
  return "-----BEGIN ENCRYPTED FILE-----\nVersion: Hushleaf 1.2.0\n\n-----BEGIN-----\n" +
         payloadBase64 + "\n-----END ENCRYPTED MESSAGE-----";
}

const std::string TagMismatch =
    "Decryption failed: wrong password or corrupted data (tag mismatch)";

TEST_F(NotebookFile, FailedLoadSaysWhyAndLeavesTheModelAlone) {
  Fill(Model);
  SaveNotebookFile(Model, FileName, Password);
  const std::string good = ReadWholeFile(FileName);
  std::string damaged = good;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  std::vector<uint8_t> version2(60, 0);
  version2[0] = 2;
  const std::string missing = Dir.File("case.hushleaf");
  const std::string folder = Dir.File("folder.hushleaf");
  fs::create_directory(folder);

  using K = TLoadErrorKind;
  const struct {
    const char *Name;
    std::string File; // empty: none written
    std::string Path;
    std::string Password;
    TLoadErrorKind Kind;
    std::string Message; // the whole message, or its start when it ends in ": "
  } cases[] = {
      {"wrong password", good, missing, "wrong", K::WrongPassword, TagMismatch},
      // A changed byte fails the same tag check: the two cannot be told apart.
      {"damaged file", damaged, missing, "pässwörd", K::WrongPassword, TagMismatch},
      {"no armor", "plain text", missing, "pässwörd", K::DamagedStructure,
       "Missing encryption headers"},
      {"nothing between the markers", Armored("\n \n"), missing, "pässwörd", K::DamagedStructure,
       "No encrypted content found"},
      {"payload too short", Armored("AAAA"), missing, "pässwörd", K::DamagedStructure,
       "Encrypted payload too short"},
      {"unknown version", Armored(Base64Encode(version2)), missing, "pässwörd", K::DamagedStructure,
       "Unsupported format version: 2"},
      {"not XML inside", EncryptArmoredFile("<xml><entry>", "pässwörd"), missing, "pässwörd",
       K::DamagedStructure, "Invalid XML: "},
      {"missing file", "", missing, "pässwörd", K::FileError,
       "Cannot read " + missing + ": No such file or directory"},
      {"a folder", "", folder, "pässwörd", K::FileError,
       "Cannot read " + folder + ": Is a directory"},
  };
  for (const auto &c : cases) {
    fs::remove(missing);
    if (!c.File.empty())
      WriteWholeFile(c.Path, c.File);
    TDataModel target;
    TEntryTreeNode *oldRoot = target.Root();
    const std::vector<std::string> before = Dump(*target.Root());
    try {
      LoadNotebookFile(target, c.Path, TSecret(c.Password));
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const ELoadError &e) {
      EXPECT_EQ(e.Kind(), c.Kind) << c.Name;
      const bool start = c.Message.ends_with(": ");
      EXPECT_EQ(start ? std::string(e.what()).substr(0, c.Message.size()) : e.what(), c.Message)
          << c.Name;
    }
    EXPECT_EQ(target.Root(), oldRoot) << c.Name;
    EXPECT_EQ(Dump(*target.Root()), before) << c.Name;
  }
}

// The identity of the file as read and as written: where it is, its size and time, and a hash of
// its bytes, all of the same file.
TEST_F(NotebookFile, LoadAndSaveReportTheFilesIdentity) {
  TFileIdentity saved;
  SaveNotebookFile(Model, FileName, Password, &saved);
  struct stat info {};
  ASSERT_EQ(::stat(FileName.c_str(), &info), 0);
  EXPECT_EQ(saved, FileIdentityOf(info, ReadWholeFile(FileName)));
  EXPECT_EQ(saved.Size, fs::file_size(FileName));

  TFileIdentity read;
  TDataModel loaded;
  LoadNotebookFile(loaded, FileName, Password, &read);
  EXPECT_EQ(read, saved);

  // Saved again: a new file (rename over the old one) with other bytes (fresh salt and IV).
  TFileIdentity again;
  SaveNotebookFile(Model, FileName, Password, &again);
  EXPECT_NE(again.Inode, saved.Inode);
  EXPECT_NE(again.Hash, saved.Hash);
  ASSERT_EQ(::stat(FileName.c_str(), &info), 0);
  EXPECT_EQ(again, FileIdentityOf(info, ReadWholeFile(FileName)));
}

TEST_F(NotebookFile, SaveKeepsPermissionsAndLinks) {
  SaveNotebookFile(Model, FileName, Password);
  fs::permissions(FileName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Model.AddNode(nullptr, "second save");
  SaveNotebookFile(Model, FileName, Password);
  EXPECT_EQ(fs::status(FileName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A notebook reached through a relative link: the link stays, its target gets the new text.
  fs::create_directory(Dir.Path() / "real");
  SaveNotebookFile(Model, Dir.File("real/target.hushleaf"), Password);
  fs::create_symlink("real/target.hushleaf", Dir.Path() / "link.hushleaf");
  Model.AddNode(nullptr, "through the link");
  SaveNotebookFile(Model, Dir.File("link.hushleaf"), Password);
  EXPECT_TRUE(fs::is_symlink(Dir.Path() / "link.hushleaf"));
  TDataModel loaded;
  LoadNotebookFile(loaded, Dir.File("real/target.hushleaf"), Password);
  EXPECT_EQ(loaded.Root()->GetChild(loaded.Root()->ChildCount() - 1)->Title, "through the link");
  EXPECT_EQ(FolderListing(Dir.Path()),
            (std::vector<std::string>{"link.hushleaf", "notes.hushleaf", "real"}));
  EXPECT_EQ(FolderListing(Dir.Path() / "real"), std::vector<std::string>{"target.hushleaf"});
}

// A save that fails part-way, or cannot start, leaves the old file byte for byte and no debris.
TEST_F(NotebookFile, FailedSaveKeepsTheOldFile) {
  const fs::path folder = Dir.Path() / "shelf";
  fs::create_directory(folder);
  const std::string name = (folder / "notes.hushleaf").string();
  SaveNotebookFile(Model, name, Password);
  const std::string old = ReadWholeFile(name);
  Model.SetNodeContent(Model.Root()->GetChild(0), std::string(200000, 'x'));

  // The file may be written, the folder not.
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(name, fs::perms::all);
  const int denied = InChild([&] {
    // Root may write anywhere: become nobody. Anyone else loses write permission on the folder.
    if (geteuid() == 0) {
      if (setuid(65534) != 0)
        return 2;
    } else {
      fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    }
    try {
      SaveNotebookFile(Model, name, Password);
    } catch (const std::system_error &e) {
      return std::string(e.what()) == "Cannot write " + name + ": Permission denied" ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(denied, 0);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

  // The disk runs full part-way through the new file.
  const int full = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 2;
    try {
      SaveNotebookFile(Model, name, Password);
    } catch (const std::system_error &e) {
      return e.code() == std::errc::file_too_large ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(full, 0);

  EXPECT_EQ(ReadWholeFile(name), old);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"notes.hushleaf"});
}

// Open never blocks on, or reads without end from, something that is not a notebook file.
TEST_F(NotebookFile, LoadRefusesWhatIsNotAFile) {
  const std::string fifo = Dir.File("fifo.hushleaf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Dir.File("zero.hushleaf"));
  for (const std::string &path : {fifo, Dir.File("zero.hushleaf")}) {
    const int status = InChild([&] {
      alarm(30); // a blocked open fails the test instead of hanging it
      try {
        LoadNotebookFile(Model, path, Password);
      } catch (const ELoadError &e) {
        return e.Kind() == TLoadErrorKind::FileError &&
                       std::string(e.what()) == "Cannot read " + path + ": not a regular file"
                   ? 0
                   : 3;
      }
      return 1;
    });
    EXPECT_EQ(status, 0) << path;
  }
}

// A notebook whose name is as long as names get saves and opens again.
TEST_F(NotebookFile, NamesAtTheLengthLimitSaveAndLoad) {
  for (const std::size_t length : {248u, 255u}) {
    const std::string name = Dir.File(std::string(length - 9, 'n') + ".hushleaf");
    Fill(Model);
    SaveNotebookFile(Model, name, Password);
    Model.AddNode(nullptr, "second save");
    SaveNotebookFile(Model, name, Password);
    TDataModel loaded;
    LoadNotebookFile(loaded, name, Password);
    EXPECT_EQ(Dump(*loaded.Root()).back(), "1|second save|") << length;
    fs::remove(name);
  }
  EXPECT_TRUE(FolderListing(Dir.Path()).empty());
}

} // namespace
