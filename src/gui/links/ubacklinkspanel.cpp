#include "gui/links/ubacklinkspanel.h"

#include "core/notebook/uentrytreenode.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/links/uentrylinks.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The titles from the top down, as a hint for an entry whose title is not unique.
QString PathText(const TEntryTreeNode &entry) {
  QStringList titles;
  for (const TEntryTreeNode *at = &entry; at->Parent(); at = at->Parent())
    titles.prepend(QString::fromStdString(at->Title));
  return titles.join(QStringLiteral(" / "));
}

} // namespace

TBacklinksPanel::TBacklinksPanel(TEntryLinks &links, std::function<TEntryTreeNode *()> current,
                                 QWidget *parent)
    : QWidget(parent), FLinks(links), FCurrent(std::move(current)), FCaption(new QLabel(this)),
      FList(new QListWidget(this)), FReading(new QTimer(this)) {
  FReading->setSingleShot(true);
  FReading->setInterval(0);
  connect(FReading, &QTimer::timeout, this, &TBacklinksPanel::Refresh);
  setObjectName(QStringLiteral("FBacklinksPanel"));
  FList->setObjectName(QStringLiteral("FBacklinks"));
  FCaption->setText(TranslateQ("backlinks.caption"));
  FCaption->setBuddy(FList);
  FList->setAccessibleName(TranslateQ("backlinks.accessible"));
  FList->setAccessibleDescription(TranslateQ("backlinks.description"));
  FList->setToolTip(TranslateQ("backlinks.description"));
  FList->setUniformItemSizes(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(FCaption);
  layout->addWidget(FList);
  connect(FList, &QListWidget::itemClicked, this, &TBacklinksPanel::Choose);
  connect(FList, &QListWidget::itemActivated, this, &TBacklinksPanel::Choose);
  connect(&links, &TEntryLinks::Changed, this, &TBacklinksPanel::Refresh);
}

void TBacklinksPanel::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (FStale)
    Refresh();
}

void TBacklinksPanel::Refresh() {
  FStale = !isVisible();
  if (FStale) {
    FList->clear(); // no entry kept while nobody looks: it may go
    return;
  }
  FList->clear();
  const TEntryTreeNode *entry = FCurrent();
  if (!entry)
    return;
  // Reading every body at once would hold up the window for a large notebook (after opening
  // it, after each change of the tree): a few megabytes a turn until all are known.
  constexpr std::size_t SliceBytes = 4u << 20;
  if (!FLinks.ReadAhead(SliceBytes)) {
    FReading->start();
    return;
  }
  for (TEntryTreeNode *source : FLinks.Backlinks(*entry)) {
    auto *item = new QListWidgetItem(QString::fromStdString(source->Title), FList);
    item->setToolTip(PathText(*source));
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(source)));
  }
  if (FList->count() == 0) {
    auto *none = new QListWidgetItem(TranslateQ("backlinks.none"), FList);
    none->setFlags(Qt::NoItemFlags);
  }
}

void TBacklinksPanel::Choose(QListWidgetItem *item) {
  // Once the list is done with the click: going there fills the list afresh.
  if (auto *entry = static_cast<TEntryTreeNode *>(item->data(Qt::UserRole).value<void *>()))
    QTimer::singleShot(0, this, [this, entry] { emit EntryChosen(entry); });
}
