#include "gui/search/usearchform.h"

#include "core/text/uutf8.h"
#include "gui/i18n/uaccessibletexts.h"
#include "gui/i18n/umessagesqt.h"
#include "ui_usearchform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

namespace {

// The design size; the list takes whatever the window grows by.
constexpr QSize DesignSize(548, 389);

bool IsEnter(const QKeyEvent *event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TSearchForm::TSearchForm(QWidget *owner, TDataModel *model)
    : QDialog(owner), FUi(std::make_unique<Ui::TSearchForm>()), FModel(model),
      FRunner([this](TSearchOutcome &&outcome) { ShowResults(std::move(outcome)); }) {
  FUi->setupUi(this);
  resize(DesignSize);
  setMinimumSize(200, 120);
  setWindowTitle(TranslateQ("search.results"));
  // One line of text per hit: thousands of hits are laid out without measuring each.
  FUi->ListResults->setUniformItemSizes(true);
  FUi->ButtonClose->setText(TranslateQ("button.cancel"));

  connect(FUi->EditSearch, &QLineEdit::textChanged, this, &TSearchForm::EditSearchChange);
  connect(FUi->ListResults, &QListWidget::itemDoubleClicked, this,
          &TSearchForm::ListResultsDblClick);
  connect(FUi->ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  // Enter must reach our handlers before the field and the list pass it on to the dialog.
  FUi->EditSearch->installEventFilter(this);
  SetAccessibleTexts(FUi->EditSearch, "access.search.field.name",
                     "access.search.field.description");
  SetAccessibleTexts(FUi->ListResults, "access.search.list.name", "access.search.list.description");
  FUi->ListResults->installEventFilter(this);
  FUi->EditSearch->setFocus();
}

TSearchForm::~TSearchForm() = default;

QString TSearchForm::SearchText() const {
  return FUi->EditSearch->text();
}

void TSearchForm::EditSearchChange() {
  // The old hits go at once: none of them may be chosen for the new text.
  FResults.reset();
  FUi->ListResults->clear();
  const std::string query = FUi->EditSearch->text().toStdString();
  if (IsBlank(query)) { // blank as the search itself sees it
    FRunner.Cancel();
    FResults.emplace();
    return;
  }
  if (!FModel) {
    FRunner.Cancel();
    ShowResults({});
    return;
  }
  FRunner.Start(FModel->Root(), query);
}

void TSearchForm::FinishSearch() {
  FRunner.Finish();
}

void TSearchForm::ShowResults(TSearchOutcome &&outcome) {
  FResults = std::move(outcome.Results);
  FUi->ListResults->clear();
  if (!FResults->empty())
    FUi->ListResults->addItems(outcome.Lines);
  else
    FUi->ListResults->addItem(TranslateQ("search.noresults"));
}

void TSearchForm::done(int result) {
  FRunner.Cancel();
  QDialog::done(result);
}

int TSearchForm::SelectedIndex() const {
  const QListWidgetItem *item = FUi->ListResults->currentItem();
  return item && item->isSelected() ? FUi->ListResults->row(item) : -1;
}

void TSearchForm::SelectResult(int index) {
  if (!FResults || FResults->empty() || index < 0 || index >= static_cast<int>(FResults->size()))
    return;
  FSelectedNode = (*FResults)[static_cast<size_t>(index)].Node;
  accept();
}

bool TSearchForm::EditSearchKeyDown(QKeyEvent *event) {
  // Both keys act on the hits of the text as typed.
  if (IsEnter(event) || event->key() == Qt::Key_Down)
    FinishSearch();
  // Down moves into the list, on its first line, as in a search field with suggestions.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
    if (!FResults || FResults->empty())
      return false;
    FUi->ListResults->setFocus();
    if (SelectedIndex() < 0)
      FUi->ListResults->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    return true;
  }
  if (!IsEnter(event))
    return false;
  int index = SelectedIndex();
  if (index < 0 && FResults && !FResults->empty())
    index = 0;
  SelectResult(index);
  return true;
}

void TSearchForm::ListResultsDblClick() {
  SelectResult(SelectedIndex());
}

bool TSearchForm::ListResultsKeyDown(QKeyEvent *event) {
  if (!IsEnter(event))
    return false;
  // The line with the keyboard focus counts as chosen even before Space selects it; a single hit
  // is the obvious choice.
  int index = SelectedIndex();
  if (index < 0)
    index = FUi->ListResults->currentRow();
  if (index < 0 && FResults && FResults->size() == 1)
    index = 0;
  SelectResult(index);
  return true;
}

bool TSearchForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == FUi->EditSearch)
      return EditSearchKeyDown(key);
    if (watched == FUi->ListResults)
      return ListResultsKeyDown(key);
  }
  return QDialog::eventFilter(watched, event);
}

void TSearchForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // The field widens, the list grows both ways and the button keeps to the bottom right corner.
  const int dw = width() - DesignSize.width();
  const int dh = height() - DesignSize.height();
  FUi->EditSearch->setGeometry(12, 16, 520 + dw, 23);
  FUi->ListResults->setGeometry(12, 44, 520 + dw, 300 + dh);
  FUi->ButtonClose->setGeometry(456 + dw, 352 + dh, 75, 25);
}

TEntryTreeNode *ShowSearchDialog(QWidget *owner, TDataModel *model, QString *query) {
  TSearchForm form(owner, model);
  if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
  }
  const bool chosen = form.exec() == QDialog::Accepted && form.SelectedNode();
  if (query)
    *query = chosen ? form.SearchText() : QString();
  return chosen ? form.SelectedNode() : nullptr;
}
