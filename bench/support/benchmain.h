#pragma once
// Shared driver for the benchmark programs. Each program registers its benchmarks as usual and
// calls RunBenchmarks from main with the figures it reports. A figure is computed from the median
// real time of the named benchmarks (their names as Google Benchmark prints them, without the
// "_median" suffix) and printed as one summary line; bench/run-all.sh gathers those lines at the
// end of `make bench`.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct TBenchFigure {
  std::string Kind; // "ratio", "throughput" or "memory"
  std::string Name;
  // Gets the median real time in seconds of every benchmark by name; returns the figure.
  std::function<double(const std::map<std::string, double> &medians)> Compute;
};

// Ours over the reference, both by median time: below 1 means we are faster.
TBenchFigure Ratio(const std::string &name, const std::string &ours, const std::string &reference);

// Runs the registered benchmarks, then prints "<kind> <name> <value>" for each figure, to standard
// output and appended to the file named by HUSHLEAF_BENCH_SUMMARY when that is set.
int RunBenchmarks(int argc, char **argv, const std::vector<TBenchFigure> &figures);

// Prints one summary line the same way, for figures measured outside Google Benchmark (memory).
void ReportFigure(const std::string &kind, const std::string &name, double value);
