#pragma once
// The search window: searches the notebook while the user types, lists one line per hit and hands
// the chosen entry back. The search runs off the window's thread, each key cancelling the one
// before, so the window answers while a large notebook is searched.

#include "core/notebook/udatamodel.h"
#include "core/notebook/usearch.h"
#include "gui/search/usearchrunner.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
namespace Ui {
class TSearchForm;
}

class TSearchForm : public QDialog {
  Q_OBJECT

public:
  // model is searched, not owned; it must outlive the window.
  TSearchForm(QWidget *owner, TDataModel *model);
  ~TSearchForm() override;

  // Starts the search for the field's text (on every change of the text); the list follows when
  // its hits are in.
  void EditSearchChange();
  // Waits for the running search and shows its hits now.
  void FinishSearch();
  // Whether the hits of the field's text are still to come.
  bool Searching() const { return FRunner.Busy(); }
  // Stops the search before the window closes: the notebook may change or lock right after.
  void done(int result) override;
  // Enter chooses the selected hit, or the first when none is selected. Returns whether the key
  // was consumed; other keys pass.
  bool EditSearchKeyDown(QKeyEvent *event);
  void ListResultsDblClick();
  // Enter chooses the selected hit and is consumed; other keys pass.
  bool ListResultsKeyDown(QKeyEvent *event);
  // Chooses hit index and closes the window with OK; an index that is no hit does nothing.
  void SelectResult(int index);

  TEntryTreeNode *SelectedNode() const { return FSelectedNode; }
  QString SearchText() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // Row of the selected line, or -1: a current row without a selection does not count.
  int SelectedIndex() const;
  void ShowResults(TSearchOutcome &&outcome);

  std::unique_ptr<Ui::TSearchForm> FUi;
  TDataModel *FModel;
  std::optional<std::vector<TSearchResult>> FResults; // none before the first search
  TEntryTreeNode *FSelectedNode = nullptr;
  TSearchRunner FRunner; // last: its worker stops before the rest goes
};

// Shows a new search window modally over owner. Returns the chosen entry (the root too, which has
// no tree item), or nullptr when the user cancels. query, when given, receives the text the user
// searched for when an entry is returned, exactly as typed (blanks included), and is cleared
// otherwise.
TEntryTreeNode *ShowSearchDialog(QWidget *owner, TDataModel *model, QString *query = nullptr);
