/*
 * Answers the program's questions to the user with real Qt dialogs. Each call builds its dialog on
 * the stack, runs it modally and translates the outcome into the program's own types. The SetUp
 * methods fill a box without running it, which keeps its contents apart from the waiting. Calls
 * that return bool write their output argument only on success, so a cancelled dialog leaves the
 * caller's value as it was; the password calls are passed on to functions of their own.
 */
#include "gui/dialogs/udesktopseam.h"

#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/dialogs/ufiledialoglocale.h"
#include "gui/dialogs/upasswordpromptform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
  case TMsgKind::Error:
    return QMessageBox::Critical;
  case TMsgKind::Warning:
    return QMessageBox::Warning;
  case TMsgKind::Information:
    return QMessageBox::Information;
  case TMsgKind::Confirmation:
    return QMessageBox::Question;
  }
  // Reached only by a value outside the enumeration, since the switch covers each kind.
  return QMessageBox::NoIcon;
}

// Anything but Yes, No or OK counts as Cancel, including a box closed without a button.
TMsgAnswer AnswerOf(int button) {
  switch (button) {
  case QMessageBox::Yes:
    return TMsgAnswer::Yes;
  case QMessageBox::No:
    return TMsgAnswer::No;
  case QMessageBox::Ok:
    return TMsgAnswer::OK;
  default:
    return TMsgAnswer::Cancel;
  }
}

// Shared by opening and saving. On entry fileName is the proposed name, on success the chosen
// path.
bool RunFileDialog(QWidget *parent, const TFileDialogOptions &options, bool save,
                   QString &fileName) {
  QFileDialog dialog(parent, options.Title, options.Directory, options.Filter);
  UseInterfaceLocale(dialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must allow a name that does not exist yet, while opening requires an existing file or
  // folder. With save set, options.Folder does not change the mode.
  dialog.setFileMode(save             ? QFileDialog::AnyFile
                     : options.Folder ? QFileDialog::Directory
                                      : QFileDialog::ExistingFile);
  if (options.Folder)
    dialog.setOption(QFileDialog::ShowDirsOnly);
  if (save)
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(options.DefaultExtension);
  if (!fileName.isEmpty())
    dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.first().isEmpty())
    return false;
  fileName = files.first();
  return true;
}

} // namespace

void TDesktopSeam::SetUpMessageBox(QMessageBox &box, TMsgKind kind, const QString &title,
                                   const QString &text, TMsgButtons buttons,
                                   TMsgDefault defaultButton) {
  // Matters only for the boxes with Yes and No; any default other than No selects Yes.
  const QMessageBox::StandardButton yesOrNo =
      defaultButton == TMsgDefault::No ? QMessageBox::No : QMessageBox::Yes;
  box.setIcon(IconOf(kind));
  // An empty title leaves Qt's own caption (the application's name).
  box.setWindowTitle(title);
  box.setText(text);
  switch (buttons) {
  case TMsgButtons::OK:
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    break;
  case TMsgButtons::YesNo:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(yesOrNo);
    // Escape answers No even where Yes is the default button.
    box.setEscapeButton(QMessageBox::No);
    break;
  case TMsgButtons::YesNoCancel:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(yesOrNo);
    box.setEscapeButton(QMessageBox::Cancel);
    break;
  }
}

TMsgAnswer TDesktopSeam::MessageBox(QWidget *parent, TMsgKind kind, const QString &title,
                                    const QString &text, TMsgButtons buttons,
                                    TMsgDefault defaultButton) {
  QMessageBox box(parent);
  SetUpMessageBox(box, kind, title, text, buttons, defaultButton);
  const int result = box.exec();
  // Closing a Yes/No box from the title bar counts as No; a box with OK can only say OK.
  if (result != QMessageBox::Yes && result != QMessageBox::No && result != QMessageBox::Ok) {
    if (buttons == TMsgButtons::OK)
      return TMsgAnswer::OK;
    if (buttons == TMsgButtons::YesNo)
      return TMsgAnswer::No;
  }
  // A Yes/No/Cancel box that was closed also arrives here and becomes Cancel.
  return AnswerOf(result);
}

bool TDesktopSeam::AskText(QWidget *parent, const QString &caption, const QString &prompt,
                           const QString &defaultText, QString &text) {
  QInputDialog dialog(parent);
  SetUpInputBox(dialog, caption, prompt, defaultText);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  text = dialog.textValue();
  return true;
}

