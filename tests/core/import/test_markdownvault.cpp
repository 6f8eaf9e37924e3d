// Markdown folders of other programs: an Obsidian vault and Joplin's "Markdown + Front Matter"
// export come in as a tree whose links lead where they led and whose images are attachments;
// nothing outside the folder is read; limits stop an import before it changes the tree.
#include "core/import/umarkdownvault.h"
#include "core/import/uvaulttext.h"
#include "core/io/ufileio.h"
#include "core/notebook/ulinks.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

const std::string KObsidian = HUSHLEAF_IMPORT_TEST_DATA "/obsidian";
const std::string KJoplin = HUSHLEAF_IMPORT_TEST_DATA "/joplin";

// Titles only: "A{B; C}; D".
std::string Titles(const TEntryTreeNode &node) {
  // The title of the node passed in is left out, so a root with an empty title adds nothing to the
  // text.
  std::string out;
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TEntryTreeNode &child = *node.GetChild(i);
    out += (i ? "; " : "") + child.Title;
    if (child.ChildCount())
      out += "{" + Titles(child) + "}";
  }
  return out;
}

// Searches depth first: a child, then everything below it, then the next sibling. The first match
// wins, which matters only where titles repeat. The start node itself is not compared, and nullptr
// means that no entry below it has the title.
const TEntryTreeNode *Find(const TEntryTreeNode &node, const std::string &title) {
  for (int i = 0; i < node.ChildCount(); ++i) {
    if (node.GetChild(i)->Title == title)
      return node.GetChild(i);
    if (const TEntryTreeNode *found = Find(*node.GetChild(i), title))
      return found;
  }
  return nullptr;
}

// "name=bytes of file" per attachment, in order.
std::vector<std::pair<std::string, std::string>> Attached(const TEntryTreeNode &entry) {
  // The data is copied by iterators, so zero bytes inside an image are kept and the comparison
  // covers its full length.
  std::vector<std::pair<std::string, std::string>> out;
  for (const TAttachment &attachment : entry.Attachments)
    out.emplace_back(attachment.Name, std::string(attachment.Data.begin(), attachment.Data.end()));
  return out;
}

std::string Bytes(const std::string &file) {
  return ReadWholeFile(file);
}

// Each link of each body with the title of the entry it leads to ("" when broken).
std::map<std::string, std::vector<std::string>> LinkTargets(const TEntryTreeNode &root) {
  std::map<std::string, std::vector<std::string>> out;
  // Built from the whole tree before the walk, because a link may lead to any entry, including one
  // visited later.
  const TEntryTitleIndex titles(root);
  // The order in which entries are visited has no effect on the result: the map is sorted by
  // title, and the links of one body are added in the order they stand in it.
  std::vector<const TEntryTreeNode *> stack{&root};
  while (!stack.empty()) {
    const TEntryTreeNode *node = stack.back();
    stack.pop_back();
    for (const TEntryLink &link : FindEntryLinks(node->Content)) {
      const TEntryTreeNode *target = titles.Resolve(link);
      // An entry without links never gets a key in the map, so expected results list only the
      // entries that have some.
      out[node->Title].push_back(target ? target->Title : "");
    }
    for (int i = 0; i < node->ChildCount(); ++i)
      stack.push_back(node->GetChild(i));
  }
  return out;
}

