#pragma once
// A main window of its own for each test: a fresh HOME, the English catalogue, a scripted seam.

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/editor/usynedit.h"
#include "gui/mainwindow/mainform.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <memory>

// The handlers a test cannot reach through an action or a menu item in the state it needs.
class TMainFormTestAccess {
public:
  static void ClearRecentClick(TMainForm &form) { form.ClearRecentClick(); }
};

class TMainFormTest : public testing::Test {
protected:
  TMainFormTest() {
    ResetSettingsStore();
    LoadLanguage("en");
  }
  ~TMainFormTest() override {
    Form.reset();
    ResetSettingsStore();
    LoadLanguage("en");
  }

  TMainForm &Start(const QStringList &arguments = {}) {
    Form = std::make_unique<TMainForm>(&Seam, arguments);
    return *Form;
  }

  TEntryTreeView *Tree() const { return Form->findChild<TEntryTreeView *>("FTreeView"); }
  THushleafEditor *Editor() const { return Form->findChild<THushleafEditor *>("FEditor"); }
  QAction *Action(const char *name) const { return Form->findChild<QAction *>(name); }
  TEntryTreeNode *Root() const { return Form->Model()->Root(); }
  static TEntryTreeItem *Item(QTreeWidgetItem *item) {
    return item && item->type() == TEntryTreeItem::ItemType ? static_cast<TEntryTreeItem *>(item)
                                                            : nullptr;
  }
  TEntryTreeItem *Node(const TEntryTreeNode *entry) const {
    return Item(Form->FindTreeNode(entry));
  }
  TEntryTreeNode *SelectedEntry() const {
    const auto items = Tree()->selectedItems();
    return items.isEmpty() ? nullptr : Form->NodeToEntry(items.first());
  }
  // Titles of the entry's children, in order.
  static std::vector<std::string> ChildTitles(const TEntryTreeNode *entry) {
    std::vector<std::string> titles;
    for (int i = 0; i < entry->ChildCount(); ++i)
      titles.push_back(entry->GetChild(i)->Title);
    return titles;
  }
  // Every node title in display order, for comparing the tree with the model.
  std::vector<std::string> TreeTitles() const {
    std::vector<std::string> titles;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
      titles.push_back((*it)->text(0).toStdString());
    return titles;
  }

  // What the window asked since the last ForgetAsked().
  std::vector<TDialogRequest> Asked() const {
    return {Seam.Requests().begin() + static_cast<std::ptrdiff_t>(FMark), Seam.Requests().end()};
  }
  std::vector<TDialogRequest> Messages(TMsgKind kind) const {
    std::vector<TDialogRequest> result;
    for (const TDialogRequest &r : Asked())
      if (r.Kind == TDialogRequestKind::MessageBox && r.MsgKind == kind)
        result.push_back(r);
    return result;
  }
  void ForgetAsked() { FMark = Seam.Requests().size(); }
  // The part of a catalogue text before its "{0}".
  static QString TextBefore0(const char *key) {
    return QString::fromStdString(Translate(key)).section(QStringLiteral("{0}"), 0, 0);
  }

  TTempHome Home;
  TScriptedDialogs Seam;
  std::unique_ptr<TMainForm> Form;

private:
  std::size_t FMark = 0;
};
