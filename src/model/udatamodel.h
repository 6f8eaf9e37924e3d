#pragma once
// One open notebook: the invisible root entry with its tree, the password, and the observers.
// The model knows nothing of windows; callers refresh their own views after each operation.

#include "model/uentrytreenode.h"

#include <memory>
#include <string>
#include <vector>

class IObserver {
public:
  virtual ~IObserver() = default;
  virtual void ModelChanged() = 0;
};

class TDataModel {
public:
  // A root titled from "tree.rootnode" with one default entry ("tree.defaultnode" and
  // "tree.defaultcontent"); an empty password.
  TDataModel();
  ~TDataModel();
  TDataModel(const TDataModel &) = delete;
  TDataModel &operator=(const TDataModel &) = delete;

  TEntryTreeNode *Root() const { return FRoot.get(); }
  std::string Password;

  // Appends a new entry as the last child of parent (of the root when parent is nullptr).
  TEntryTreeNode *AddNode(TEntryTreeNode *parent, const std::string &title);
  // Frees node and its subtree; nullptr or the root changes nothing. Notifies in every case.
  void DeleteNode(TEntryTreeNode *node);
  void RenameNode(TEntryTreeNode *node, const std::string &title);
  void SetNodeContent(TEntryTreeNode *node, const std::string &content); // does not notify
  // A fresh root without children; the password stays.
  void Clear();

  void AddObserver(std::shared_ptr<IObserver> observer);
  void RemoveObserver(const std::shared_ptr<IObserver> &observer);
  void NotifyObservers();

  // The notebook file: the XML form of the tree, encrypted with Password, as armored text.
  // Both raise on failure and leave the file (on save) or the tree (on load) as it was.
  void SaveToFile(const std::string &fileName);
  void LoadFromFile(const std::string &fileName);

private:
  void CreateRootNode();
  void AddDefaultNode();

  std::unique_ptr<TEntryTreeNode> FRoot;
  std::vector<std::shared_ptr<IObserver>> FObservers;
};
