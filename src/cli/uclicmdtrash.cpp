// The notebook's trash: trash lists it, restore puts an item back, empty-trash removes them all for
// good. rm (uclicmdedit.cpp) moves entries there. The writers hold the notebook's lock from the
// read to the save (uclilockednotebook.h).
#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/utrash.h"

#include <charconv>
#include <ctime>
#include <ostream>

namespace {

const char *const KTrashWaitHelp =
    "  --wait SECONDS  how long to wait while another program saves the notebook (30)\n";

bool PrintHelp(const TCliArgs &args, TCliIO &io, const std::string &usage, const std::string &text,
               bool writes) {
  if (args.Help())
    io.Out << "usage: " << usage << "\n\n"
           << text << (writes ? KTrashWaitHelp : "") << KPasswordHelp;
  return args.Help();
}

// The time in UTC, so the list reads the same on every machine.
std::string UtcTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!::gmtime_r(&time, &parts))
    return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

// Where item goes back on restore, as a path: its restore parent's path and its own title.
std::string RestorePath(const TDataModel &model, int item) {
  const TRestorePlace place = RestorePlace(model, item);
  const std::string parent = EntryPath(*place.Parent);
  const std::string own = PathComponent(*model.Trash().Item(item).Entry);
  return parent.empty() ? own : parent + "/" + own;
}

// The item N (from 1) names; a usage error when the trash has none such.
int ItemNumber(const std::string &text, const TDataModel &model, const std::string &fileName) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1 ||
      number > model.Trash().Count())
    ThrowUsage(TranslateFmt("cli.error.trashitem", {text, fileName}));
  return number - 1;
}

// Reads the password, then under the notebook's lock reads it, lets change act and saves.
template <typename TChange> void ChangeUnderLock(const TCliArgs &args, TCliIO &io, TChange change) {
  const std::string &fileName = args.Positionals()[0];
  const int waitMs = LockWaitFromArgs(args);
  const TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  CheckReadableFile(fileName);
  const TSecret password = ReadPassword(source, "Password for " + fileName + ": ");
  TLockedNotebook notebook(fileName, password, waitMs);
  if (change(notebook.Model()))
    notebook.Save(io.Err);
}

} // namespace

int CommandTrash(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli trash NOTEBOOK [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Lists the entries in the notebook's trash, oldest first, one a line: its number\n"
                "(for restore), the path it goes back to, and when it was deleted (UTC), with\n"
                "tabs between them. rm puts entries there; the entries below a trashed one go\n"
                "with it and are not listed.\n",
                false))
    return CliExitOk;
  args.ExpectPositionals(1, 1, usage);
  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  for (int i = 0; i < model->Trash().Count(); ++i)
    io.Out << i + 1 << '\t' << Printable(RestorePath(*model, i)) << '\t'
           << UtcTime(model->Trash().Item(i).Deleted) << "\n";
  return CliExitOk;
}

int CommandRestore(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli restore NOTEBOOK N [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Puts item N of the trash (as trash numbers them) back with everything below it:\n"
                "at its old place under its old parent, or, when that parent is gone, at the end\n"
                "of its nearest ancestor still there (or of the top level). Prints the path it\n"
                "got.\n",
                true))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  ChangeUnderLock(args, io, [&](TDataModel &model) {
    const int item = ItemNumber(args.Positionals()[1], model, args.Positionals()[0]);
    io.Out << Printable(EntryPath(*RestoreFromTrash(model, item))) << "\n";
    return true;
  });
  return CliExitOk;
}

int CommandEmptyTrash(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli empty-trash NOTEBOOK [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Removes every entry in the notebook's trash for good. This cannot be undone.\n",
                true))
    return CliExitOk;
  args.ExpectPositionals(1, 1, usage);
  ChangeUnderLock(args, io, [](TDataModel &model) {
    // An empty trash leaves the file as it is.
    const bool had = !model.Trash().Empty();
    model.Trash().Clear();
    return had;
  });
  return CliExitOk;
}
