/*
 * Shows one entry's current text and its saved versions in a list, with a line-by-line comparison
 * of the selected row below it. Refresh copies the texts into FRows and adds one list item for
 * each, so a row number means the same in both; the two must be filled and emptied together. A
 * change of the list's current item runs ShowDifferences, which compares two neighbouring rows and
 * sets the Restore button. The dialog changes nothing in the entry: its buttons emit signals, and
 * whoever acts on them calls Refresh to show the result.
 */
#include "gui/history/uhistorywindow.h"

#include "core/i18n/umessages.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/uentrytreenode.h"
#include "core/notebook/ulinemerge.h"
#include "core/security/uwipe.h"
#include "gui/editor/ufixedfont.h"
#include "gui/i18n/umessagesqt.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the column indices, so their order must match the header labels set in the
// constructor. ColumnCount comes last and is therefore the number of columns, 3.
enum TColumn { ColumnTime, ColumnTitle, ColumnSize, ColumnCount };

// Dark text on light backgrounds, so the marks read the same under a dark desktop theme.
QTextBlockFormat LineFormat(TLineChange::TKind kind) {
  QTextBlockFormat format;
  // An unchanged line gets a format without a background, so it keeps the colours of the desktop
  // theme.
  if (kind == TLineChange::TKind::Added)
    format.setBackground(QColor(0xd7, 0xf5, 0xdc));
  else if (kind == TLineChange::TKind::Removed)
    format.setBackground(QColor(0xfa, 0xdb, 0xdb));
  return format;
}

// Only marked lines get the fixed dark text, because only they have a fixed light background;
// unchanged lines follow the theme in both.
QTextCharFormat TextFormat(TLineChange::TKind kind) {
  QTextCharFormat format;
  format.setFont(FixedPitchFont());
  if (kind != TLineChange::TKind::Same)
    format.setForeground(QColor(0x1e, 0x1e, 0x1e));
  return format;
}

// Each prefix is two characters wide, so the texts stay aligned in the fixed-pitch font.
QString Prefix(TLineChange::TKind kind) {
  switch (kind) {
  case TLineChange::TKind::Added:
    return QStringLiteral("+ ");
  case TLineChange::TKind::Removed:
    return QStringLiteral("- ");
  case TLineChange::TKind::Same:
    break;
  }
  return QStringLiteral("  ");
}

} // namespace

THistoryWindow::THistoryWindow(const TEntryTreeNode &entry, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FHistoryWindow"));
  // The dialog must be made with new, and a pointer kept to it must notice its deletion, as the
  // QPointer in THistoryCommands does.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TranslateFmtQ("history.title", QString::fromStdString(entry.Title)));
  setAccessibleName(TranslateQ("history.accessible"));
  resize(820, 620);

  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("FHistoryList"));
  FList->setAccessibleName(TranslateQ("history.list"));
  FList->setRootIsDecorated(false);
  FList->setUniformRowHeights(true);
  FList->setColumnCount(ColumnCount);
  FList->setHeaderLabels({TranslateQ("history.column.time"), TranslateQ("history.column.title"),
                          TranslateQ("history.column.size")});
  // The title column takes the spare width; by default the last column, the size, would take it.
  FList->header()->setStretchLastSection(false);
  FList->header()->setSectionResizeMode(ColumnTitle, QHeaderView::Stretch);
  FList->header()->resizeSection(ColumnTime, 200);

  FTitleChange = new QLabel(this);
  FTitleChange->setObjectName(QStringLiteral("FHistoryTitleChange"));
  // A title is user text: with automatic format detection, one such as "<b>x</b>" would lose its
  // tags and appear bold.
  FTitleChange->setTextFormat(Qt::PlainText);
  FTitleChange->setWordWrap(true);
  FDiff = new QPlainTextEdit(this);
  FDiff->setObjectName(QStringLiteral("FHistoryDifferences"));
  FDiff->setReadOnly(true);
  FDiff->setLineWrapMode(QPlainTextEdit::NoWrap);
  FDiff->setFont(FixedPitchFont());
  FDiff->setAccessibleName(TranslateQ("history.differences"));
  FDiff->setAccessibleDescription(TranslateQ("history.legend"));
  // The marks in words, beside the colours.
  auto *legend = new QLabel(TranslateQ("history.legend"), this);
  legend->setObjectName(QStringLiteral("FHistoryLegend"));
  legend->setWordWrap(true);

  auto *lower = new QWidget(this);
  auto *lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(FTitleChange);
  lowerLayout->addWidget(FDiff, 1);
  lowerLayout->addWidget(legend);
  auto *splitter = new QSplitter(Qt::Vertical, this);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(FList);
  splitter->addWidget(lower);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);

  auto *buttons = new QDialogButtonBox(this);
  // Buttons with the action role neither accept nor reject the dialog, so it stays open after a
  // restore or a clear. Only Close leads to rejected.
  FRestore = buttons->addButton(TranslateQ("history.restore"), QDialogButtonBox::ActionRole);
  FRestore->setObjectName(QStringLiteral("FHistoryRestore"));
  FClear = buttons->addButton(TranslateQ("history.clear"), QDialogButtonBox::ActionRole);
  FClear->setObjectName(QStringLiteral("FHistoryClear"));
  QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
  close->setText(TranslateQ("history.close"));
  for (QPushButton *button : {FRestore, FClear, close}) {
    button->setAccessibleName(WithoutAccelerator(button->text()));
    // Enter in the list must not press a button of its own accord.
    button->setAutoDefault(false);
  }
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FRestore, &QPushButton::clicked, this, [this] {
    // The button is disabled for "Current", and the check keeps -1 from going out as a version in
    // any case.
    if (const int version = SelectedVersion(); version >= 0)
      emit RestoreRequested(version);
  });
  connect(FClear, &QPushButton::clicked, this, &THistoryWindow::ClearRequested);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);

  // Connected before Refresh, whose selection of the first row fills the comparison for the first
  // time, and after the label, view and buttons that ShowDifferences and Refresh use have been
  // made.
  connect(FList, &QTreeWidget::currentItemChanged, this, &THistoryWindow::ShowDifferences);
  Refresh(entry);
  FList->setFocus();
}

