// Merging: three versions of one notebook into one, by hand or as git's merge driver.
#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookmerge.h"

#include <ostream>
#include <sys/stat.h>

// The English text of the catalogue key "merge.conflict.theirs": the CLI speaks English only, and
// must not depend on finding the catalogue to title the entries it writes.
const char *const KMergeTheirsTitle = "{0} (changed elsewhere)";

namespace {

// git hands an empty file as the common version when both sides added the notebook.
bool IsEmptyFile(const std::string &fileName) {
  // The struct keyword is needed because the function stat hides the type of the same name. A file
  // that cannot be examined counts as not empty, so it is loaded like any other common version.
  struct stat info {};
  return stat(fileName.c_str(), &info) == 0 && info.st_size == 0;
}

// Writes one line of totals, then one line per conflict. The conflicts point at entries instead of
// holding copies of their titles, so the tree that took over the merged entries must still be
// alive.
void ReportMerge(const TMergeResult &result, std::ostream &err) {
  err << "hushleaf-cli: merge: changes: " << result.OursChanges << " from ours, "
      << result.TheirsChanges << " from theirs; conflicts: " << result.Conflicts.size() << "\n";
  for (const TMergeConflict &conflict : result.Conflicts) {
    const std::string path = "\"" + Printable(EntryPath(*conflict.Entry)) + "\"";
    err << "hushleaf-cli: merge: ";
    // Each case writes only the middle of the line; the prefix is already out, and the optional
    // name of the second entry and the line end follow below.
    switch (conflict.Kind) {
    case TMergeConflict::BothChanged:
      err << path << " was changed on both sides";
      break;
    case TMergeConflict::BothAdded:
      err << path << " was added on both sides with different text";
      break;
    case TMergeConflict::OursDeleted:
      err << path << " was deleted in ours but changed in theirs; kept";
      break;
    case TMergeConflict::TheirsDeleted:
      err << path << " was deleted in theirs but changed in ours; kept";
      break;
    }
    // Theirs may be null, and the line then ends after the clause above. With both entries, "Plan"
    // changed on both sides gives: "Plan" was changed on both sides; theirs is "Plan (changed
    // elsewhere)".
    if (conflict.Theirs)
      err << "; theirs is \"" << Printable(EntryPath(*conflict.Theirs)) << "\"";
    err << "\n";
  }
}

} // namespace

int CommandMerge(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli merge [BASE] OURS THEIRS [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Merges two versions of a notebook that grew apart from a common one, and writes\n"
              "the result over OURS (replaced in one step, as every save). BASE is the common\n"
              "version; all three open with the same password, asked once. Without BASE (or\n"
              "with an empty BASE file) there is no common version: an entry both sides have\n"
              "merges against the newest version their histories share.\n"
              "\n"
              "Entries pair up by their identifiers, so an entry renamed or moved on one side\n"
              "and edited on the other is one entry with both changes; entries of notebooks\n"
              "written without identifiers pair up by their path of titles. A change on one\n"
              "side only is taken; an entry added on either side is kept; an entry deleted on\n"
              "one side goes, unless the other side changed something in it. A body changed on\n"
              "both sides merges line by line; where both sides changed the same lines, ours\n"
              "stays and theirs follows it as an entry titled \"TITLE (changed elsewhere)\". No\n"
              "text is lost. Conflicts are listed on standard error and are no failure: the\n"
              "exit status is 0.\n"
              "\n"
              "As git's merge driver for notebooks, in .gitattributes:\n"
              "  *.hushleaf merge=hushleaf\n"
              "and in the git configuration:\n"
              "  git config merge.hushleaf.name \"Hushleaf notebooks\"\n"
              "  git config merge.hushleaf.driver "
              "'hushleaf-cli merge --password-file ~/.hushleaf-pass %O %A %B'\n"
              "\n"
              "  --wait SECONDS  how long to wait while another program saves OURS (30)\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  // Two names are OURS and THEIRS, three are BASE, OURS and THEIRS, so the optional first one
  // shifts the other two by one place: OURS is at index 0 or 1, THEIRS at 1 or 2.
  args.ExpectPositionals(2, 3, usage);
  const bool withBase = args.Positionals().size() == 3;
  const std::string baseFile = withBase ? args.Positionals()[0] : std::string();
  const std::string &oursFile = args.Positionals()[withBase ? 1 : 0];
  const std::string &theirsFile = args.Positionals()[withBase ? 2 : 1];
  // All names are checked before the password is asked, so a wrong path does not cost the user a
  // prompt.
  for (const std::string &fileName : args.Positionals())
    CheckReadableFile(fileName);
  const TSecret password = ReadPassword(PasswordSourceFromArgs(args, "", io.Err), "Password: ");

  const int waitMs = LockWaitFromArgs(args);

  auto base = std::make_unique<TDataModel>();
  base->Clear();
  if (withBase && !IsEmptyFile(baseFile))
    base = LoadNotebook(baseFile, password);
  // THEIRS is only read, so it is loaded without a lock; the lock below is for OURS, the one file
  // that is replaced.
  const auto theirs = LoadNotebook(theirsFile, password);
  CheckEntryDepth(*base->Root()); // the merge walks the trees recursively
  CheckEntryDepth(*theirs->Root());
  // OURS is read under its lock and replaced before the lock goes: a second merge into it waits
  // and merges into this one's result.
  TLockedNotebook ours(oursFile, password, waitMs);
  // A reference into the locked notebook: it holds OURS as read, is an input of the merge, and is
  // then refilled with the result that Save writes.
  TDataModel &merged = ours.Model();
  CheckEntryDepth(*merged.Root());
  TMergeResult result =
      MergeEntryTrees(*base->Root(), *merged.Root(), *theirs->Root(), KMergeTheirsTitle);
  // The order matters: the merge reads this tree, so it may be emptied only once the result is
  // complete. The merged entries are then moved in, not copied.
  merged.Clear();
  for (auto &entry : result.Entries)
    merged.Root()->AddChild(std::move(entry));
  // Saving comes before the report, so a save that throws leaves no report of a merge that never
  // reached the file.
  ours.Save(io.Err);
  ReportMerge(result, io.Err);
  // Conflicts do not change the status, because git takes a non-zero exit of a merge driver as a
  // merge that did not succeed.
  return CliExitOk;
}
