// TMainForm: names and descriptions that screen readers announce for the window's controls,
// from the catalogue.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/uaccessibletexts.h"
#include "gui/preview/umarkdownpreview.h"

#include <QToolBar>

void TMainForm::SetUpAccessibility() {
  SetAccessibleTexts(ui->FTreeView, "access.tree.name", "access.tree.description");
  SetAccessibleTexts(ui->FEditor, "access.editor.name", "access.editor.description");
  if (FPreview)
    SetAccessibleTexts(FPreview, "access.preview.name", "access.preview.description");
  SetAccessibleTexts(ui->FToolBar, "access.toolbar.name", nullptr);
}
