// Scriptable edits of single entries: add, edit, rename, mv, rm, attach, detach. Each holds the
// notebook's lock from the read to the save (uclilockednotebook.h); a body comes from a file or
// standard input into memory, never through a temporary file.
#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/i18n/umessages.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/ulinks.h"
#include "core/security/uwipe.h"

#include <optional>
#include <ostream>

namespace {

const char *const KPathHelp =
    "PATH is the titles from the top level down joined by \"/\", as cat takes it and ls --paths\n"
    "prints it; inside a title write \"\\/\" for a slash and \"\\\\\" for a backslash, and\n"
    "\"\\#N\" after a title picks the N-th of siblings that share it.\n";

const char *const KWaitHelp =
    "  --wait SECONDS  how long to wait while another program saves the notebook (30)\n";

// Returns whether help was asked for. Callers test it before they check the positionals, so "add
// --help" works without a notebook or a path.
bool PrintHelp(const TCliArgs &args, TCliIO &io, const std::string &usage,
               const std::string &text) {
  if (args.Help())
    io.Out << "usage: " << usage << "\n\n" << text << KPathHelp << KWaitHelp << KPasswordHelp;
  return args.Help();
}

// The body given with --body-file, read whole into memory before the password is asked and the
// lock taken; nothing when the option is absent.
std::optional<std::string> ReadBody(const TCliArgs &args, const TPasswordSource &source,
                                    TCliIO &io) {
  const auto file = args.Value("body-file");
  if (!file)
    return std::nullopt;
  // One stream cannot deliver both: whichever was read first would take bytes that belong to the
  // other.
  if (*file == "-" && source.Fd && *source.Fd == 0)
    ThrowUsage(Translate("cli.error.bodystdin"));
  return ReadInput(*file, io);
}

// Everything an edit needs before the lock: the file checked, the body read, the password had.
struct TEditInput {
  std::string FileName;
  // Absent and empty differ: without --body-file there is no value, while an empty file gives an
  // empty body.
  std::optional<std::string> Body;
  TSecret Password;
  // In milliseconds, although --wait is given in seconds.
  int WaitMs = 0;
};

// Expects the positionals to be counted already, since it reads the first one unchecked. Mistakes
// in the options, an unreadable notebook and an unreadable body are found in this order, all
// before the user has to type a password.
TEditInput PrepareEdit(const TCliArgs &args, TCliIO &io) {
  TEditInput input;
  input.FileName = args.Positionals()[0];
  input.WaitMs = LockWaitFromArgs(args);
  const TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  CheckReadableFile(input.FileName);
  input.Body = ReadBody(args, source, io);
  input.Password = ReadPassword(source, "Password for " + input.FileName + ": ");
  return input;
}

// Reads what the edit needs, then under the notebook's lock reads it, lets change act on the
// model and saves: the one path every edit command takes.
template <typename TChange> int EditUnderLock(const TCliArgs &args, TCliIO &io, TChange change) {
  const TEditInput input = PrepareEdit(args, io);
  // The lock is taken after all waiting for input is over, so a slow pipe or a user at the
  // password prompt does not block other programs. The notebook is read here, not earlier, so the
  // change acts on its state under the lock.
  TLockedNotebook notebook(input.FileName, input.Password, input.WaitMs);
  // An exception from change leaves this function before Save, so a path that does not resolve or
  // a refused change is not written to the file.
  change(notebook.Model(), input);
  notebook.Save(io.Err);
  return CliExitOk;
}

} // namespace

int CommandAdd(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli add NOTEBOOK PATH [--body-file FILE|-] [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Adds a new entry at PATH, the last of its parent's children; the parent must\n"
                "exist. Its body is the bytes of FILE (\"-\": standard input), else empty.\n"))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  std::vector<TPathStep> steps = ParseEntryPath(args.Positionals()[1]);
  // For "Work/Plans/May" the last step, May, is the new title and Work, Plans lead to its parent.
  // It is copied because pop_back destroys the original.
  const TPathStep last = steps.back();
  steps.pop_back();
  // "\#N" picks among entries that exist already, so it has no meaning for the title of a new one;
  // in the steps before it, it is allowed.
  if (last.Occurrence != 0)
    ThrowUsage(Translate("cli.error.addoccurrence"));
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &input) {
    TEntryTreeNode &parent = ResolveEntrySteps(*model.Root(), steps);
    TEntryTreeNode *entry = model.AddNode(&parent, last.Title);
    if (input.Body)
      model.SetNodeContent(entry, *input.Body);
  });
}

