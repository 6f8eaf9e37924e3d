#include "gui/links/uentrylinkssetup.h"

#include "core/markdown/usynhighlightermarkdown.h"
#include "core/settings/usettings.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/links/ubacklinkspanel.h"
#include "gui/links/ueditorlinkclicks.h"
#include "gui/links/uentrylinks.h"
#include "gui/links/ulinkcompleter.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <exception>

namespace {

// Whether the backlinks list is shown: "1" (the default) or "0".
const char *const KBacklinksShownKey = "links.backlinks.shown";

void SetUpBacklinks(const TEntryLinksParts &parts, TEntryLinks *links) {
  // The tree and the list under it share the window's first pane.
  auto *pane = new QSplitter(Qt::Vertical);
  pane->setObjectName(QStringLiteral("FTreePane"));
  pane->setChildrenCollapsible(false);
  parts.Splitter->insertWidget(0, pane);
  pane->addWidget(parts.Tree);
  auto *panel = new TBacklinksPanel(*links, parts.Current, pane);
  pane->addWidget(panel);
  pane->setStretchFactor(0, 1);
  pane->setStretchFactor(1, 0);
  pane->setSizes({600, 140});
  parts.Splitter->setStretchFactor(0, 0);

  // After the window has shown the newly selected entry.
  auto *soon = new QTimer(panel);
  soon->setSingleShot(true);
  soon->setInterval(0);
  QObject::connect(soon, &QTimer::timeout, panel, &TBacklinksPanel::Refresh);
  QObject::connect(parts.Tree->selectionModel(), &QItemSelectionModel::selectionChanged, soon,
                   qOverload<>(&QTimer::start));
  QObject::connect(panel, &TBacklinksPanel::EntryChosen, parts.Window, parts.Select);

  auto *action = new QAction(TranslateQ("menu.view.backlinks"), parts.Window);
  action->setObjectName(QStringLiteral("ActionBacklinks"));
  action->setCheckable(true);
  action->setToolTip(TranslateQ("tooltip.backlinks"));
  action->setStatusTip(TranslateQ("tooltip.backlinks"));
  bool shown = true;
  try {
    shown = GetStoredValue(KBacklinksShownKey) != "0";
  } catch (const std::exception &) {
    // Without settings the list is shown.
  }
  action->setChecked(shown);
  panel->setVisible(shown);
  QObject::connect(action, &QAction::toggled, panel, [panel](bool show) {
    panel->setVisible(show);
    try {
      SetStoredValues({{KBacklinksShownKey, show ? "1" : "0"}});
    } catch (const std::exception &) {
      // The window has said once that settings cannot be stored.
    }
  });
  parts.ViewMenu->addAction(action);
  // Greyed while the window is locked, as every command but Exit.
  QObject::connect(&parts.Notebook, &TOpenNotebook::locked, action,
                   [action] { action->setEnabled(false); });
  QObject::connect(&parts.Notebook, &TOpenNotebook::unlocked, action,
                   [action] { action->setEnabled(true); });
}

} // namespace

TEntryLinks *SetUpEntryLinks(const TEntryLinksParts &parts) {
  auto *links = new TEntryLinks(parts.Notebook, parts.Binding, parts.Tree->model(), parts.Window);
  parts.Commands.SetLinks(links);
  QObject::connect(links, &TEntryLinks::Go, parts.Window, parts.Select);
  QObject::connect(links, &TEntryLinks::Broken, parts.Window,
                   [window = parts.Window](const QString &message) {
                     window->statusBar()->showMessage(message);
                   });

  // The editor: Ctrl+click, completion after "[[", and broken links coloured as such.
  new TEditorLinkClicks(parts.Editor, *links);
  new TLinkCompleter(parts.Editor, *links);
  if (auto *markdown = dynamic_cast<TSynMarkdownSyn *>(parts.Editor->Highlighter())) {
    markdown->SetEntryLinkCheck(
        [links](std::string_view link) { return links->Resolve(link) != nullptr; });
    QObject::connect(links, &TEntryLinks::Changed, parts.Editor, [editor = parts.Editor] {
      if (editor->isEnabled())
        editor->SetHighlighter(editor->Highlighter());
    });
  }

  // The preview: links to entries as links of its own, which it hands back when clicked.
  parts.Preview->SetMarkdownFilter(
      [links](const QString &markdown) { return links->PreviewMarkdown(markdown); });
  QObject::connect(parts.Preview, &TMarkdownPreview::EntryLinkClicked, links,
                   [links](const QString &written) { links->Follow(written.toStdString()); });
  QObject::connect(links, &TEntryLinks::Changed, parts.Preview, &TMarkdownPreview::Refilter);

  SetUpBacklinks(parts, links);
  return links;
}
