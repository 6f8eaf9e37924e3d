// The program entry: the application object, the main window (with a notebook named on the
// command line already open), then the event loop until the main window closes.
#include "core/security/usecurity.h"
#include "gui/about/uformabout.h"
#include "gui/dialogs/udesktopseam.h"
#include "gui/mainwindow/mainform.h"

#include <QApplication>

#include <csignal>

int main(int argc, char **argv) {
  // Before anything could hold a secret: no core file, no reading of our memory by other
  // processes, freed memory overwritten.
  HardenProcess();
  // Past a file-size limit a save then fails with "File too large" and says so, instead of the
  // signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  // Only the name: a display name would make Qt append " — Hushleaf" to our own titles.
  QApplication::setApplicationName(QStringLiteral("Hushleaf"));

  TDesktopSeam seam;
  TMainForm mainForm(&seam, QApplication::arguments().mid(1));
  // Hidden until the About command shows it; lives as long as the program. The window finds it
  // among its children.
  TFormAbout about(&mainForm);
  mainForm.show();
  return QApplication::exec();
}
