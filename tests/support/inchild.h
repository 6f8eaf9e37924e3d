#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test process itself: a
// file-size limit, another user id, a crash.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs fn in a child process and gives its exit code: fn's result, 99 when it raised, 98 when the
// child did not exit normally.
int InChild(const std::function<int()> &fn);

// The names in folder, sorted.
std::vector<std::string> FolderListing(const std::filesystem::path &folder);
