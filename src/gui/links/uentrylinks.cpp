/*
 * Answers questions about links between entries from an index that is refreshed on demand. Signals
 * of the tree model drop the index's knowledge and the cached targets, while typing marks just the
 * body of the edited entry. The index reaches the notebook through Root(), so it sees typed text
 * too. Changed goes out through a zero timer after tree changes and replaced bodies, but not after
 * typing.
 */
#include "gui/links/uentrylinks.h"

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/links/ulinkedtreestep.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The most titles a delete question lists; the rest are counted.
constexpr std::size_t KListedTitles = 5;

// Brackets and backslashes of a title as Markdown text.
std::string MarkdownLabel(const std::string &text) {
  std::string out;
  for (const char c : text) {
    // Working byte by byte is fine for UTF-8, as the escaped characters are ASCII and do not occur
    // inside a longer sequence. "a[1]_b" becomes "a\[1\]\_b".
    if (c == '\\' || c == '[' || c == ']' || c == '*' || c == '_' || c == '`')
      out += '\\';
    out += c;
  }
  return out;
}

} // namespace

TEntryLinks::TEntryLinks(TOpenNotebook &notebook, TEditorBinding &binding, QAbstractItemModel *tree,
                         QObject *parent)
    : QObject(parent), FNotebook(notebook), FBinding(binding),
      FIndex([this]() -> const TEntryTreeNode & { return Root(); }),
      FChangedSoon(new QTimer(this)) {
  // Starting a running timer again just restarts it, so a burst of changes gives one Changed, sent
  // when control is back in the event loop.
  FChangedSoon->setSingleShot(true);
  FChangedSoon->setInterval(0);
  connect(FChangedSoon, &QTimer::timeout, this, &TEntryLinks::Changed);
  connect(tree, &QAbstractItemModel::modelReset, this, &TEntryLinks::TreeChanged);
  connect(tree, &QAbstractItemModel::layoutChanged, this, &TEntryLinks::TreeChanged);
  connect(tree, &QAbstractItemModel::rowsInserted, this, &TEntryLinks::TreeChanged);
  connect(tree, &QAbstractItemModel::rowsRemoved, this, &TEntryLinks::TreeChanged);
  connect(tree, &QAbstractItemModel::rowsMoved, this, &TEntryLinks::TreeChanged);
  connect(tree, &QAbstractItemModel::dataChanged, this, &TEntryLinks::TreeChanged);
  // A typed body is read again when it is next needed; the model has it by then (Root()).
  connect(&binding, &TEditorBinding::Edited, this,
          [this] { FIndex.BodyChanged(FBinding.Entry()); });
}

TEntryLinks::~TEntryLinks() = default;

const TEntryTreeNode &TEntryLinks::Root() const {
  // Model() copies what was typed into the model first.
  return *FNotebook.Document().Model().Root();
}

// The index and the targets go at once, since they may refer to entries that have left the tree.
// Listeners hear of it later, when the model has finished its change.
void TEntryLinks::TreeChanged() {
  FIndex.TreeChanged();
  FTargets.clear();
  FChangedSoon->start();
}

TEntryTreeNode *TEntryLinks::Resolve(std::string_view written) {
  // Text with several links resolves by its first; text with none gives null.
  const std::vector<TEntryLink> links = FindEntryLinks(written);
  return links.empty() ? nullptr : FIndex.Resolve(links.front());
}

std::vector<TEntryTreeNode *> TEntryLinks::Backlinks(const TEntryTreeNode &entry) {
  return FIndex.Backlinks(entry);
}

QStringList TEntryLinks::Targets() {
  // An empty list doubles as the sign for "not made yet", so a notebook without linkable entries
  // is walked again on each call.
  if (FTargets.isEmpty()) {
    const TEntryTitleIndex &titles = FIndex.Titles();
    std::vector<const TEntryTreeNode *> stack{&Root()};
    while (!stack.empty()) {
      const TEntryTreeNode *node = stack.back();
      stack.pop_back();
      for (int i = node->ChildCount() - 1; i >= 0; --i) {
        const TEntryTreeNode *child = node->GetChild(i);
        // A title with a line break cannot be linked.
        if (child->Title.find('\n') == std::string::npos)
          FTargets << QString::fromStdString(titles.TargetFor(*child));
        stack.push_back(child);
      }
    }
    // The order of the walk is lost here and does not matter. Equal targets are merged by exact
    // spelling, so "Plan" and "plan" both stay.
    FTargets.sort(Qt::CaseInsensitive);
    FTargets.removeDuplicates();
  }
  return FTargets;
}

