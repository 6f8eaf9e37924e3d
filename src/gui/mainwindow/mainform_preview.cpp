// TMainForm: the Markdown preview beside the editor, toggled from the View menu. It follows the
// editor as the user types: at once for an ordinary entry, after a short pause for a large one,
// so typing stays quick.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace {

// Entries up to this many characters are rendered on every change; longer ones once typing
// pauses for PreviewPause.
constexpr int ImmediatePreviewLimit = 20000;
constexpr int PreviewPauseMs = 300;

} // namespace

void TMainForm::SetUpPreview() {
  FPreview = new TMarkdownPreview(ui->FSplitter);
  FPreview->setObjectName(QStringLiteral("FPreview"));
  ui->FSplitter->addWidget(FPreview);
  ui->FSplitter->setStretchFactor(2, 1);
  FPreview->hide();
  connect(FPreview, &TMarkdownPreview::LinkClicked, this,
          [this](const QUrl &url) { FSeam->OpenUrl(this, url); });

  FPreviewTimer = new QTimer(this);
  FPreviewTimer->setSingleShot(true);
  FPreviewTimer->setInterval(PreviewPauseMs);
  connect(FPreviewTimer, &QTimer::timeout, this, &TMainForm::UpdatePreview);
  connect(ui->FEditor, &QPlainTextEdit::textChanged, this, &TMainForm::SchedulePreview);
  connect(ui->FEditor, &THushleafEditor::TextComplete, this, &TMainForm::SchedulePreview);

  ActionPreview = new QAction(this);
  ActionPreview->setObjectName(QStringLiteral("ActionPreview"));
  ActionPreview->setCheckable(true);
  ActionPreview->setText(TranslateQ("menu.view.preview"));
  ActionPreview->setToolTip(TranslateQ("tooltip.preview"));
  ActionPreview->setStatusTip(TranslateQ("tooltip.preview"));
  ActionPreview->setShortcut(
      QKeySequence::fromString(QStringLiteral("Ctrl+Shift+M"), QKeySequence::PortableText));
  ActionPreview->setShortcutContext(Qt::WindowShortcut);
  addAction(ActionPreview);
  connect(ActionPreview, &QAction::toggled, this, &TMainForm::ActionPreviewExecute);

  auto *menu = new QMenu(TranslateQ("menu.view"), this);
  menu->setObjectName(QStringLiteral("MenuView"));
  menu->addAction(ActionPreview);
  ui->MainMenu1->insertMenu(ui->MenuTools->menuAction(), menu);
}

void TMainForm::ActionPreviewExecute() {
  const bool show = ActionPreview->isChecked();
  FPreview->setVisible(show);
  if (!show) {
    FPreviewTimer->stop();
    return;
  }
  UpdatePreview();
  // Shown for the first time: it takes half of the editor's room (before the window first shows,
  // the splitter has no sizes yet and the room is the window's).
  QList<int> sizes = ui->FSplitter->sizes();
  const int at = ui->FSplitter->indexOf(FPreview);
  const int editor = ui->FSplitter->indexOf(ui->FEditor);
  if (sizes.value(at) == 0) {
    int room = sizes.value(editor);
    if (room == 0)
      room = std::max(2, width() - sizes.value(0) - 2 * ui->FSplitter->handleWidth());
    sizes[at] = room / 2;
    sizes[editor] = room - room / 2;
    ui->FSplitter->setSizes(sizes);
  }
}

void TMainForm::SchedulePreview() {
  if (!ActionPreview || !ActionPreview->isChecked())
    return;
  if (ui->FEditor->document()->characterCount() <= ImmediatePreviewLimit)
    UpdatePreview();
  else
    FPreviewTimer->start();
}

void TMainForm::UpdatePreview() {
  FPreviewTimer->stop();
  // A long text still arriving in the editor: its end schedules the preview again.
  if (ui->FEditor->Loading())
    return;
  FPreview->ShowMarkdown(FCurrentEntry ? ui->FEditor->toPlainText() : QString());
}
