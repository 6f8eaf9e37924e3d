// Writes the manual page and the bash completion of hushleaf-cli, at build time, from the
// program's own command table and help texts.
// Usage: hushleaf-clidocs man VERSION DATE OUTFILE | hushleaf-clidocs bash-completion OUTFILE
#include "cli/uclidocs.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  std::string text, fileName;
  if (what == "man" && argc == 5) {
    text = CliManPage(argv[2], argv[3]);
    fileName = argv[4];
  } else if (what == "bash-completion" && argc == 3) {
    text = CliBashCompletion();
    fileName = argv[2];
  } else {
    std::fprintf(stderr, "usage: %s man VERSION DATE OUTFILE | %s bash-completion OUTFILE\n",
                 argv[0], argv[0]);
    return 2;
  }
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", fileName.c_str());
    return 1;
  }
  return 0;
}
