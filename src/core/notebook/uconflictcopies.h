#pragma once
// Conflict copies: when two machines changed a notebook before their sync program could pass the
// change on, the program keeps one version under the notebook's name and puts the other beside it
// under a name of its own:
//   Syncthing  NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.hushleaf (DEVICE: 7 of A-Z, 2-7)
//   Nextcloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).hushleaf
//   Dropbox    NAME (WHO's conflicted copy YYYY-MM-DD).hushleaf
// Such a copy is merged into the notebook and then kept with the notebook's backups, out of the
// sync folder (MoveConflictCopyToBackups, unotebookcopies.h), so that nothing is deleted and the
// copy does not come back.

#include "core/notebook/unotebookmerge.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether fileName (a name without folder) is a conflict copy of the notebook named notebookName
// (also without folder, ending in ".hushleaf"). Another notebook's copies are not.
bool IsConflictCopyName(const std::string &notebookName, const std::string &fileName);

// The conflict copies of the notebook at notebookPath: regular files (not links) beside it, in
// the order of their names. None when the folder cannot be read.
std::vector<std::string> FindConflictCopies(const std::string &notebookPath);

// Merges a conflict copy (theirs) into the notebook (ours). Nothing tells which version the two
// grew from: a backup of this machine may hold changes the other side never saw, and taking it as
// the common version would make those changes look undone there and drop them. So the merge has
// no common file, as the merge command without BASE: equal entries become one, an entry only one
// side has is kept, an entry whose texts differ merges against the newest version both sides'
// histories share, and where there is none or both changed the same lines it keeps ours in place
// and theirs beside it, titled from theirsTitle. Nothing is lost; an entry deleted on one side
// comes back.
TMergeResult MergeConflictCopy(const TEntryTreeNode &ours, const TEntryTreeNode &theirs,
                               const std::string &theirsTitle);

// Whether the trees below the two roots hold the same titles and bodies in the same order. A copy
// that merges into the notebook without a change brought nothing: the notebook need not be written
// again (two machines that merged the same copy would otherwise keep making new conflicts).
bool SameEntryTrees(const TEntryTreeNode &a, const TEntryTreeNode &b);
