#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Wall-clock time less the time this thread waited on the run queue (the second field of
// /proc/thread-self/schedstat). Without that file, plain wall-clock time.
class TActiveClock {
public:
  TActiveClock() : FFd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~TActiveClock() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TActiveClock(const TActiveClock &) = delete;
  TActiveClock &operator=(const TActiveClock &) = delete;

  struct TReading {
    double Wall, Queued;
  };
  TReading Now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return {double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9, QueuedSeconds()};
  }

private:
  double QueuedSeconds() const {
    if (FFd < 0)
      return 0;
    char text[96];
    const ssize_t n = ::pread(FFd, text, sizeof text - 1, 0);
    if (n <= 0)
      return 0;
    text[n] = '\0';
    unsigned long long running = 0, queued = 0;
    if (std::sscanf(text, "%llu %llu", &running, &queued) != 2)
      return 0;
    return double(queued) * 1e-9;
  }
  int FFd;
};

// Active and wall-clock seconds of one batch.
struct TSample {
  double Active = 0, Wall = 0;
};

TSample TimeBatch(const TActiveClock &clock, const TBenchOp &op, long batch) {
  TSample s;
  auto add = [&s](const TActiveClock::TReading &a, const TActiveClock::TReading &b) {
    s.Wall += b.Wall - a.Wall;
    s.Active += (b.Wall - a.Wall) - (b.Queued - a.Queued);
  };
  if (!op.Reset) {
    const auto start = clock.Now();
    for (long i = 0; i < batch; ++i)
      op.Run();
    add(start, clock.Now());
    return s;
  }
  for (long i = 0; i < batch; ++i) {
    const auto start = clock.Now();
    op.Run();
    add(start, clock.Now());
    op.Reset();
  }
  return s;
}

double Median(std::vector<double> v) {
  if (v.empty())
    return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TFigure {
  std::string Kind, Name;
  TBenchOpFactory Ours, Reference; // no Reference for a throughput
  double UnitsPerOp = 0;
  TBenchOptions Options;
  std::vector<double> Values; // per-pair ratios, or per-round throughputs
  bool Failed = false;
};

std::vector<std::unique_ptr<TFigure>> &Figures() {
  static std::vector<std::unique_ptr<TFigure>> figures;
  return figures;
}

std::string FormatSeconds(double s) {
  char text[32];
  if (s >= 1)
    std::snprintf(text, sizeof text, "%.3gs", s);
  else if (s >= 1e-3)
    std::snprintf(text, sizeof text, "%.3gms", s * 1e3);
  else
    std::snprintf(text, sizeof text, "%.3gus", s * 1e6);
  return text;
}

std::string FormatRate(double bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, " %.3gGB/s", bytesPerSecond / 1e9);
  return text;
}