int CommandEdit(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli edit NOTEBOOK PATH --body-file FILE|- [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Replaces the body of the entry at PATH with the bytes of FILE (\"-\": standard\n"
                "input).\n"))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  // The lambda below dereferences input.Body without a test and relies on this check: when the
  // option is present, ReadBody returns a value or throws.
  if (!args.Has("body-file"))
    ThrowUsage(TranslateFmt("cli.error.bodyneeded", {usage}));
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &input) {
    model.SetNodeContent(&ResolveEntryPath(*model.Root(), args.Positionals()[1]), *input.Body);
  });
}

int CommandRename(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli rename NOTEBOOK PATH NEWTITLE [PASSWORD OPTION]";
  if (PrintHelp(
          args, io, usage,
          "Gives the entry at PATH the title NEWTITLE, taken as it is (no escapes). Links\n"
          "to it in every body ([[Title]]) are rewritten to lead to it under its new title.\n"))
    return CliExitOk;
  args.ExpectPositionals(3, 3, usage);
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &) {
    // The path is resolved inside the lambda, as in the other edits, because the model does not
    // exist before EditUnderLock has read the notebook.
    TEntryTreeNode &entry = ResolveEntryPath(*model.Root(), args.Positionals()[1]);
    const std::string &title = args.Positionals()[2];
    // The change is passed as a callback so that ChangeKeepingLinks can work around it, with the
    // new title given beforehand. The callback returns true because a rename has no refusal to
    // report, unlike the move in CommandMv.
    ChangeKeepingLinks(model, entry, &title, [&] {
      model.RenameNode(&entry, title);
      return true;
    });
  });
}

int CommandMv(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli mv NOTEBOOK PATH PARENTPATH [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Moves the entry at PATH, with everything below it, to the end of the children of\n"
                "the entry at PARENTPATH; an empty PARENTPATH (\"\") is the top level. Links to\n"
                "it and below it in every body are rewritten to lead there at the new place.\n"))
    return CliExitOk;
  args.ExpectPositionals(3, 3, usage);
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &) {
    TEntryTreeNode &entry = ResolveEntryPath(*model.Root(), args.Positionals()[1]);
    // The empty path is handled here instead of being given to ResolveEntryPath, and stands for
    // the root, the parent of the top-level entries.
    TEntryTreeNode &parent = args.Positionals()[2].empty()
                                 ? *model.Root()
                                 : ResolveEntryPath(*model.Root(), args.Positionals()[2]);
    // The title pointer is null because a move leaves the title alone. A false result means the
    // move was refused, as when the target lies below the entry itself; the exception then also
    // prevents the save.
    if (!ChangeKeepingLinks(model, entry, nullptr,
                            [&] { return model.MoveNode(&entry, &parent, TDataModel::MoveToEnd); }))
      ThrowUsage(TranslateFmt("cli.error.movebelowitself", {args.Positionals()[1]}));
  });
}

int CommandRm(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli rm NOTEBOOK PATH [--purge] [PASSWORD OPTION]";
  if (PrintHelp(args, io, usage,
                "Moves the entry at PATH with everything below it to the notebook's trash, from\n"
                "where restore brings it back (see trash).\n"
                "  --purge         remove it for good instead\n"))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &) {
    TEntryTreeNode *entry = &ResolveEntryPath(*model.Root(), args.Positionals()[1]);
    if (args.Has("purge"))
      model.DeleteNode(entry);
    else
      MoveToTrash(model, entry, TrashClockNow());
  });
}

// ---- Attachments -------------------------------------------------------------------------------

