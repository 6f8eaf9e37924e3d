#pragma once
// Shared driver for the benchmark programs. A program adds its figures, then calls RunBenchmarks
// from main; every figure runs as one Google Benchmark (so --benchmark_filter, the console table
// and the JSON output work as usual) and ends as one summary line "<kind> <name> <value>", which
// bench/run-all.sh gathers at the end of `make bench`.
//
// A ratio is measured from interleaved pairs: round after round, a small batch of ours and then a
// batch of the reference (the order swapped every other round), so that both sides of a pair see
// the same load; the figure is the median of the per-pair ratios. Times are the active time of
// the measuring thread: wall-clock time less the time it sat runnable on the scheduler's queue
// while other programs had the cores. Waiting for the disk or for another thread of ours still
// counts; losing the core to someone else's build does not.
//
// On the console a figure's line shows ours per operation as the time (Google Benchmark's CPU
// column counts whole rounds of both sides), and a label with both sides' medians, the batch, how
// much longer the rounds took in wall-clock time than in active time (how busy the machine was),
// the figure and the spread of the per-pair values.
//
// For a window benchmark: build the window, its notebook and the dialog seam's answers in the
// factory; let Run trigger the action and process events until the window is idle, and Reset undo
// it. Create the QApplication before RunBenchmarks. A figure over several commands can rotate
// through them in Run, both sides in step, so the per-pair ratios are per-command ratios.

#include <functional>
#include <string>

// One measured operation. Run is timed; Reset, when set, runs untimed after every Run to put
// things back (undo a command, clear an editor) so that the next Run does the same work.
struct TBenchOp {
  std::function<void()> Run;
  std::function<void()> Reset;
};

// Builds the operation, with its data, when its figure runs (not when it is added), and the
// operation is dropped when the figure is done, so a program holds one figure's data at a time.
using TBenchOpFactory = std::function<TBenchOp()>;

struct TBenchOptions {
  // Pairs (or single samples of a throughput) measured per run of the figure.
  int Rounds = 25;
  // A side's batch repeats its operation until the faster side takes about this long; the batch
  // is then fixed for every round.
  double MinBatchSeconds = 0.002;
  // Bytes one operation handles: shown as a rate on the console when set.
  double BytesPerOp = 0;
};

// "ratio <name> <median of ours / reference>": below 1 means we are faster.
void AddRatio(const std::string &name, TBenchOpFactory ours, TBenchOpFactory reference,
              TBenchOptions options = {});

// "throughput <name> <median of units per second>", for one operation that handles unitsPerOp.
void AddThroughput(const std::string &name, double unitsPerOp, TBenchOpFactory op,
                   TBenchOptions options = {});

// Runs the benchmarks selected on the command line (figures and any plain BENCHMARK()s), then
// prints the summary line of every figure that ran. Returns nonzero when a figure failed.
int RunBenchmarks(int argc, char **argv);

// Prints one summary line the same way, for figures measured outside the driver (memory). The
// line goes to standard output and is appended to the file HUSHLEAF_BENCH_SUMMARY names.
void ReportFigure(const std::string &kind, const std::string &name, double value);