TEST(MarkdownVault, ObsidianVaultComesInWithItsTreeLinksAndImages) {
  TEntryTreeNode root("");
  const TMarkdownImportSummary summary = ImportMarkdownFolder(KObsidian, root, {});
  // Folders of notes are entries, folders of files and dot folders are not; names in order.
  EXPECT_EQ(Titles(root), "Ideas; Projects{Archive{Old plan}; Plan}; Welcome");
  // Four notes and two folders: Ideas, Old plan, Plan and Welcome, with Projects and Archive as
  // entries of their own.
  EXPECT_EQ(summary.Entries, 6);
  // Counted per entry and not per file: logo.png is attached to both Welcome and Ideas, and path
  // with space.png, diagram.png and manual.pdf once each.
  EXPECT_EQ(summary.Attachments, 5);
  ASSERT_EQ(summary.Skipped.size(), 1u);
  // This file lies in the vault, but no note refers to it, so it is reported and not silently
  // dropped.
  EXPECT_EQ(summary.Skipped[0].Path, KObsidian + "/attachments/unused.txt");
  EXPECT_EQ(summary.Skipped[0].Why, TMarkdownSkip::NotUsed);

  const TEntryTreeNode &welcome = *Find(root, "Welcome");
  // The front matter stays in the body, and so do the link that leads nowhere and the one inside
  // backticks.
  EXPECT_EQ(welcome.Content,
            "---\ntags: [start, inbox]\naliases:\n  - Home page\n---\n# Welcome\n\n"
            "Start with [[Plan]] or [[Old plan|the old plan]].\nOur logo: ![[logo.png]]\n"
            "More in [[Ideas|my ideas]]; a broken [[Nowhere]] stays.\n`[[Plan]]` is code.\n");
  // The link keeps the percent-encoded form, while the attachment checked below carries the
  // decoded name "path with space.png".
  EXPECT_EQ(Find(root, "Ideas")->Content,
            "Ideas, no front matter.\n\n![a photo](path%20with%20space.png)\n"
            "![[logo.png|200]]\n\nBack to [[Welcome]].\n");
  EXPECT_EQ(Find(root, "Plan")->Content,
            "# Plan\n\n- [ ] draw ![[diagram.png]]\n- [x] read [manual.pdf](manual.pdf)\n\n"
            "See [[Ideas|the ideas]] and [web](https://example.org/a.md).\n");
  // Projects comes from a folder, so it has a title and children but no text.
  EXPECT_EQ(Find(root, "Projects")->Content, "");

  // Images wherever they lie become attachments of each entry that shows them, byte for byte.
  const std::string logo = Bytes(KObsidian + "/attachments/logo.png");
  using TFiles = std::vector<std::pair<std::string, std::string>>;
  // The parentheses around the braced list are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(Attached(welcome), (TFiles{{"logo.png", logo}}));
  // Attachments follow the order in which the body first mentions them: the photo, then the logo.
  EXPECT_EQ(Attached(*Find(root, "Ideas")),
            (TFiles{{"path with space.png", Bytes(KObsidian + "/assets/path with space.png")},
                    {"logo.png", logo}}));
  EXPECT_EQ(Attached(*Find(root, "Plan")),
            (TFiles{{"diagram.png", Bytes(KObsidian + "/attachments/diagram.png")},
                    {"manual.pdf", Bytes(KObsidian + "/attachments/manual.pdf")}}));
  EXPECT_EQ(welcome.Attachments[0].MediaType, "image/png");

  // Every link leads to the entry the vault's link led to; the broken one stays broken.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Welcome", {"Plan", "Old plan", "Ideas", ""}},
      {"Ideas", {"Welcome"}},
      {"Plan", {"Ideas"}},
      {"Old plan", {"Plan"}},
  };
  // Comparing the whole map also proves that nothing else counts as a link. Welcome has four, so
  // neither the embedded logo nor the [[Plan]] in backticks is among them.
  EXPECT_EQ(LinkTargets(root), expected);
  EXPECT_FALSE(Find(root, "Deleted")); // .trash
  EXPECT_TRUE(HasEntryId(welcome.Id));
}

