// File > Import > CherryTree...: the document comes in as one new top-level entry named after the
// file, in one undo step, with a summary; an encrypted one is refused with the way out.
#include "mainformfixture.h"

#include <QApplication>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// Imports CherryTree documents through the menu action and checks the entries, the undo state and
// the message that follows. Import queues the chosen file and the OK for the message before it
// triggers the action, since both dialogs are answered from Seam while the action runs. Each test
// notes the root's child count first: a successful import adds one child at that index, a refused
// one leaves the count as it was. Language and limits are set before Start.
class MainFormImport : public TMainFormTest {
protected:
  static QString Fixture(const char *name) {
    // The data folder is a string literal given by the build, joined to the slash at compile time.
    return QStringLiteral(HUSHLEAF_CHERRYTREE_TEST_DATA "/") + QString::fromLatin1(name);
  }
  // Imports file through the menu, answering the file dialog and the message after it.
  void Import(const QString &file) {
    Seam.QueueOpenFile(file);
    Seam.QueueMessage(TMsgAnswer::OK);
    Action("ActionImportCherryTree")->trigger();
    QApplication::processEvents();
  }
};

TEST_F(MainFormImport, DocumentComesInAsOneEntryInOneUndoStep) {
  Start();
  const int before = Root()->ChildCount();
  ASSERT_FALSE(Form->Document().Modified());
  Import(Fixture("sample.ctb"));
  ASSERT_EQ(Root()->ChildCount(), before + 1);
  // Children count from 0, so the old count is the index of the entry added at the end.
  TEntryTreeNode *imported = Root()->GetChild(before);
  EXPECT_EQ(imported->Title, "sample");
  EXPECT_EQ(ChildTitles(imported), (std::vector<std::string>{"Formatting", "Script"}));
  EXPECT_EQ(ChildTitles(imported->GetChild(0)), (std::vector<std::string>{"Child A", "Child B"}));
  EXPECT_EQ(imported->GetChild(0)->Attachments.size(), 1u);
  EXPECT_EQ(SelectedEntry(), imported);
  EXPECT_TRUE(Form->Document().Modified());
  EXPECT_EQ(Seam.LastRequest().MsgKind, TMsgKind::Information);
  EXPECT_EQ(Seam.LastRequest().Text.toStdString(),
            "Imported \"sample.ctb\": 5 entries, 1 attachment, 0 elements skipped.");

  Action("ActionUndo")->trigger();
  EXPECT_EQ(Root()->ChildCount(), before);
  // The import is the only change so far, so undoing it also clears the modified state.
  EXPECT_FALSE(Form->Document().Modified());
  Action("ActionRedo")->trigger();
  ASSERT_EQ(Root()->ChildCount(), before + 1);
  // The entry is looked up from the root again, as the pointer taken before the undo need not be
  // valid after the redo.
  EXPECT_EQ(Root()->GetChild(before)->GetChild(1)->Title, "Script");
}

TEST_F(MainFormImport, EncryptedDocumentIsRefusedWithTheWayOutInGerman) {
  SetLanguage("de");
  // Resetting the store after the language is set makes Start read the settings anew.
  ResetSettingsStore();
  Start();
  const int before = Root()->ChildCount();
  EXPECT_EQ(Form->findChild<QMenu *>("MenuFileImport")->title(), "&Importieren");
  Import(Fixture("sample.ctz"));
  EXPECT_EQ(Root()->ChildCount(), before);
  EXPECT_FALSE(Form->Document().Modified());
  EXPECT_EQ(Seam.LastRequest().MsgKind, TMsgKind::Error);
  EXPECT_THAT(Seam.LastRequest().Text.toStdString(), HasSubstr("Datei > Speichern unter"));
  // The summary in German too.
  Import(Fixture("sample.ctd"));
  EXPECT_EQ(Seam.LastRequest().Text.toStdString(),
            "„sample.ctd“ importiert: 5 Einträge, 1 Anhang, 0 Elemente ausgelassen.");
}

TEST_F(MainFormImport, AttachmentsPastTheLimitBringInNothing) {
  SetStoredValues({{"attachment.file.max.megabytes", "1"}});
  Start();
  const int before = Root()->ChildCount();
  // An embedded file just over 1 MiB.
  const std::string base64((std::size_t{1} << 20) / 3 * 4 + 8, 'A');
  const std::string file = (Home.Path() / "big.ctd").string();
  WriteWholeFile(file, "<cherrytree><node name=\"N\" prog_lang=\"custom-colors\">"
                       "<encoded_png char_offset=\"0\" filename=\"big.bin\">" +
                           base64 + "</encoded_png></node></cherrytree>");
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionImportCherryTree")->trigger();
  // One attachment over the limit stops the whole import: not even its node "N" is added.
  EXPECT_EQ(Root()->ChildCount(), before);
  EXPECT_EQ(Seam.LastRequest().MsgKind, TMsgKind::Error);
  EXPECT_THAT(Seam.LastRequest().Text.toStdString(),
              HasSubstr("\"big.bin\" is larger than the 1 MiB"));
}

} // namespace
