#pragma once
// Shared by the hushleaf-cli tests: running commands in-process or as the real program, and a
// notebook fixture with awkward titles and bodies.

#include "core/notebook/udatamodel.h"

#include <memory>
#include <string>
#include <vector>

struct TCliRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// RunCli with the given standard input.
TCliRun RunInProcess(const std::vector<std::string> &args, const std::string &input = "");

// The built hushleaf-cli with stdin fed from input. extraFd, when not -1, is a descriptor of this
// process given to the child under the same number. newSession runs it without a controlling
// terminal.
TCliRun RunProgram(const std::vector<std::string> &args, const std::string &input = "",
                   int extraFd = -1, bool newSession = true);

// A tree that tries the corners of paths, file names and the Markdown format: slashes, dots,
// shared titles, non-ASCII and empty titles, bodies that start with "# " or end without a line
// break.
std::unique_ptr<TDataModel> AwkwardModel();
// A small notebook: Work (milk body) > Plans; Home; Home.
std::unique_ptr<TDataModel> SmallModel();

void SaveModel(TDataModel &model, const std::string &fileName, const std::string &password);
std::unique_ptr<TDataModel> LoadModel(const std::string &fileName, const std::string &password);

// The tree below the root as text (the root's own title and body are not stored by notebooks):
// titles, bodies and order, without the identifiers.
std::string TreeText(const TEntryTreeNode &root);

// A file holding password and a line feed, readable by its owner alone.
std::string PasswordFile(const std::string &folder, const std::string &name,
                         const std::string &password);