TEST(MarkdownVault, JoplinExportTakesTitlesFromFrontMatterAndResources) {
  TEntryTreeNode root("");
  const TMarkdownImportSummary summary = ImportMarkdownFolder(KJoplin, root, {});
  // The colon and the quotes in the Pancakes title come through as plain characters. The
  // _resources folder does not become an entry.
  EXPECT_EQ(Titles(root),
            "Home{Recipes{Pancakes: the \"good\" ones}; Shopping list}; Work{Meeting notes}");
  // Empty only because every file in the export is used by some note; an unused one would be
  // listed as NotUsed.
  EXPECT_TRUE(summary.Skipped.empty());
  const std::string png = Bytes(KJoplin + "/_resources/5c1f0e4a2b6d4e9f8a7b3c2d1e0f9a8b.png");
  const TEntryTreeNode &meeting = *Find(root, "Meeting notes");
  // The image is addressed by the attachment's name alone, without the _resources folder its bytes
  // were read from.
  EXPECT_EQ(meeting.Content, "---\ntitle: 'Meeting notes'\nupdated: 2024-03-02 14:00:00Z\n---\n\n"
                             "Buy for the team: [[Shopping list]]\n"
                             "![chart](5c1f0e4a2b6d4e9f8a7b3c2d1e0f9a8b.png)\n");
  using TFiles = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Attached(meeting), (TFiles{{"5c1f0e4a2b6d4e9f8a7b3c2d1e0f9a8b.png", png}}));
  const TEntryTreeNode &pancakes = *Find(root, "Pancakes: the \"good\" ones");
  EXPECT_THAT(pancakes.Content,
              HasSubstr("See the [manual](0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d.pdf) and the "
                        "[[Shopping list|list]]."));
  EXPECT_EQ(Attached(pancakes),
            (TFiles{{"0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d.pdf",
                     Bytes(KJoplin + "/_resources/0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d.pdf")}}));
  // The same picture as in Meeting notes: each entry that shows a file gets an attachment of its
  // own.
  EXPECT_EQ(Attached(*Find(root, "Shopping list")),
            (TFiles{{"5c1f0e4a2b6d4e9f8a7b3c2d1e0f9a8b.png", png}}));
  // The index operator adds an empty list for an unknown title, so a missing entry shows up as a
  // failed comparison and not as an exception.
  EXPECT_EQ(LinkTargets(root)["Meeting notes"], std::vector<std::string>{"Shopping list"});
}

// Links are written for the tree they end up in: two notes of one title get paths that tell
// them apart, also from an entry the tree held before.
TEST(MarkdownVault, LinksToNotesOfTheSameTitleStayApart) {
  TTempDir vault;
  fs::create_directories(vault.Path() / "A");
  fs::create_directories(vault.Path() / "B");
  WriteWholeFile(vault.File("A/Todo.md"), "a");
  WriteWholeFile(vault.File("B/Todo.md"), "b");
  // Three ways to name a note: by path, by path with a shown text, and by a bare title that two
  // notes share.
  WriteWholeFile(vault.File("Index.md"), "[[A/Todo]] [[B/Todo|second]] [[Todo]]");
  TEntryTreeNode root("");
  root.AddChild(std::make_unique<TEntryTreeNode>("Todo")); // already there
  ImportMarkdownFolder(vault.Path(), root, {});
  const TEntryTreeNode &index = *Find(root, "Index");
  EXPECT_EQ(index.Content, "[[A/Todo]] [[B/Todo|second]] [[A/Todo]]");
  // Built after the import, since the links have to be resolved against the finished tree.
  const TEntryTitleIndex titles(root);
  const std::vector<TEntryLink> links = FindEntryLinks(index.Content);
  ASSERT_EQ(links.size(), 3u);
  // The titles are equal, so only the bodies "a" and "b" can tell which note was reached.
  EXPECT_EQ(titles.Resolve(links[0])->Content, "a");
  EXPECT_EQ(titles.Resolve(links[1])->Content, "b");
}