QString TEntryLinks::DeleteQuestion(const TEntryTreeNode &entry) {
  const std::vector<TEntryTreeNode *> sources = FIndex.BacklinksInto(entry);
  if (sources.empty())
    return TranslateQ("dialog.deletenode.message");
  std::string titles;
  for (std::size_t i = 0; i < std::min(sources.size(), KListedTitles); ++i)
    titles += "\n\u2022 " + sources[i]->Title;
  // With 7 linking entries, 5 are listed, the extra line says 2, and the count in the question is
  // still 7.
  if (sources.size() > KListedTitles) {
    const auto more = static_cast<long long>(sources.size() - KListedTitles);
    titles += "\n" + TranslatePlural("dialog.deletenode.linked.more", more, {std::to_string(more)});
  }
  const auto count = static_cast<long long>(sources.size());
  return QString::fromStdString(
      TranslatePlural("dialog.deletenode.linked", count, {std::to_string(count), titles}));
}

QUndoCommand *TEntryLinks::KeepingLinks(TEntryTreeNode &entry, const std::string *newTitle,
                                        QUndoCommand *change) {
  // Call this before change is carried out: the rewrite looks at the tree as it stands, and
  // newTitle brings the title to come. The caller must use the returned step in place of change,
  // which may now be wrapped in it.
  TLinkRewrite rewrite(Root(), entry, newTitle);
  if (rewrite.Empty())
    return change;
  return new TLinkedTreeStep(change, std::move(rewrite), *this);
}

void TEntryLinks::ReplaceBodies(
    const std::vector<std::pair<TEntryTreeNode *, std::string>> &bodies) {
  // What was typed goes in first, so that showing the new body does not put the old one back.
  FBinding.Commit();
  TDataModel &model = FNotebook.Document().Model();
  bool shown = false;
  for (const auto &[entry, text] : bodies) {
    model.SetNodeContent(entry, text);
    FIndex.BodyChanged(entry);
    // The editor is loaded once, after the loop, and just when its own entry was among those
    // replaced; otherwise it would go on showing the old text.
    shown = shown || entry == FBinding.Entry();
  }
  if (shown)
    FBinding.Show(FBinding.Entry());
  // The targets are kept, as they depend on titles and the tree and not on bodies.
  FChangedSoon->start();
}

QString TEntryLinks::PreviewMarkdown(const QString &markdown) {
  if (!markdown.contains(QStringLiteral("[[")))
    return markdown;
  const std::string text = markdown.toStdString();
  const std::vector<TEntryLink> links = FindEntryLinks(text);
  std::string out;
  // Marks how far text has been copied to out. For "See [[Plan]].", the link spans 4 to 12: "See "
  // is copied, the new link is added, copied becomes 12, and the tail adds ".". A link that is
  // passed over leaves it unmoved, so its text goes along with the next piece.
  std::size_t copied = 0;
  for (const TEntryLink &link : links) {
    if (!FIndex.Resolve(link))
      continue; // stays as written: it leads nowhere
    out.append(text, copied, link.Begin - copied);
    const std::string target = text.substr(link.Begin, link.End - link.Begin);
    // The target is encoded with its brackets, so that decoding gives back the form Resolve takes.
    // Encoding also keeps a space or ")" in a title from ending the Markdown link early.
    out += "[" + MarkdownLabel(link.Label()) + "](" + TMarkdownPreview::EntryLinkScheme + ":" +
           QUrl::toPercentEncoding(QString::fromStdString(target)).toStdString() + ")";
    copied = link.End;
  }
  out.append(text, copied, std::string::npos);
  return QString::fromStdString(out);
}

void TEntryLinks::Follow(std::string_view written) {
  if (TEntryTreeNode *entry = Resolve(written)) {
    emit Go(entry);
    return;
  }
  // A string_view need not end in a null byte, so its length is passed along.
  emit Broken(TranslateFmtQ("status.link.broken",
                            QString::fromUtf8(written.data(), qsizetype(written.size()))));
}
