#pragma once
// A main window of its own for each test: a fresh HOME, the English catalogue, a scripted seam.

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/urecoverykeys.h"
#include "core/settings/usettings.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/ufilewatch.h"
#include "gui/mainwindow/urecentfilesmenu.h"
#include "gui/mainwindow/urecoveryscheduler.h"
#include "gui/platform/uidlewatch.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include <chrono>
#include <memory>
#include <set>
#include <sstream>

// The handlers and timers a test cannot reach through an action or a menu item in the state it
// needs.
class TMainFormTestAccess {
public:
  static void ClearRecentClick(TMainForm &form) { form.FRecentMenu->Clear(); }
  // The pause after typing is over: the recovery copy is written, and the writer has finished.
  static void PauseAfterTyping(TMainForm &form) { form.FRecovery->WriteNow(); }
  // Where the window keeps its recovery copy of fileName.
  static std::string RecoveryCopy(const TMainForm &form, const std::string &fileName) {
    return form.FRecovery->CopyPath(fileName);
  }
  // The file watcher's delay is over.
  static void CheckFileOnDisk(TMainForm &form) { form.FFileWatch->CheckNow(); }
  // The time without input after which the window locks itself, as the settings set it.
  static void SetAutoLockInterval(TMainForm &form, std::chrono::milliseconds interval) {
    form.FIdleWatch->SetInterval(interval);
    if (!form.IsLocked())
      form.FIdleWatch->Start();
  }
  static std::chrono::milliseconds AutoLockInterval(const TMainForm &form) {
    return form.FIdleWatch->Interval();
  }
};

// A key store in memory, in place of the desktop's Secret Service; it answers only when Answers.
class TFakeKeyStore : public IRecoveryKeyStore {
public:
  bool Answers = false;
  std::map<std::string, std::string> Keys;
  bool Store(const std::string &name, const TSecret &key) override {
    if (!Answers)
      return false;
    Keys[name] = std::string(key.View());
    return true;
  }
  std::optional<TSecret> Lookup(const std::string &name) override {
    if (!Answers)
      return std::nullopt;
    const auto found = Keys.find(name);
    return found == Keys.end() ? TSecret() : TSecret(found->second);
  }
  void Remove(const std::string &name) override { Keys.erase(name); }
};

