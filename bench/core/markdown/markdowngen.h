#pragma once
// The Markdown text of the benchmarks: a fixed mix of the constructs the highlighter knows, with
// non-ASCII text; the same bytes every run.

#include <cstddef>
#include <string>

// Exactly `bytes` long (the last character may be cut).
std::string MakeBenchMarkdown(std::size_t bytes);