THistoryWindow::~THistoryWindow() {
  for (TShown &row : FRows) {
    WipeStringBeforeFree(row.Title);
    WipeStringBeforeFree(row.Content);
  }
}

// Drops the old copies, then reads the entry anew and selects "Current", so an earlier selection
// is not kept. Clearing the list can run ShowDifferences while FRows is already empty; with no
// current item it returns before it reads a row.
void THistoryWindow::Refresh(const TEntryTreeNode &entry) {
  for (TShown &row : FRows) {
    WipeStringBeforeFree(row.Title);
    WipeStringBeforeFree(row.Content);
  }
  FRows.clear();
  FList->clear();
  // The default locale, which LoadQtTranslations sets, so dates and sizes follow the interface
  // language.
  const QLocale locale;
  auto addRow = [&](const QString &time, const std::string &title, const std::string &content) {
    FRows.push_back({title, content});
    auto *item = new QTreeWidgetItem(FList);
    item->setText(ColumnTime, time);
    item->setText(ColumnTitle, QString::fromStdString(title));
    // The size counts the bytes of the body only, so a character outside ASCII counts more than
    // once.
    item->setText(ColumnSize, locale.formattedDataSize(static_cast<qint64>(content.size())));
    item->setTextAlignment(ColumnSize, Qt::AlignRight | Qt::AlignVCenter);
  };
  addRow(TranslateQ("history.current"), entry.Title, entry.Content);
  // The history is stored oldest first, so it is walked backwards to put the newest version in row
  // 1.
  for (auto version = entry.History.rbegin(); version != entry.History.rend(); ++version)
    addRow(locale.toString(QDateTime::fromSecsSinceEpoch(version->SavedAt).toLocalTime(),
                           QLocale::ShortFormat),
           version->Title, version->Content);
  FClear->setEnabled(!entry.History.empty());
  FList->setCurrentItem(FList->topLevelItem(0));
}

// FRows has one row more than the history. With three versions it holds four rows: row 1 gives 4 -
// 1 - 1 = 2, the newest, and row 3 gives 0, the oldest.
int THistoryWindow::SelectedVersion() const {
  const int row = FList->indexOfTopLevelItem(FList->currentItem());
  // Row 1 is the newest version, the last of the history.
  return row <= 0 ? -1 : static_cast<int>(FRows.size()) - 1 - row;
}

void THistoryWindow::ShowDifferences() {
  FDiff->clear();
  const int row = FList->indexOfTopLevelItem(FList->currentItem());
  FRestore->setEnabled(row > 0);
  if (row < 0) {
    FTitleChange->hide();
    return;
  }
  // From the selected row to the one above it; "Current" from the newest version, when there is
  // one, and otherwise the text alone.
  const auto selected = static_cast<std::size_t>(row);
  // Row 3 compares row 3 with row 2. Rows 0 and 1 both compare row 1 with row 0, and without any
  // version row 0 is compared with itself, so no line is marked.
  const TShown &newer = FRows[selected == 0 ? 0 : selected - 1];
  const TShown &older = FRows[selected == 0 && FRows.size() > 1 ? 1 : selected];
  if (older.Title != newer.Title) {
    FTitleChange->setText(
        QString::fromStdString(TranslateFmt("history.titlechange", {older.Title, newer.Title})));
    FTitleChange->show();
  } else {
    FTitleChange->hide();
  }
  QTextCursor cursor(FDiff->document());
  bool first = true;
  for (const TLineChange &change : DiffLines(older.Content, newer.Content)) {
    std::string_view line = change.Line;
    // The line break is cut off because each line gets its own block; left in, it would start a
    // further, empty one.
    if (!line.empty() && line.back() == '\n')
      line.remove_suffix(1);
    // An empty document already has one block, so the first line formats that one; inserting a
    // block here would leave a blank line at the top.
    if (first)
      cursor.setBlockFormat(LineFormat(change.Kind));
    else
      cursor.insertBlock(LineFormat(change.Kind));
    first = false;
    cursor.insertText(Prefix(change.Kind) + QString::fromUtf8(line.data(), qsizetype(line.size())),
                      TextFormat(change.Kind));
  }
  // The view's own cursor is pushed along by the inserted text, so it is put back to show the
  // first lines.
  FDiff->moveCursor(QTextCursor::Start);
}