class TMainFormTest : public testing::Test {
protected:
  TMainFormTest() {
    ResetSettingsStore();
    LoadLanguage("en");
    // Never the real keyring: by default no store answers, as on most test machines.
    SetRecoveryKeyStore(KeyStore);
  }
  ~TMainFormTest() override {
    Form.reset();
    SetRecoveryKeyStore(nullptr);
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
  TEntryTreeModel *TreeModel() const { return static_cast<TEntryTreeModel *>(Tree()->model()); }
  // The tree view's node of an entry (invalid when it shows none), and what the node shows.
  QModelIndex Node(const TEntryTreeNode *entry) const { return TreeModel()->IndexOf(entry); }
  int Icon(const TEntryTreeNode *entry) const {
    return Node(entry).data(TEntryTreeModel::ImageIndexRole).toInt();
  }
  bool Expanded(const TEntryTreeNode *entry) const { return Tree()->isExpanded(Node(entry)); }
  int TopLevelNodes() const { return Tree()->model()->rowCount(); }
  TEntryTreeNode *SelectedEntry() const {
    const QModelIndexList selected = Tree()->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : TreeModel()->EntryOf(selected.first());
  }
  // An entry's body as every reader of the model gets it: through the document, which first
  // takes in what was typed.
  std::string Body(const TEntryTreeNode *entry) const {
    Form->Document().Model();
    return entry->Content;
  }
  // Titles of the entry's children, in order.
  static std::vector<std::string> ChildTitles(const TEntryTreeNode *entry) {
    std::vector<std::string> titles;
    for (int i = 0; i < entry->ChildCount(); ++i)
      titles.push_back(entry->GetChild(i)->Title);
    return titles;
  }
  // Every node in display order (each before its children), as the view's model gives them.
  std::vector<QModelIndex> TreeNodes() const {
    std::vector<QModelIndex> nodes;
    const QAbstractItemModel *model = Tree()->model();
    std::vector<QModelIndex> pending;
    for (int row = model->rowCount() - 1; row >= 0; --row)
      pending.push_back(model->index(row, 0));
    while (!pending.empty()) {
      const QModelIndex node = pending.back();
      pending.pop_back();
      nodes.push_back(node);
      for (int row = model->rowCount(node) - 1; row >= 0; --row)
        pending.push_back(model->index(row, 0, node));
    }
    return nodes;
  }
  // Every node title in display order, for comparing the tree with the model.
  std::vector<std::string> TreeTitles() const {
    std::vector<std::string> titles;
    for (const QModelIndex &node : TreeNodes())
      titles.push_back(node.data().toString().toStdString());
    return titles;
  }

  // The tree as a full rebuild followed by selecting `selected` (none: the rebuild alone) shows
  // it, worked out from the rule alone: expanded are the first top-level entry with all its
  // descendants, the ancestors of the selected entry, and the selected entry with all its
  // descendants, where they have children; icon 12 for an expanded node, 11 for a collapsed
  // one with children, 13 without. One line per node: title, expanded, icon.
  std::string RebuildState(const TEntryTreeNode *selected) const {
    std::set<const TEntryTreeNode *> expanded;
    auto expandSubtree = [&expanded](const TEntryTreeNode *top) {
      std::vector<const TEntryTreeNode *> pending{top};
      while (!pending.empty()) {
        const TEntryTreeNode *entry = pending.back();
        pending.pop_back();
        expanded.insert(entry);
        for (int i = 0; i < entry->ChildCount(); ++i)
          pending.push_back(entry->GetChild(i));
      }
    };
    const TEntryTreeNode *root = Form->Model()->Root();
    if (root->ChildCount() > 0)
      expandSubtree(root->GetChild(0));
    if (selected) {
      expandSubtree(selected);
      for (const TEntryTreeNode *p = selected->Parent(); p && p != root; p = p->Parent())
        expanded.insert(p);
    }
    std::ostringstream out;
    std::vector<const TEntryTreeNode *> pending;
    for (int i = root->ChildCount() - 1; i >= 0; --i)
      pending.push_back(root->GetChild(i));
    while (!pending.empty()) {
      const TEntryTreeNode *entry = pending.back();
      pending.pop_back();
      const bool open = entry->ChildCount() > 0 && expanded.count(entry) > 0;
      out << entry->Title << (open ? " open " : " closed ")
          << (entry->ChildCount() == 0 ? 13
              : open                   ? 12
                                       : 11)
          << "\n";
      for (int i = entry->ChildCount() - 1; i >= 0; --i)
        pending.push_back(entry->GetChild(i));
    }
    return out.str();
  }
  // The same lines as the tree view shows them now.
  std::string ViewState() const {
    std::ostringstream out;
    for (const QModelIndex &node : TreeNodes()) {
      // A node without children counts as expanded too if the view holds it so: it would show
      // expanded once it gets a child.
      const bool open = Tree()->isExpanded(node);
      out << node.data().toString().toStdString() << (open ? " open " : " closed ")
          << node.data(TEntryTreeModel::ImageIndexRole).toInt() << "\n";
    }
    return out.str();
  }
  // The view shows what a rebuild followed by selecting `selected` shows, and selects it.
  void ExpectRebuildState(const TEntryTreeNode *selected) const {
    EXPECT_EQ(ViewState(), RebuildState(selected));
    EXPECT_EQ(SelectedEntry(), selected);
    EXPECT_EQ(Form->CurrentEntry(), selected);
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
  std::shared_ptr<TFakeKeyStore> KeyStore = std::make_shared<TFakeKeyStore>();
  TScriptedDialogs Seam;
  std::unique_ptr<TMainForm> Form;

private:
  std::size_t FMark = 0;
};
