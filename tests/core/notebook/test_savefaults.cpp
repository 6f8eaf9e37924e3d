// Fault injection, as SQLite tests its I/O: each system call of a save (with its backup) fails in
// turn, the first, second, ... time it runs, with each error a full disk, a quota, a failing disk
// or a signal can give. After every one the notebook file is the old one byte for byte or the new
// one complete, the backups hold no version twice, nothing temporary is left, and a failed save
// says why in the system's words.
#include "core/crypto/usecret.h"
#include "core/io/ufileio.h"
#include "core/io/uioseam.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace {

struct TStepName {
  TIoStep Step;
  const char *Name;
};
const TStepName KSteps[] = {
    {TIoStep::Lock, "flock"},
    {TIoStep::Open, "open"},
    {TIoStep::Fchown, "fchown"},
    {TIoStep::CopyAttributes, "attribute copy"},
    {TIoStep::Write, "write"},
    {TIoStep::Fsync, "fsync"},
    {TIoStep::Link, "link"},
    {TIoStep::Rename, "rename"},
    {TIoStep::SyncFolder, "folder fsync"},
};
const int KErrors[] = {EIO, ENOSPC, EDQUOT, EINTR};

// The titles of the top-level entries of a notebook's bytes.
std::vector<std::string> Titles(const std::string &file) {
  TDataModel model;
  LoadNotebookFile(model, file, TSecret("pw"));
  std::vector<std::string> titles;
  for (int i = 0; i < model.Root()->ChildCount(); ++i)
    titles.push_back(model.Root()->GetChild(i)->Title);
  return titles;
}

TEST(SaveFaults, EveryFailingCallLeavesTheOldFileOrTheNewOneAndNothingBeside) {
  int injected = 0;
  for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) // the backup linked, or copied
    for (const TStepName &step : KSteps)
      for (const int error : KErrors)
        for (int occurrence = 1;; ++occurrence) {
          const std::string what = std::string(step.Name) + " #" + std::to_string(occurrence) +
                                   " " + std::strerror(error) + " mode " + std::to_string(mode);
          SCOPED_TRACE(what);
          TTempDir dir;
          const std::string file = dir.File("notes.hushleaf"), folder = dir.File("backups");
          TNotebookDocument document;
          document.SetPassword(TSecret("pw"));
          document.SetBackups(folder, 5);
          document.Model().RenameNode(document.Model().Root()->GetChild(0), "v1");
          document.SaveAs(file);
          document.Model().AddNode(nullptr, "v2");
          document.SetModified();
          document.Save(); // one backup: v1
          ASSERT_EQ(::chmod(file.c_str(), mode), 0);
          const std::string old = ReadWholeFile(file);
          document.Model().AddNode(nullptr, "v3");
          document.SetModified();

          int seen = 0;
          SetIoSeam([&](TIoStep at, const std::string &) {
            return at == step.Step && ++seen == occurrence ? error : 0;
          });
          bool saved = false;
          std::string message;
          try {
            document.Save();
            saved = true;
          } catch (const std::exception &e) {
            message = e.what();
          }
          SetIoSeam({});
          if (seen < occurrence) {
            EXPECT_TRUE(saved) << message; // this call never ran so often: the save was whole
            break;
          }
          ++injected;

          const std::string now = ReadWholeFile(file);
          const std::vector<std::string> full{"v1", "v2", "v3"};
          if (now != old) {
            EXPECT_EQ(Titles(file), full) << "neither the old file nor the new one";
          }
          if (!saved) {
            EXPECT_NE(message.find(std::strerror(error)), std::string::npos) << message;
            if (step.Step != TIoStep::SyncFolder) {
              EXPECT_EQ(now, old);
            }
            EXPECT_TRUE(document.Modified());
          } else {
            EXPECT_EQ(Titles(file), full);
          }
          std::set<std::string> versions;
          const auto backups = ListBackups(folder, file);
          for (const TBackupInfo &backup : backups)
            EXPECT_TRUE(versions.insert(ReadWholeFile(backup.Path)).second) << "a version twice";
          EXPECT_FALSE(backups.empty());
          EXPECT_EQ(FolderListing(dir.Path()),
                    (std::vector<std::string>{"backups", "notes.hushleaf"}));
          for (const std::string &name : FolderListing(folder))
            EXPECT_NE(name[0], '.') << name;
        }
  EXPECT_GT(injected, 60);
}

} // namespace