// The window adds the import as the notebook's last top-level entry: links get as many titles as
// it takes to pass the notebook's own entries of the same title.
TEST(MarkdownVault, LinksPassTheNotebooksOwnEntriesWhenImportedIntoIt) {
  TEntryTreeNode notebook("");
  notebook.AddChild(std::make_unique<TEntryTreeNode>("Plan"));
  notebook.AddChild(std::make_unique<TEntryTreeNode>("Projects"))
      ->AddChild(std::make_unique<TEntryTreeNode>("Archive"));
  auto imported = std::make_unique<TEntryTreeNode>("obsidian");
  // The imported entry is not in the notebook yet. The last argument names the tree it will join,
  // so that links can be made long enough for the titles already there.
  ImportMarkdownFolder(KObsidian, *imported, {}, &notebook);
  // Ownership moves to the notebook here; afterwards the entry is reached through the returned
  // pointer, as "imported" is empty.
  const TEntryTreeNode *vault = notebook.AddChild(std::move(imported));
  const TEntryTreeNode &welcome = *vault->GetChild(2);
  // The notebook has a top-level Plan of its own, so that link needs its parent's title. Its
  // Projects entry holds only Archive, which makes Projects/Plan enough. Old plan occurs once and
  // stays a single title.
  EXPECT_THAT(welcome.Content, HasSubstr("Start with [[Projects/Plan]] or [[Old plan|the old "
                                         "plan]]"));
  const TEntryTitleIndex titles(notebook);
  const std::vector<TEntryLink> links = FindEntryLinks(welcome.Content);
  ASSERT_EQ(links.size(), 4u);
  // The children are in name order: index 1 is Projects, which holds Archive at 0 and Plan at 1.
  // Comparing pointers shows that the link reaches the imported Plan and not the notebook's.
  EXPECT_EQ(titles.Resolve(links[0]), vault->GetChild(1)->GetChild(1));
  EXPECT_EQ(titles.Resolve(links[1]), vault->GetChild(1)->GetChild(0)->GetChild(0));
  // Where the notebook holds a Projects/Plan of its own, the import's title goes in front.
  TEntryTreeNode other("");
  // Now the two titles Projects/Plan are taken as well, so the link needs a third, the title of
  // the imported entry.
  other.AddChild(std::make_unique<TEntryTreeNode>("Projects"))
      ->AddChild(std::make_unique<TEntryTreeNode>("Plan"));
  auto again = std::make_unique<TEntryTreeNode>("obsidian");
  ImportMarkdownFolder(KObsidian, *again, {}, &other);
  EXPECT_THAT(again->GetChild(2)->Content, HasSubstr("Start with [[obsidian/Projects/Plan]]"));
}

TEST(MarkdownVault, NothingOutsideTheFolderIsRead) {
  TTempDir outside;
  WriteWholeFile(outside.File("secret.md"), "outside note");
  WriteWholeFile(outside.File("secret.png"), "outside image");
  TTempDir vault;
  fs::create_directories(vault.Path() / "notes");
  // One link each to a note, to a folder and to an image. All three targets exist and can be read,
  // so only the import's own rules keep them out.
  fs::create_symlink(outside.File("secret.md"), vault.Path() / "linked.md");
  fs::create_directory_symlink(outside.Path(), vault.Path() / "linked folder");
  fs::create_symlink(outside.File("secret.png"), vault.Path() / "notes" / "secret.png");
  // Tries the outside files by bare name, by a relative path that climbs out of the vault, by
  // absolute path, through the linked folder and as a note link.
  WriteWholeFile(vault.File("notes/Note.md"), "![[secret.png]] ![](../../secret.png) ![](" +
                                                  outside.File("secret.png") +
                                                  ") ![](linked%20folder/secret.png) [[secret]]");
  TEntryTreeNode root("");
  const TMarkdownImportSummary summary = ImportMarkdownFolder(vault.Path(), root, {});
  EXPECT_EQ(Titles(root), "notes{Note}");
  const TEntryTreeNode &note = *Find(root, "Note");
  EXPECT_TRUE(note.Attachments.empty());
  // Equal to the file on disk, so not one of the five references was rewritten.
  EXPECT_EQ(note.Content, ReadWholeFile(vault.File("notes/Note.md"))); // nothing resolved
  // Counts linked.md, the linked folder and notes/secret.png once each; the references in the note
  // add nothing to it.
  EXPECT_EQ(summary.Count(TMarkdownSkip::SymbolicLink), 3);
}

