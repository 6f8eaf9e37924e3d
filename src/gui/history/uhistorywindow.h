#pragma once
// THistoryWindow: an entry's earlier versions (Entry > History...). The list shows "Current" and
// then each saved version, newest first, with the time it was saved (local time, in the form of
// the interface language), its title and its size; the view below shows, for the selected row,
// what changed from it to the row above it (for "Current", from the newest version to the text
// now), line by line: added lines begin with "+", removed lines with "-", each also coloured, the
// rest with two spaces. The buttons ask to restore the selected version and to clear the entry's
// history; THistoryCommands does them.
//
// The window holds copies of the texts it shows and frees them when it closes (it deletes itself
// on close); it stores nothing. Esc closes it.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TEntryTreeNode;

class THistoryWindow : public QDialog {
  Q_OBJECT
public:
  THistoryWindow(const TEntryTreeNode &entry, QWidget *parent);
  ~THistoryWindow() override;

  // Reads the entry's title, body and history again.
  void Refresh(const TEntryTreeNode &entry);

  QTreeWidget *List() const { return FList; }
  QPlainTextEdit *Differences() const { return FDiff; }
  QPushButton *RestoreButton() const { return FRestore; }
  QPushButton *ClearButton() const { return FClear; }
  // The selected version as an index into the entry's history (oldest first); -1 for "Current"
  // or nothing selected.
  int SelectedVersion() const;

signals:
  void RestoreRequested(int version);
  void ClearRequested();

private:
  struct TShown {
    std::string Title, Content;
  };
  void ShowDifferences();

  // Row 0 is the current text, row k the k-th newest version.
  std::vector<TShown> FRows;
  QTreeWidget *FList;
  QLabel *FTitleChange;
  QPlainTextEdit *FDiff;
  QPushButton *FRestore, *FClear;
};
