/*
 * Keeps one lock over the reading, changing and saving of a notebook file. A command turns its
 * arguments into a wait in milliseconds, constructs the locked notebook, edits the model and calls
 * Save, which compares it with the texts copied at load. The password is held by reference, so the
 * caller's secret must outlive the object.
 */
#include "cli/uclilockednotebook.h"

#include "cli/uclinotebook.h"
#include "core/i18n/umessages.h"
#include "core/notebook/uentryhistory.h"

#include <ostream>

namespace {

constexpr int KDefaultWaitSeconds = 30;

} // namespace

std::vector<TCliOption> WithWaitOption(std::vector<TCliOption> options) {
  options.push_back({"wait", TCliValue::Number});
  return options;
}

int LockWaitFromArgs(const TCliArgs &args) {
  const auto text = args.Value("wait");
  if (!text)
    return KDefaultWaitSeconds * 1000;
  std::size_t used = 0;
  long seconds = -1;
  try {
    seconds = std::stol(*text, &used);
  } catch (const std::exception &) {
    used = 0;
  }
  // Left-over text is refused: "12x" gives used 2 against a size of 3. The limit of one day,
  // 86400000 ms, keeps the product within int.
  if (used == 0 || used != text->size() || seconds < 0 || seconds > 24 * 3600)
    ThrowUsage(TranslateFmt("cli.error.wait", {*text}));
  return static_cast<int>(seconds * 1000);
}

void WarnAboutHardLinks(const TFileLock &lock, const std::string &fileName, std::ostream &err) {
  if (lock.Exists() && lock.Info().st_nlink > 1)
    err << "hushleaf-cli: "
        << TranslatePlural("cli.warning.hardlinks", static_cast<long long>(lock.Info().st_nlink),
                           {fileName, std::to_string(lock.Info().st_nlink)})
        << "\n";
}

// Members are initialized in the order the class declares them, so FLock must stay declared before
// FModel, or the file would be read without the lock.
TLockedNotebook::TLockedNotebook(const std::string &fileName, const TSecret &password, int waitMs)
    : FFileName(fileName), FPassword(password), FLock(fileName, waitMs),
      FModel(LoadNotebook(fileName, password)), FAsRead(CopyEntryTexts(*FModel->Root())) {}

void TLockedNotebook::Save(std::ostream &err) {
  WarnAboutHardLinks(FLock, FFileName, err);
  // The history goes into the model before the save, or the written file would lack it.
  RecordHistory(*FAsRead, *FModel->Root(), UnixSecondsNow(), GetHistoryLimits());
  SaveNotebook(*FModel, FFileName, FPassword);
}