TEST(MarkdownVault, LimitsRefuseTheImportAndLeaveTheTreeAsItWas) {
  TTempDir vault;
  fs::create_directories(vault.Path() / "deep");
  // 200 characters and a 15-character reference make a note of 215 bytes. With the 300 bytes of
  // photo.png that is 515 in total, spread over three names: Big.md, deep and deep/photo.png.
  WriteWholeFile(vault.File("Big.md"), std::string(200, 'x') + " ![[photo.png]]");
  WriteWholeFile(vault.File("deep/photo.png"), std::string(300, 'p'));
  // Each case sets one limit and leaves the others at their defaults, so the refusal can be traced
  // to that limit. 299 is a single byte less than the photo, and 2 is one name fewer than the
  // folder has.
  const struct {
    TMarkdownImportLimits Limits;
    TMarkdownRefusal Refusal;
    const char *Message;
  } cases[] = {
      {{.NoteBytes = 100}, TMarkdownRefusal::NoteTooLarge, "Big.md: a note larger than"},
      {{.FileBytes = 299}, TMarkdownRefusal::FileTooLarge, "deep/photo.png: a file larger than"},
      {{.TotalBytes = 400}, TMarkdownRefusal::TooMuch, "of notes and files"},
      {{.Names = 2}, TMarkdownRefusal::TooMany, "more than 2 files and folders"},
  };
  for (const auto &c : cases) {
    TEntryTreeNode root("");
    // An entry from before the import: finding it alone afterwards shows that nothing was added
    // ahead of the refusal.
    root.AddChild(std::make_unique<TEntryTreeNode>("kept"));
    try {
      ImportMarkdownFolder(vault.Path(), root, c.Limits);
      ADD_FAILURE() << c.Message;
    } catch (const EMarkdownImportError &e) {
      EXPECT_EQ(e.Refusal(), c.Refusal);
      EXPECT_THAT(e.what(), HasSubstr(c.Message));
    }
    EXPECT_EQ(Titles(root), "kept");
  }
  // The same folder with the default limits goes through, so the refusals above come from the
  // limits and not from the files.
  TEntryTreeNode root("");
  const TMarkdownImportSummary whole = ImportMarkdownFolder(vault.Path(), root, {});
  EXPECT_EQ(whole.Attachments, 1);
  EXPECT_THROW(ImportMarkdownFolder(vault.File("missing"), root, {}), EFileError);
}

TEST(MarkdownVault, UnreadableFilesAreSkippedAndCounted) {
  // File modes do not stop the superuser from reading, so the skips expected below would not
  // happen.
  if (geteuid() == 0)
    GTEST_SKIP() << "the superuser reads every file";
  TTempDir vault;
  WriteWholeFile(vault.File("Open.md"), "![[locked.png]]");
  WriteWholeFile(vault.File("Locked.md"), "secret");
  WriteWholeFile(vault.File("locked.png"), "png");
  fs::create_directories(vault.Path() / "Closed");
  WriteWholeFile(vault.File("Closed/Inside.md"), "x");
  chmod(vault.File("Locked.md").c_str(), 0);
  chmod(vault.File("locked.png").c_str(), 0);
  chmod(vault.File("Closed").c_str(), 0);
  TEntryTreeNode root("");
  const TMarkdownImportSummary summary = ImportMarkdownFolder(vault.Path(), root, {});
  // Done before the checks, so that it happens whatever they find: a folder with mode 0 can be
  // neither listed nor emptied. The two locked files need no such step, since deleting a file
  // depends on the rights of its folder.
  chmod(vault.File("Closed").c_str(), 0700);
  EXPECT_EQ(Titles(root), "Open");
  // The reference to the unreadable image stays as it was written.
  EXPECT_EQ(root.GetChild(0)->Content, "![[locked.png]]");
  // Locked.md, locked.png and the folder Closed. Inside.md is not counted, because a folder that
  // cannot be opened does not reveal its names.
  EXPECT_EQ(summary.Count(TMarkdownSkip::Unreadable), 3);
}

