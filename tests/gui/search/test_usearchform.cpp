#include "core/notebook/udatamodel.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/search/usearchform.h"
#include "gui/search/usearchrunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

class SearchForm : public testing::Test {
protected:
  // Notes
  //   Work        "Ask about the Milk delivery"
  //   Shopping    "Bread, eggs and MILK from the farm shop on the corner"
  //     Milk list
  //   Diary       three lines, the match at the start of the second
  void SetUp() override {
    FModel.Clear();
    FModel.RenameNode(FModel.Root(), "Notes");
    FNodes["Notes"] = FModel.Root();
    Add(nullptr, "Work", "Ask about the Milk delivery");
    TEntryTreeNode *shopping =
        Add(nullptr, "Shopping", "Bread, eggs and MILK from the farm shop on the corner");
    Add(shopping, "Milk list", "");
    Add(nullptr, "Diary", "Dear diary, today I went to the market.\nMilk\nwas sold out.");
  }

  TEntryTreeNode *Add(TEntryTreeNode *parent, const std::string &title,
                      const std::string &content) {
    TEntryTreeNode *node = FModel.AddNode(parent, title);
    FModel.SetNodeContent(node, content);
    FNodes[title] = node;
    return node;
  }

  static QStringList Lines(const QListWidget *list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
      lines << list->item(i)->text();
    return lines;
  }

  TDataModel FModel;
  std::map<std::string, TEntryTreeNode *> FNodes;
};

TEST_F(SearchForm, LayoutFollowsTheWindowAndTextsComeFromTheCatalogue) {
  TSearchForm form(nullptr, &FModel);
  form.show();
  auto *edit = form.findChild<QLineEdit *>("EditSearch");
  auto *list = form.findChild<QListWidget *>("ListResults");
  auto *button = form.findChild<QPushButton *>("ButtonClose");
  ASSERT_TRUE(edit && list && button);
  EXPECT_EQ(form.windowTitle(), TranslateQ("search.results"));
  EXPECT_EQ(button->text(), TranslateQ("button.cancel"));
  // Enter belongs to the field and the list, never to the button.
  EXPECT_FALSE(button->isDefault() || button->autoDefault());

  struct TCase {
    QSize Client;
    QRect Edit, List, Button;
  };
  const TCase cases[] = {
      {{548, 389}, {12, 16, 520, 23}, {12, 44, 520, 300}, {456, 352, 75, 25}},
      {{648, 489}, {12, 16, 620, 23}, {12, 44, 620, 400}, {556, 452, 75, 25}},
      {{548, 389}, {12, 16, 520, 23}, {12, 44, 520, 300}, {456, 352, 75, 25}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Client.width());
    form.resize(c.Client);
    EXPECT_EQ(form.size(), c.Client);
    EXPECT_EQ(edit->geometry(), c.Edit);
    EXPECT_EQ(list->geometry(), c.List);
    EXPECT_EQ(button->geometry(), c.Button);
  }
}

TEST_F(SearchForm, TypingListsOneLinePerHit) {
  const QString none = TranslateQ("search.noresults");
  struct TCase {
    QString Query; // typed into the emptied field, one search per key
    QStringList Lines;
  };
  // One window for all: each search must replace the lines of the one before.
  const TCase cases[] = {
      {"milk",
       {"Notes > Work  -  Ask about the Milk delivery",
        "Notes > Shopping  -  Bread, eggs and MILK from the farm shop on th...",
        "Notes > Shopping > Milk list",
        "Notes > Diary  -  ...ay I went to the market. Milk was sold out."}},
      {"", {}},
      {"work", {"Notes > Work"}},
      {"zzz", {none}},
      {"   ", {}},
      {"SHOP", {"Notes > Shopping  -  ...s and MILK from the farm shop on the corner"}},
      {"notes", {"Notes"}},
      // Blanks at the ends of the query count: the Diary's Milk follows a line break.
      {" milk",
       {"Notes > Work  -  Ask about the Milk delivery",
        "Notes > Shopping  -  Bread, eggs and MILK from the farm shop on th..."}},
      {"milk ",
       {"Notes > Work  -  Ask about the Milk delivery",
        "Notes > Shopping  -  Bread, eggs and MILK from the farm shop on the...",
        "Notes > Shopping > Milk list"}},
  };
  TSearchForm form(nullptr, &FModel);
  form.show();
  auto *edit = form.findChild<QLineEdit *>("EditSearch");
  auto *list = form.findChild<QListWidget *>("ListResults");
  EXPECT_EQ(list->count(), 0);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Query.toStdString());
    edit->clear();
    QTest::keyClicks(edit, c.Query);
    form.FinishSearch();
    EXPECT_EQ(Lines(list), c.Lines);
  }
}

