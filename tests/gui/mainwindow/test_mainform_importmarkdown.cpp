// File > Import > Markdown Folder...: an Obsidian vault comes in as one new top-level entry named
// after the folder, in one undo step, its links leading to the imported entries, with a summary
// in the interface language.
#include "mainformfixture.h"

#include "core/notebook/ulinks.h"

#include <QApplication>

#include <gmock/gmock.h>

namespace {

class MainFormImportMarkdown : public TMainFormTest {
protected:
  static QString Vault() { return QStringLiteral(HUSHLEAF_OBSIDIAN_TEST_DATA); }
  void Import() {
    Seam.QueueOpenFile(Vault());
    Seam.QueueMessage(TMsgAnswer::OK);
    Action("ActionImportMarkdown")->trigger();
    QApplication::processEvents();
  }
};

TEST_F(MainFormImportMarkdown, VaultComesInAsOneEntryWithItsLinksAndImages) {
  Start();
  const int before = Root()->ChildCount();
  Import();
  ASSERT_EQ(Root()->ChildCount(), before + 1);
  TEntryTreeNode *imported = Root()->GetChild(before);
  EXPECT_EQ(imported->Title, "obsidian");
  EXPECT_EQ(ChildTitles(imported), (std::vector<std::string>{"Ideas", "Projects", "Welcome"}));
  TEntryTreeNode *welcome = imported->GetChild(2);
  ASSERT_EQ(welcome->Attachments.size(), 1u);
  EXPECT_EQ(welcome->Attachments[0].Name, "logo.png");
  // In the whole notebook, Welcome's links lead into the imported branch.
  const TEntryTitleIndex titles(*Root());
  const std::vector<TEntryLink> links = FindEntryLinks(welcome->Content);
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(titles.Resolve(links[0]), imported->GetChild(1)->GetChild(1)); // Projects/Plan
  EXPECT_EQ(titles.Resolve(links[2]), imported->GetChild(0));              // Ideas
  EXPECT_EQ(Seam.LastRequest().MsgKind, TMsgKind::Information);
  EXPECT_EQ(Seam.LastRequest().Text.toStdString(),
            "Imported \"obsidian\": 6 entries, 5 attachments, 1 file skipped (0 unreadable).");
  Action("ActionUndo")->trigger();
  EXPECT_EQ(Root()->ChildCount(), before);
}

TEST_F(MainFormImportMarkdown, SummaryInGerman) {
  SetLanguage("de");
  ResetSettingsStore();
  Start();
  EXPECT_EQ(Action("ActionImportMarkdown")->text(), "&Markdown-Ordner...");
  Import();
  EXPECT_EQ(Seam.LastRequest().Text.toStdString(),
            "„obsidian“ importiert: 6 Einträge, 5 Anhänge, 1 Datei ausgelassen (0 nicht lesbar).");
}

} // namespace
