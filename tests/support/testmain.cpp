// Shared main for the core tests: every test program starts with its own empty HOME so that nothing
// touches the real settings of whoever runs the tests. Widget tests bring their own main (they need
// a QApplication) and call the same helper.
#include "support/testmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

void UseFreshHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hushleaf-home-XXXXXX").string();
  if (mkdtemp(pattern.data()))
    setenv("HOME", pattern.c_str(), 1);
}

__attribute__((weak)) int main(int argc, char **argv) {
  UseFreshHome();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
