#include "core/notebook/udatamodel.h"

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel_buffers.h"

#include <algorithm>

TDataModel::TDataModel() {
  CreateRootNode();
  AddDefaultNode();
}

TDataModel::~TDataModel() {
  FObservers.clear();
  FRoot.reset();
}

void TDataModel::CreateRootNode() {
  FRoot.reset();
  FRoot = std::make_unique<TEntryTreeNode>(Translate("tree.rootnode"));
  Password.clear();
}

void TDataModel::AddDefaultNode() {
  auto entry = std::make_unique<TEntryTreeNode>(Translate("tree.defaultnode"));
  entry->Content = Translate("tree.defaultcontent");
  FRoot->AddChild(entry.release());
}

TEntryTreeNode *TDataModel::AddNode(TEntryTreeNode *parent, const std::string &title) {
  auto entry = std::make_unique<TEntryTreeNode>(title);
  TEntryTreeNode *added = entry.get();
  (parent ? parent : FRoot.get())->AddChild(entry.release());
  NotifyObservers();
  return added;
}

void TDataModel::DeleteNode(TEntryTreeNode *node) {
  if (node && node->Parent())
    node->Parent()->RemoveChild(node); // the returned owner frees the subtree here
  NotifyObservers();
}

void TDataModel::RenameNode(TEntryTreeNode *node, const std::string &title) {
  node->Title = title;
  NotifyObservers();
}

void TDataModel::SetNodeContent(TEntryTreeNode *node, const std::string &content) {
  // The old body goes without a trace: a shorter new one would leave its end in the buffer.
  WipeStringBuffer(node->Content);
  node->Content = content;
}

void TDataModel::Clear() {
  const std::string kept = Password;
  CreateRootNode();
  Password = kept;
  NotifyObservers();
}

void TDataModel::AddObserver(std::shared_ptr<IObserver> observer) {
  FObservers.push_back(std::move(observer));
}

void TDataModel::RemoveObserver(const std::shared_ptr<IObserver> &observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

void TDataModel::NotifyObservers() {
  // A copy, so an observer may remove itself while being told.
  const auto observers = FObservers;
  for (const auto &observer : observers)
    observer->ModelChanged();
}
