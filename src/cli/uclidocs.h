#pragma once
// The manual page and the bash completion of hushleaf-cli. Both are made at build time from the
// command table and from the texts the commands print for --help, so neither can drift from the
// program.

#include <string>

// The page in man(7) format; date and version go into its header line.
std::string CliManPage(const std::string &version, const std::string &date);
// A bash script that completes commands, each command's options, and files or folders for the
// options that take them.
std::string CliBashCompletion();
// One --help text (without its "usage:" line) as man(7) paragraphs: plain lines are filled into
// paragraphs, "  TAG  description" lines (with deeper-indented continuation lines) become tagged
// paragraphs, and an empty line ends either.
std::string HelpToRoff(const std::string &help);
