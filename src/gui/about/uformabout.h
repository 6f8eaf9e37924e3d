#pragma once
// The About window: picture, version, author line and the website link. Created once at start-up
// and shown modally by the About command; its texts are fixed, not from the catalogue.

#include <QDialog>

#include <memory>

namespace Ui {
class TFormAbout;
}

class TFormAbout : public QDialog {
  Q_OBJECT

public:
  explicit TFormAbout(QWidget *owner);
  ~TFormAbout() override;

  static const char *const WebsiteAddress;

  void FormCreate();
  void Button1Click();
  void Label3Click();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::unique_ptr<Ui::TFormAbout> FUi;
};