TEST(VaultText, FrontMatterAndReferencesAreFoundWhereTheyAre) {
  const TFrontMatter matter = ReadFrontMatter("---\ntitle: \"A \\\"b\\\"\"\n---\nbody");
  EXPECT_TRUE(matter.Present);
  EXPECT_EQ(matter.Title, "A \"b\"");
  // End is the offset just past the closing line: 4 bytes for the opening line, 17 for the title
  // line and 4 for the closing one, so the body starts at 25.
  EXPECT_EQ(matter.End, 25u);
  // Inside single quotes a doubled quote stands for one, the comment after the value is dropped,
  // and "..." closes the block as well as "---" does.
  EXPECT_EQ(ReadFrontMatter("---\ntitle: 'it''s' # no\n...\n").Title, "it's");
  EXPECT_EQ(ReadFrontMatter("---\ntitle: plain # comment\n---").Title, "plain");
  EXPECT_FALSE(ReadFrontMatter("---\ntitle: never closed\n").Present);
  // Front matter has to begin on the very first line; the same block further down is ordinary
  // text.
  EXPECT_FALSE(ReadFrontMatter("text\n---\ntitle: x\n---\n").Present);

  const std::string text = "---\nx: [[not a link]]\n---\n"
                           "[[A#h|s]] ![[b.png|20]] [t](<c d.md#x> \"title\") ![i](e%20f.png)\n"
                           "`[[code]]` \\[[escaped]] [web](https://x.org) [[#own]] [[g\\|table]]\n"
                           "```\n[[fenced]]\n```\n[nested [x]](h.md)";
  // Left out are the links in the front matter, in the code span and in the fenced block, the
  // escaped one, the web address and [[#own]], which names no other note.
  const std::vector<TVaultReference> refs = FindVaultReferences(text);
  // The loop below uses the same index for the expected array, so a different count has to stop
  // the test here.
  ASSERT_EQ(refs.size(), 6u);
  const struct {
    TVaultReferenceKind Kind;
    const char *Written, *Target, *Fragment, *Shown;
  } expected[] = {
      {TVaultReferenceKind::WikiLink, "[[A#h|s]]", "A", "h", "s"},
      {TVaultReferenceKind::WikiEmbed, "![[b.png|20]]", "b.png", "", "20"},
      {TVaultReferenceKind::Link, "[t](<c d.md#x> \"title\")", "c d.md", "x", "t"},
      {TVaultReferenceKind::Image, "![i](e%20f.png)", "e f.png", "", "i"},
      {TVaultReferenceKind::WikiLink, "[[g\\|table]]", "g", "", "table"},
      {TVaultReferenceKind::Link, "[nested [x]](h.md)", "h.md", "", "nested [x]"},
  };
  for (std::size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(refs[i].Kind, expected[i].Kind) << i;
    // Begin and End enclose the reference as written, brackets and the "!" of an image included,
    // with End one past the last character.
    EXPECT_EQ(text.substr(refs[i].Begin, refs[i].End - refs[i].Begin), expected[i].Written);
    // Target is the cleaned name: the fragment is cut off, angle brackets are removed and percent
    // codes decoded. In a table the bar is written "\|", and that backslash belongs neither to the
    // target "g" nor to the shown text.
    EXPECT_EQ(refs[i].Target, expected[i].Target);
    EXPECT_EQ(refs[i].Fragment, expected[i].Fragment);
    EXPECT_EQ(refs[i].Shown, expected[i].Shown);
  }
  // This range, in contrast, covers the target as it stands in the text, with angle brackets and
  // fragment but without the title after it.
  EXPECT_EQ(text.substr(refs[2].TargetBegin, refs[2].TargetEnd - refs[2].TargetBegin),
            "<c d.md#x>");
  // Parentheses are encoded too, because a bare ")" could end the link's target early.
  EXPECT_EQ(PercentEncodedName("a b%(1)#.png"), "a%20b%25%281%29%23.png");
  // Only a percent sign followed by two hexadecimal digits is decoded; "%2x" and the lone "%" at
  // the end stay as they are.
  EXPECT_EQ(PercentDecoded("a%20b%2x%"), "a b%2x%");
}

} // namespace