void TDesktopSeam::SetUpInputBox(QInputDialog &dialog, const QString &caption,
                                 const QString &prompt, const QString &defaultText) {
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(defaultText);
  // Qt sizes the box by its contents alone, which cuts a long caption in the title bar; window
  // managers set titles in a bolder face and put their buttons beside them. The field takes a
  // long entry title whole.
  QFont titleFont = dialog.font();
  titleFont.setBold(true);
  const QFontMetrics title(titleFont), text(dialog.font());
  // The widest of three needs wins. A bold caption of 200 pixels asks for 200 * 5 / 4 + 160 = 410,
  // a default text of 300 for 380, and an average character of 7 for 448, so the box gets 448 and
  // its field 408.
  const int width =
      std::max({title.horizontalAdvance(caption) * 5 / 4 + 160,
                text.horizontalAdvance(defaultText) + 80, text.averageCharWidth() * 64});
  // The box's layout sets its own minimum size when it shows: the field carries the width.
  dialog.setMinimumWidth(width);
  if (auto *field = dialog.findChild<QLineEdit *>())
    field->setMinimumWidth(width - 40);
}

// Also opens local files, such as the copy of an attachment, in the desktop's program for their
// type.
void TDesktopSeam::OpenUrl(QWidget *, const QUrl &url) {
  // A failure to start the browser is the desktop's to report.
  QDesktopServices::openUrl(url);
}

bool TDesktopSeam::OpenFileName(QWidget *parent, const TFileDialogOptions &options,
                                QString &fileName) {
  return RunFileDialog(parent, options, false, fileName);
}

bool TDesktopSeam::SaveFileName(QWidget *parent, const TFileDialogOptions &options,
                                QString &fileName) {
  return RunFileDialog(parent, options, true, fileName);
}

QList<QAbstractButton *> TDesktopSeam::SetUpChoiceBox(QMessageBox &box, TMsgKind kind,
                                                      const QString &title, const QString &text,
                                                      const QStringList &buttons, int defaultButton,
                                                      int escapeButton) {
  box.setIcon(IconOf(kind));
  box.setWindowTitle(title);
  box.setText(text);
  QList<QAbstractButton *> made;
  for (const QString &caption : buttons) {
    // One role for all keeps the buttons in the order given instead of the platform's order of
    // roles.
    QPushButton *button = box.addButton(caption, QMessageBox::ActionRole);
    made.append(button);
  }
  // The cast holds because each button in the list was made by addButton above. An index out of
  // range, such as -1, sets no default and leaves the choice to Qt.
  if (defaultButton >= 0 && defaultButton < made.size())
    box.setDefaultButton(static_cast<QPushButton *>(made[defaultButton]));
  if (escapeButton >= 0 && escapeButton < made.size())
    box.setEscapeButton(made[escapeButton]);
  return made;
}

int TDesktopSeam::AskChoice(QWidget *parent, TMsgKind kind, const QString &title,
                            const QString &text, const QStringList &buttons, int defaultButton,
                            int escapeButton) {
  QMessageBox box(parent);
  const QList<QAbstractButton *> made =
      SetUpChoiceBox(box, kind, title, text, buttons, defaultButton, escapeButton);
  box.exec();
  const int index = static_cast<int>(made.indexOf(box.clickedButton()));
  // If the box closes without one of these buttons, clickedButton() is not in the list and the
  // search gives -1; the caller then gets escapeButton exactly as passed in.
  return index >= 0 ? index : escapeButton;
}

bool TDesktopSeam::ChooseItem(QWidget *parent, const QString &title, const QString &prompt,
                              const QStringList &items, int &index) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(false);
  // The items must be in place before this, as the text selects one of them. An index out of range
  // preselects nothing.
  if (index >= 0 && index < items.size())
    dialog.setTextValue(items[index]);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  // The dialog gives back a text, not a position, so the index is looked up and the first item
  // with that text counts.
  const int chosen = static_cast<int>(items.indexOf(dialog.textValue()));
  if (chosen < 0)
    return false;
  index = chosen;
  return true;
}

bool TDesktopSeam::AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                               QString &password, const QString &fileName, const QString &failure) {
  // The leading :: picks the free function; without it the method would call itself.
  return ::AskPassword(parent, title, prompt, password, fileName, failure);
}

bool TDesktopSeam::AskNewPassword(QWidget *parent, const QString &title, QString &password) {
  return ::AskNewPassword(parent, title, password);
}
