#pragma once
// What the main window shows in place of the tree and the editor while it is locked: the
// notebook's name and a password field with an Unlock button. A notebook that has no password is
// only hidden; then the field is not shown and Unlock alone brings the notebook back.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TLockWidget;
}

class TLockWidget : public QWidget {
  Q_OBJECT

public:
  explicit TLockWidget(QWidget *parent = nullptr);
  ~TLockWidget() override;

  // Shows the notebook's name; asksPassword: whether the field is shown.
  void Prepare(const QString &notebookName, bool asksPassword);
  // The typed password in a string of its own; the field is wiped and emptied.
  QString TakePassword();
  // Puts the keyboard focus on the field (or on the button, without a field).
  void FocusInput();

signals:
  // Unlock was clicked or Enter pressed in the field.
  void UnlockRequested();

private:
  std::unique_ptr<Ui::TLockWidget> FUi;
};
