// main for the widget tests: a QApplication on the platform chosen by QT_QPA_PLATFORM (offscreen
// under ctest) and a fresh HOME, then every GoogleTest test.
#include "support/testmain.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  UseFreshHome();
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
