// TMainForm: the Markdown preview beside the editor, toggled from the View menu. It follows the
// editor as the user types (TMarkdownPreview::Follow).
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/uentrytreenode.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>

void TMainForm::SetUpPreview() {
  FPreview = new TMarkdownPreview(ui->FSplitter);
  FPreview->setObjectName(QStringLiteral("FPreview"));
  ui->FSplitter->addWidget(FPreview);
  ui->FSplitter->setStretchFactor(2, 1);
  FPreview->hide();
  connect(FPreview, &TMarkdownPreview::LinkClicked, this,
          [this](const QUrl &url) { FSeam->OpenUrl(this, url); });
  // The address of the link under the pointer, as browsers show it; gone with the pointer.
  connect(FPreview, &TMarkdownPreview::LinkHovered, this,
          [this, shown = QString()](const QString &address) mutable {
            if (!address.isEmpty())
              statusBar()->showMessage(address);
            else if (statusBar()->currentMessage() == shown)
              statusBar()->clearMessage(); // a message given since stays
            shown = address;
          });

  FPreview->Follow(ui->FEditor);
  // The shown entry's images; the bytes are read where they lie, not copied.
  FPreview->SetAttachmentSource([this](const QString &name) {
    const TAttachment *attachment =
        FCurrentEntry ? FindAttachment(*FCurrentEntry, name.toStdString()) : nullptr;
    if (!attachment || !IsImageMediaType(attachment->MediaType))
      return QByteArray();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(attachment->Data.data()),
                                   static_cast<qsizetype>(attachment->Data.size()));
  });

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
  if (!show)
    return;
  FPreview->UpdateNow();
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