enum class TAct {
  EnterInField,
  EnterInList,
  DownThenEnter,      // Down in the field, then Enter where the focus went
  EnterOnFocusedLine, // the line Row has the keyboard focus in the list but is not selected
  DoubleClick,
  Cancel,
  Escape
};

TEST_F(SearchForm, ChoosingAHitReturnsItsEntryAndTheQuery) {
  struct TCase {
    const char *Why;
    QString Query;
    int Row; // line selected before acting, -1 for none
    TAct Act;
    const char *Expected; // title of the returned entry, nullptr for none
  };
  const TCase cases[] = {
      {"Enter in the field takes the first hit", "milk", -1, TAct::EnterInField, "Work"},
      {"Enter in the field takes the selected hit", "milk", 2, TAct::EnterInField, "Milk list"},
      {"double-click", "milk", 1, TAct::DoubleClick, "Shopping"},
      {"Enter in the list", "milk", 3, TAct::EnterInList, "Diary"},
      {"the root is a hit like any other", "notes", -1, TAct::EnterInField, "Notes"},
      {"Enter in the list without a selection", "milk", -1, TAct::EnterInList, nullptr},
      {"Down in the field moves to the first hit", "milk", -1, TAct::DownThenEnter, "Work"},
      {"Down in the field keeps a selected hit", "milk", 2, TAct::DownThenEnter, "Milk list"},
      {"Down in the field without hits stays there", "zzz", -1, TAct::DownThenEnter, nullptr},
      {"Enter on the focused line needs no Space", "milk", 2, TAct::EnterOnFocusedLine,
       "Milk list"},
      {"Enter on a single hit needs no Space", "bread", -1, TAct::EnterInList, "Shopping"},
      {"Enter on the no-results line", "zzz", 0, TAct::EnterInList, nullptr},
      {"double-click on the no-results line", "zzz", 0, TAct::DoubleClick, nullptr},
      {"Enter in the field without hits", "zzz", -1, TAct::EnterInField, nullptr},
      {"Enter in the empty field", "", -1, TAct::EnterInField, nullptr},
      {"Cancel", "milk", 1, TAct::Cancel, nullptr},
      {"Escape", "milk", 1, TAct::Escape, nullptr},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Why);
    const bool closes = c.Expected || c.Act == TAct::Cancel || c.Act == TAct::Escape;
    QTimer::singleShot(0, [&] {
      auto *form = qobject_cast<TSearchForm *>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      auto *edit = form->findChild<QLineEdit *>("EditSearch");
      auto *list = form->findChild<QListWidget *>("ListResults");
      auto *button = form->findChild<QPushButton *>("ButtonClose");
      // Every call builds a new window.
      EXPECT_EQ(form->windowTitle(), TranslateQ("search.results"));
      EXPECT_TRUE(edit->text().isEmpty());
      EXPECT_EQ(list->count(), 0);

      QTest::keyClicks(edit, c.Query);
      form->FinishSearch(); // the user waits for the list
      if (c.Row >= 0 && c.Act != TAct::EnterOnFocusedLine)
        list->setCurrentRow(c.Row);
      switch (c.Act) {
      case TAct::EnterInField:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
      case TAct::EnterInList:
        QTest::keyClick(list, Qt::Key_Enter);
        break;
      case TAct::DownThenEnter: {
        QTest::keyClick(edit, Qt::Key_Down);
        QWidget *focus = form->focusWidget() == list ? static_cast<QWidget *>(list) : edit;
        EXPECT_EQ(focus == list, c.Expected != nullptr);
        QTest::keyClick(focus, Qt::Key_Return);
        break;
      }
      case TAct::EnterOnFocusedLine:
        list->clearSelection();
        list->selectionModel()->setCurrentIndex(list->model()->index(c.Row, 0),
                                                QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_Return);
        break;
      case TAct::DoubleClick: {
        // As a mouse sends it: the first click, then the double-click.
        const QPoint at = list->visualItemRect(list->item(c.Row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        break;
      }
      case TAct::Cancel:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
      case TAct::Escape:
        QTest::keyClick(edit, Qt::Key_Escape);
        break;
      }
      EXPECT_EQ(form->isVisible(), !closes);
      if (form->isVisible())
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QString query = "stale";
    TEntryTreeNode *chosen = ShowSearchDialog(nullptr, &FModel, &query);
    EXPECT_EQ(chosen, c.Expected ? FNodes.at(c.Expected) : nullptr);
    EXPECT_EQ(query, c.Expected ? c.Query : QString());
  }
}

// ---- The search off the window's thread ----

// Lets the window's event loop run until the window has the hits of its text.
void WaitForHits(const TSearchForm &form) {
  while (form.Searching())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A notebook that takes the worker a while: many entries with long bodies, "needle" in some.
class LargeSearch : public SearchForm {
protected:
  void SetUp() override {
    SearchForm::SetUp();
    const std::string filler(4000, 'x');
    for (int i = 0; i < 400; ++i) {
      TEntryTreeNode *node = FModel.AddNode(nullptr, "Entry " + std::to_string(i));
      FModel.SetNodeContent(node, filler + (i % 7 == 0 ? " needle " : " hay ") + filler);
    }
  }
  QStringList Expected(const std::string &query) {
    QStringList lines;
    for (const TSearchResult &hit : SearchEntries(FModel.Root(), query))
      lines << SearchResultLine(hit);
    if (lines.isEmpty())
      lines << TranslateQ("search.noresults");
    return lines;
  }
};

TEST_F(LargeSearch, HitsFromTheWorkerEqualTheSearchOnTheSpot) {
  TSearchForm form(nullptr, &FModel);
  form.show();
  auto *edit = form.findChild<QLineEdit *>("EditSearch");
  auto *list = form.findChild<QListWidget *>("ListResults");
  for (const char *query : {"needle", "milk", "Entry 1", "nothing like it", "x"}) {
    SCOPED_TRACE(query);
    edit->setText(QString::fromUtf8(query));
    WaitForHits(form);
    EXPECT_EQ(Lines(list), Expected(query));
  }
}

TEST_F(LargeSearch, TheNewestKeyWins) {
  TSearchForm form(nullptr, &FModel);
  form.show();
  auto *edit = form.findChild<QLineEdit *>("EditSearch");
  auto *list = form.findChild<QListWidget *>("ListResults");
  // Each key cancels the search of the one before; what is listed in the end is the whole word's.
  QTest::keyClicks(edit, "needle");
  WaitForHits(form);
  EXPECT_EQ(Lines(list), Expected("needle"));
  // The hits of a shorter text never replace those of a longer one typed after it.
  edit->clear();
  QTest::keyClicks(edit, "entry 3");
  QTest::keyClicks(edit, "9");
  WaitForHits(form);
  EXPECT_EQ(Lines(list), Expected("entry 39"));
  EXPECT_EQ(list->count(), 11); // Entry 39 and Entry 390 to 399

  // The runner alone: of two searches started back to back, only the second is delivered, once.
  std::vector<QStringList> delivered;
  TSearchRunner runner([&](TSearchOutcome &&outcome) { delivered.push_back(outcome.Lines); });
  runner.Start(FModel.Root(), "needle");
  runner.Start(FModel.Root(), "milk");
  while (runner.Busy())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents();
  ASSERT_EQ(delivered.size(), 1u);
  QStringList milk = Expected("milk");
  EXPECT_EQ(delivered[0], milk);
}

TEST_F(LargeSearch, ClosingOrChangingTheNotebookDuringASearchIsSafe) {
  // Closing the window while it searches: it waits for the worker, and nothing arrives later.
  {
    auto form = std::make_unique<TSearchForm>(nullptr, &FModel);
    form->show();
    form->findChild<QLineEdit *>("EditSearch")->setText("needle");
    EXPECT_TRUE(form->Searching());
    form->reject(); // as the lock does
    EXPECT_FALSE(form->Searching());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->findChild<QListWidget *>("ListResults")->count(), 0);
    form->findChild<QLineEdit *>("EditSearch")->setText("hay");
    form.reset(); // destroyed with the search running
  }
  // The runner let go of the tree once Cancel returned: freeing the entries now is safe (the
  // sanitizer build sees any read after this), and no stale hit is delivered.
  int deliveries = 0;
  TSearchRunner runner([&](TSearchOutcome &&) { ++deliveries; });
  runner.Start(FModel.Root(), "x");
  runner.Cancel();
  FModel.Clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(deliveries, 0);
  EXPECT_FALSE(runner.Busy());
  // And searching the new tree works as before.
  runner.Start(FModel.Root(), "x");
  EXPECT_TRUE(runner.Finish());
  EXPECT_EQ(deliveries, 1);
}

} // namespace