// One run of a figure: its operations are built, warmed up and timed once to fix the batch, then
// measured for as many rounds as Google Benchmark asks (Iterations = the figure's rounds). The
// reported time is ours per operation; the label carries the figure and the sides' medians.
void RunFigure(benchmark::State &state, TFigure &figure) {
  const TActiveClock clock;
  TBenchOp ours, reference;
  long batch = 1;
  try {
    ours = figure.Ours();
    if (figure.Reference)
      reference = figure.Reference();
    // The first run of each side warms caches and allocators; when it is short, a second one
    // gives the time that fixes the batch.
    auto once = [&](const TBenchOp &op) {
      const double first = TimeBatch(clock, op, 1).Active;
      return first < figure.Options.MinBatchSeconds ? TimeBatch(clock, op, 1).Active : first;
    };
    const double first = once(ours);
    const double fastest = figure.Reference ? std::min(first, once(reference)) : first;
    if (fastest > 0 && fastest < figure.Options.MinBatchSeconds)
      batch = std::lround(std::ceil(figure.Options.MinBatchSeconds / fastest));
  } catch (const std::exception &e) {
    figure.Failed = true;
    state.SkipWithError(e.what());
  }
  std::vector<double> oursTimes, referenceTimes, values;
  double wall = 0, active = 0; // of both sides, to show how much of the time others took
  long round = 0;
  for (auto _ : state) {
    try {
      TSample o, r;
      if (!figure.Reference) {
        o = TimeBatch(clock, ours, batch);
      } else if (round % 2 == 0) {
        o = TimeBatch(clock, ours, batch);
        r = TimeBatch(clock, reference, batch);
      } else {
        // Each side goes first every other round, so neither always inherits the other's caches.
        r = TimeBatch(clock, reference, batch);
        o = TimeBatch(clock, ours, batch);
      }
      const double perOp = o.Active / double(batch);
      if (figure.Reference) {
        values.push_back(o.Active / r.Active);
        referenceTimes.push_back(r.Active / double(batch));
      } else {
        values.push_back(figure.UnitsPerOp / perOp);
      }
      oursTimes.push_back(perOp);
      wall += o.Wall + r.Wall;
      active += o.Active + r.Active;
      state.SetIterationTime(perOp);
      ++round;
    } catch (const std::exception &e) {
      figure.Failed = true;
      state.SkipWithError(e.what());
      break;
    }
  }
  if (values.empty())
    return;
  figure.Values.insert(figure.Values.end(), values.begin(), values.end());
  std::sort(values.begin(), values.end());
  const double oursMedian = Median(oursTimes);
  std::string label = "ours " + FormatSeconds(oursMedian);
  if (figure.Options.BytesPerOp > 0)
    label += FormatRate(figure.Options.BytesPerOp / oursMedian);
  if (figure.Reference) {
    const double referenceMedian = Median(referenceTimes);
    label += ", reference " + FormatSeconds(referenceMedian);
    if (figure.Options.BytesPerOp > 0)
      label += FormatRate(figure.Options.BytesPerOp / referenceMedian);
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "; batch %ld, wall/active %.2f; %s %.3f (%zu rounds, %.3f to %.3f)", batch,
                active > 0 ? wall / active : 0.0, figure.Kind.c_str(), Median(values),
                values.size(), values.front(), values.back());
  state.SetLabel(label + text);
}

void AddFigure(std::unique_ptr<TFigure> figure) {
  TFigure &f = *figure;
  Figures().push_back(std::move(figure));
  benchmark::RegisterBenchmark((f.Kind + "/" + f.Name).c_str(),
                               [&f](benchmark::State &state) { RunFigure(state, f); })
      ->Iterations(std::max(1, f.Options.Rounds))
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

} // namespace

void AddRatio(const std::string &name, TBenchOpFactory ours, TBenchOpFactory reference,
              TBenchOptions options) {
  auto f = std::make_unique<TFigure>();
  f->Kind = "ratio";
  f->Name = name;
  f->Ours = std::move(ours);
  f->Reference = std::move(reference);
  f->Options = options;
  AddFigure(std::move(f));
}

void AddThroughput(const std::string &name, double unitsPerOp, TBenchOpFactory op,
                   TBenchOptions options) {
  auto f = std::make_unique<TFigure>();
  f->Kind = "throughput";
  f->Name = name;
  f->Ours = std::move(op);
  f->UnitsPerOp = unitsPerOp;
  f->Options = options;
  AddFigure(std::move(f));
}

void ReportFigure(const std::string &kind, const std::string &name, double value) {
  std::printf("%s %s %.3f\n", kind.c_str(), name.c_str(), value);
  std::fflush(stdout);
  if (const char *file = std::getenv("HUSHLEAF_BENCH_SUMMARY")) {
    if (FILE *f = std::fopen(file, "a")) {
      std::fprintf(f, "%s %s %.3f\n", kind.c_str(), name.c_str(), value);
      std::fclose(f);
    }
  }
}

namespace {

// Set before main, so that it holds for all a program does, figures measured before
// RunBenchmarks and the threads they start included:
// - freed memory stays in the process for the next round: the first touch of fresh pages costs
//   anything from a tenth of a microsecond to tens of microseconds per 4 KiB page, depending on
//   what the rest of the machine (and the host under it) is doing, and would swamp the work;
// - one arena for every thread: a thread's own arena gives its large blocks back whenever they
//   are freed, so work done on a thread (a window's reader) would meet fresh pages every round
//   while the reference beside it reuses warm ones.
const bool FreedMemoryKeptWarm = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_ARENA_MAX, 1);
  return true;
}();

} // namespace

int RunBenchmarks(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  int status = 0;
  for (const auto &figure : Figures()) {
    if (figure->Failed) {
      std::fprintf(stderr, "%s %s: failed\n", figure->Kind.c_str(), figure->Name.c_str());
      status = 1;
    } else if (!figure->Values.empty()) {
      ReportFigure(figure->Kind, figure->Name, Median(figure->Values));
    }
  }
  return status;
}
