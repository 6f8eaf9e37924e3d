// The program's window for the cold benchmarks: main.cpp's start-up with a dialog seam whose
// password prompt reads the answer from an inherited descriptor (never from the command line or
// the environment, which other users can read), and two more descriptors: a byte is written to
// the first once the window shows the notebook's tree, and a byte read from the second closes the
// window as the user would. Built for the benchmarks only; the program has no such seam.
//
//   coldwindow PASSWORD_FD SHOWN_FD CLOSE_FD NOTEBOOK
#include "core/security/usecurity.h"
#include "gui/about/uformabout.h"
#include "gui/dialogs/udesktopseam.h"
#include "gui/mainwindow/mainform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class TColdSeam : public TDesktopSeam {
public:
  explicit TColdSeam(int passwordFd) : FPasswordFd(passwordFd) {}
  bool AskPassword(QWidget *, const QString &, const QString &, QString &password, const QString &,
                   const QString &) override {
    std::string line;
    char c = 0;
    while (::read(FPasswordFd, &c, 1) == 1 && c != '\n')
      line += c;
    password = QString::fromStdString(line);
    return !line.empty();
  }

private:
  int FPasswordFd;
};

// Writes the byte once the tree's rows have been painted with the notebook open.
class TShownSignal : public QObject {
public:
  TShownSignal(TMainForm &form, int fd) : FForm(form), FFd(fd) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint && !FSent && !FForm.FileName().isEmpty()) {
      FSent = true;
      // After this paint is done.
      QTimer::singleShot(0, this, [this] {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(FFd, &byte, 1);
      });
    }
    return false;
  }

private:
  TMainForm &FForm;
  int FFd;
  bool FSent = false;
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 5)
    return 2;
  HardenProcess();
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Hushleaf"));
  const int closeFd = std::atoi(argv[3]);

  TColdSeam seam(std::atoi(argv[1]));
  TMainForm mainForm(&seam, {QString::fromLocal8Bit(argv[4])});
  TFormAbout about(&mainForm);
  TShownSignal shown(mainForm, std::atoi(argv[2]));
  auto *tree = mainForm.findChild<QAbstractItemView *>(QStringLiteral("FTreeView"));
  if (!tree)
    return 2;
  tree->viewport()->installEventFilter(&shown);
  QSocketNotifier closeRequest(closeFd, QSocketNotifier::Read);
  QObject::connect(&closeRequest, &QSocketNotifier::activated, &mainForm, [&] {
    closeRequest.setEnabled(false);
    mainForm.close();
  });
  mainForm.show();
  return QApplication::exec();
}
