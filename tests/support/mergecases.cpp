/*
 * Holds a table of three-way merges: each row gives a base tree, two trees changed from it, and
 * the tree and report expected from merging them. The trees are in the one-line text form, and the
 * expected ones carry no "@N" even where the inputs do, because writing a tree out drops
 * identifiers. A report first counts the changes taken from each side and then names the conflicts
 * by path. A change that ends in a conflict is not counted: "B=2" against "B=ours" and "B=theirs"
 * gives 0 and 0, then "BothChanged B". The same change on both sides also counts 0.
 */
#include "support/mergecases.h"

// "{0}" stands for the title of their entry, so B becomes "B (changed elsewhere)". The expected
// trees below spell the marked titles out in full, so a new wording here has to be carried into
// them as well. The marked copy stands right after our entry and holds just their title and body;
// the children of both sides are merged below ours, as in "A=2{X=2; Y=3}; A (changed
// elsewhere)=3".
const char *const KTheirsTitlePattern = "{0} (changed elsewhere)";

// Without identifiers, a move or rename counts as a deletion plus an addition for each entry of
// the subtree: moving "X=x{Y=y}" below P gives "theirs 4". With identifiers the entry stays one:
// renaming X to Z and moving it counts 2, and their new body still arrives in "P{Z=y}". Equal
// titles pair by position: "N=a; N=b" against "N=a; N=c; N=d" has one shared entry, a conflict at
// "N#2" and one addition. When an entry deleted on one side was changed on the other, the report
// names the topmost deleted entry, so a change to C below B is reported as "OursDeleted B".
const std::vector<TMergeCase> &MergeCases() {
  static const std::vector<TMergeCase> cases = {
      // name, base, ours, theirs, expected, report
      {"NothingChanged", "A=1{B=2}; C", "A=1{B=2}; C", "A=1{B=2}; C", "A=1{B=2}; C",
       "ours 0, theirs 0"},

      // Bodies.
      {"BodyChangedByTheirsIsTaken", "A=1; B=2", "A=1; B=2", "A=1; B=3", "A=1; B=3",
       "ours 0, theirs 1"},
      {"BodyChangedByOursIsKept", "A=1; B=2", "A=one; B=2", "A=1; B=2", "A=one; B=2",
       "ours 1, theirs 0"},
      {"EachSideChangedAnotherBody", "A=1; B=2", "A=one; B=2", "A=1; B=two", "A=one; B=two",
       "ours 1, theirs 1"},
      {"BodyChangedAlikeIsTakenOnce", "A=old", "A=new", "A=new", "A=new", "ours 0, theirs 0"},
      {"EditEditKeepsOursInPlaceAndTheirsMarkedAfterIt", "A=1; B=2; C", "A=1; B=ours; C",
       "A=1; B=theirs; C", "A=1; B=ours; B (changed elsewhere)=theirs; C",
       "ours 0, theirs 0; BothChanged B"},
      {"EditEditStillMergesTheChildrenBelowOurs", "A=1{X=1; Y=1}", "A=2{X=2; Y=1}", "A=3{X=1; Y=3}",
       "A=2{X=2; Y=3}; A (changed elsewhere)=3", "ours 1, theirs 1; BothChanged A"},
      {"EditEditInsideEditEdit", "A=1{B=1}", "A=2{B=2}", "A=3{B=3}",
       "A=2{B=2; B (changed elsewhere)=3}; A (changed elsewhere)=3",
       "ours 0, theirs 0; BothChanged A; BothChanged A/B"},

      // Additions.
      {"AddAddWithDifferentBodiesKeepsBoth", "A", "A; N=mine", "A; N=yours",
       "A; N=mine; N (changed elsewhere)=yours", "ours 0, theirs 0; BothAdded N"},
      {"AddAddIdenticalIsKeptOnce", "A", "A; N=same{M}", "A; N=same{M}", "A; N=same{M}",
       "ours 0, theirs 0"},
      {"AddAddMergesTheChildrenOfBoth", "A", "A; N{X=1}", "A; N{Y=2}", "A; N{X=1; Y=2}",
       "ours 1, theirs 1"},
      {"AdditionsOnBothSidesAtDifferentPlaces", "A; B; C", "A; X; B; C", "A; B; Y; C",
       "A; X; B; Y; C", "ours 1, theirs 1"},
      {"TheirAdditionFollowsItsNearestSiblingInTheResult", "A; B; C", "A; C", "A; B; Y; C",
       "A; Y; C", "ours 1, theirs 1"},
      {"TheirAdditionBeforeEverySharedSiblingGoesRightBeforeTheFirst", "A", "X; A", "Y; A; Z",
       "X; Y; A; Z", "ours 1, theirs 2"},
      {"WithoutSharedSiblingsTheirAdditionsComeLast", "", "X", "Y", "X; Y", "ours 1, theirs 1"},
      {"EmptyBaseMergesTwoNewNotebooks", "", "A=1{B}", "A=1{C}", "A=1{B; C}", "ours 1, theirs 1"},

      // Deletions.
      {"DeletedByTheirsUnchangedByOursIsDeleted", "A; B=1{C=2}", "A; B=1{C=2}", "A", "A",
       "ours 0, theirs 2"},
      {"DeletedByOursUnchangedByTheirsIsDeleted", "A; B=1{C=2}", "B=1{C=2}", "A; B=1{C=2}",
       "B=1{C=2}", "ours 1, theirs 0"},
      {"DeletedByBothIsDeleted", "A; B{C}", "A", "A", "A", "ours 0, theirs 0"},
      {"DeletedByOursChangedByTheirsKeepsTheChangedEntryAndItsParent", "A; B=1{C=2; D=3}", "A",
       "A; B=1{C=changed; D=3}", "A; B=1{C=changed}", "ours 1, theirs 0; OursDeleted B"},
      {"AddedBelowAnEntryTheOtherSideDeletedKeepsIt", "A{B}", "A{B; N=new}", "", "A{N=new}",
       "ours 1, theirs 1; TheirsDeleted A"},
      {"ChangedDeepBelowAnEntryTheOtherSideDeleted", "A{B{C=1}}", "A{B{C=2}}", "A", "A{B{C=2}}",
       "ours 0, theirs 0; TheirsDeleted A/B"},

      // Moves and renames: a deletion plus an addition.
      {"MovedByTheirsUntouchedByOursAppearsOnce", "P; X=x{Y=y}", "P; X=x{Y=y}", "P{X=x{Y=y}}",
       "P{X=x{Y=y}}", "ours 0, theirs 4"},
      {"MovedByOursUntouchedByTheirsAppearsOnce", "P; X=x{Y=y}", "P{X=x{Y=y}}", "P; X=x{Y=y}",
       "P{X=x{Y=y}}", "ours 4, theirs 0"},
      {"RenamedByTheirsUntouchedByOursAppearsOnce", "A; X=x{Y}", "A; X=x{Y}", "A; Z=x{Y}",
       "A; Z=x{Y}", "ours 0, theirs 4"},
      {"RenamedByTheirsChangedByOursKeepsBoth", "A; X=x", "A; X=edited", "A; Z=x",
       "A; Z=x; X=edited", "ours 0, theirs 1; TheirsDeleted X"},
      {"MovedAndRenamedAlikeOnBothSides", "P; X=x", "P{Z=x}", "P{Z=x}", "P{Z=x}",
       "ours 0, theirs 0"},

      // Order of siblings.
      {"OrderChangedByTheirsOnlyIsTaken", "A; B; C=1", "A; B; C=2", "C=1; A; B", "C=2; A; B",
       "ours 1, theirs 1"},
      {"OrderChangedByBothKeepsOurs", "A; B; C", "B; A; C", "C; A; B", "B; A; C",
       "ours 1, theirs 0"},
      {"OurAdditionFollowsItsSiblingInTheirOrder", "A; B; C", "A; B; N; C", "C; B; A", "C; B; N; A",
       "ours 1, theirs 1"},

      // Siblings with the same title pair by position.
      {"EqualTitlesEachSideChangesAnotherOne", "H=1; H=2; H=3", "H=1; H=2; H=three",
       "H=1; H=two; H=3", "H=1; H=two; H=three", "ours 1, theirs 1"},
      {"EqualTitlesFirstDeletedByTheirs", "H=1; H=2", "H=1; H=2", "H=2", "H=2", "ours 0, theirs 2"},
      {"EqualTitlesFirstDeletedByTheirsSecondChangedByOurs", "H=1; H=2", "H=1; H=two", "H=2",
       "H=2; H=two", "ours 0, theirs 1; TheirsDeleted H#2"},
      // The positions shift under ours: base's "1" pairs with ours' "2" (a change), and theirs'
      // "two" is kept against ours' deletion of the second: the old "2" stays beside the new.
      {"EqualTitlesFirstDeletedByOursSecondChangedByTheirs", "H=1; H=2", "H=2", "H=1; H=two",
       "H=2; H=two", "ours 1, theirs 0; OursDeleted H#2"},
      {"EqualTitlesAddedAtSeveralPositions", "", "N=a; N=b", "N=a; N=c; N=d",
       "N=a; N=b; N (changed elsewhere)=c; N=d", "ours 0, theirs 1; BothAdded N#2"},

      // Entries with identifiers ("@N") pair by them, wherever each side keeps them.
      {"RenamedByTheirsEditedByOursIsOneEntry", "A@1=x", "A@1=edited", "Z@1=x", "Z=edited",
       "ours 1, theirs 1"},
      {"RenamedByOursEditedByTheirsIsOneEntry", "A@1=x", "Z@1=x", "A@1=edited", "Z=edited",
       "ours 1, theirs 1"},
      {"LinesChangedApartOnBothSidesMerge", "A@1=l1^l2^l3", "A@1=L1^l2^l3", "A@1=l1^l2^L3",
       "A=L1^l2^L3", "ours 1, theirs 1"},
      {"LinesChangedApartMergeAlsoWithoutIdentifiers", "A=l1^l2^l3", "A=L1^l2^l3", "A=l1^l2^L3",
       "A=L1^l2^L3", "ours 1, theirs 1"},
      {"TheSameLineChangedDifferentlyKeepsTheirsBeside", "A@1=l1^l2", "A@1=mine^l2", "A@1=yours^l2",
       "A=mine^l2; A (changed elsewhere)=yours^l2", "ours 0, theirs 0; BothChanged A"},
      {"MovedByTheirsEditedByOursIsOneEntry", "P@1; X@2=x{Y@3=y}", "P@1; X@2=edited{Y@3=y}",
       "P@1{X@2=x{Y@3=y}}", "P{X=edited{Y=y}}", "ours 1, theirs 1"},
      {"RenamedAndMovedByOursEditedByTheirsIsOneEntry", "P@1; X@2=x", "P@1{Z@2=x}", "P@1; X@2=y",
       "P{Z=y}", "ours 2, theirs 1"},
      {"ReorderedByTheirsEditedByOursIsOneEntry", "A@1; B@2; C@3=1", "A@1; B@2; C@3=2",
       "C@3=1; A@1; B@2", "C=2; A; B", "ours 1, theirs 1"},
      {"AddedBelowAnEntryTheOtherSideMoved", "P@1; Q@2", "P@1{N@3=new}; Q@2", "Q@2{P@1}",
       "Q{P{N=new}}", "ours 1, theirs 1"},
      {"RenamedByOursDeletedByTheirsIsKept", "A@1; X@2=x", "A@1; Z@2=x", "A@1", "A; Z=x",
       "ours 0, theirs 0; TheirsDeleted Z"},
      {"RenamedDifferentlyOnBothSidesKeepsBothTitles", "X@1=x", "Y@1=x", "Z@1=x",
       "Y=x; Z (changed elsewhere)=x", "ours 0, theirs 0; BothChanged Y"},
      {"ASideWithoutIdentifiersPairsByTitle", "A@1=x; B@2=b", "A@1=x2; B@2=b", "A=x; B=b2",
       "A=x2; B=b2", "ours 1, theirs 1"},
      {"TheSameIdentifierOnSiblingsPairsTheFirst", "A@1=a", "A@1=a; A@1=copy", "A@1=changed",
       "A=changed; A=copy", "ours 1, theirs 1"},

      // Depth.
      {"DeepChangesFromBothSides", "A{B{C{D{E=1}}}}", "A{B{C{D{E=2}}}}", "A{B{C{D{E=1; F=3}}}}",
       "A{B{C{D{E=2; F=3}}}}", "ours 1, theirs 1"},
  };
  // The table is built on the first call and lives until the program ends, so a reference to it or
  // to one of its rows stays valid between tests. Being local to the function, it is also ready
  // when static initialisation in another source file asks for it, whatever order those files are
  // initialised in.
  return cases;
}