namespace {

// The catalogue text for a size past the settings' limits; empty when the size is allowed.
std::string AttachmentRefusalText(TAttachmentRefusal refusal, const std::string &name,
                                  const TAttachmentLimits &limits) {
  // The shift by 20 turns bytes into the megabytes the settings use: 104857600 >> 20 is 100. None
  // leaves the switch and gives the empty text that CommandAttach takes as permission.
  switch (refusal) {
  case TAttachmentRefusal::FileTooLarge:
    return TranslateFmt("attachment.error.filetoolarge",
                        {name, std::to_string(limits.FileBytes >> 20)});
  case TAttachmentRefusal::NotebookTooLarge:
    return TranslateFmt("attachment.error.notebooktoolarge",
                        {name, std::to_string(limits.NotebookBytes >> 20)});
  case TAttachmentRefusal::None:
    break;
  }
  return {};
}

} // namespace

int CommandAttach(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli attach NOTEBOOK PATH FILE [--name NAME] [PASSWORD OPTION]";
  if (PrintHelp(
          args, io, usage,
          "Keeps the bytes of FILE (\"-\": standard input) with the entry at PATH, inside the\n"
          "encrypted notebook, under the name of FILE or NAME (its last part, numbered when\n"
          "the entry has one of that name already) and prints the name it got. The settings\n"
          "attachment.file.max.megabytes (100) and attachment.notebook.max.megabytes (1024)\n"
          "limit one attachment and all of a notebook's together.\n"))
    return CliExitOk;
  args.ExpectPositionals(3, 3, usage);
  const std::string &file = args.Positionals()[2];
  // The source is worked out here as well as in PrepareEdit, because the clash over standard input
  // must be found before ReadInput uses the stream up.
  const TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  if (file == "-" && source.Fd && *source.Fd == 0)
    ThrowUsage(Translate("cli.error.attachstdin"));
  // Repeats a check of PrepareEdit ahead of time, so that a wrong notebook name fails before a
  // possibly large file is read.
  CheckReadableFile(args.Positionals()[0]);
  std::string bytes = ReadInput(file, io);
  // Must be declared after bytes: locals are destroyed in reverse order, so this goes first, while
  // the string still exists.
  TWipeText wipeBytes(bytes);
  const std::string wanted = CleanAttachmentName(args.Value("name").value_or(file));
  // Lives outside the lambda because the final name is known only under the lock but printed after
  // the save.
  std::string stored;
  EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &) {
    TEntryTreeNode &entry = ResolveEntryPath(*model.Root(), args.Positionals()[1]);
    // Size and name are both checked against the model read under the lock, so attachments another
    // program saved in the meantime count towards the limit and towards the numbering.
    const TAttachmentLimits limits = GetAttachmentLimits();
    const std::string refused = AttachmentRefusalText(
        CheckAttachmentSize(*model.Root(), bytes.size(), limits), wanted, limits);
    if (!refused.empty())
      ThrowUsage(refused);
    stored = UniqueAttachmentName(entry, wanted);
    // The media type follows the stored name, which may differ from the wanted one by its number.
    entry.Attachments.push_back(
        {stored, MediaTypeForName(stored), std::vector<uint8_t>(bytes.begin(), bytes.end())});
  });
  // Reached only when EditUnderLock returned without an exception, so a script that reads a name
  // here can rely on the save having gone through.
  io.Out << Printable(stored) << "\n";
  return CliExitOk;
}

int CommandDetach(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli detach NOTEBOOK PATH NAME [PASSWORD OPTION]";
  if (PrintHelp(
          args, io, usage,
          "Removes the attachment NAME from the entry at PATH; the notebook keeps no copy.\n"))
    return CliExitOk;
  args.ExpectPositionals(3, 3, usage);
  return EditUnderLock(args, io, [&](TDataModel &model, const TEditInput &) {
    TEntryTreeNode &entry = ResolveEntryPath(*model.Root(), args.Positionals()[1]);
    // A negative index means that no attachment has this name; it must be refused before erase,
    // where begin() + index would point outside the vector.
    const int index = AttachmentIndex(entry, args.Positionals()[2]);
    if (index < 0)
      ThrowUsage(
          TranslateFmt("cli.error.noattachment", {args.Positionals()[1], args.Positionals()[2]}));
    entry.Attachments.erase(entry.Attachments.begin() + index);
  });
}
