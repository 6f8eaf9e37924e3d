#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Console output as usual, plus the median real time of every benchmark that has one.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Medians;

  void ReportRuns(const std::vector<Run> &reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median")
          Medians[name] = seconds;
      } else if (!Medians.count(name) || !FSawAggregate.count(name)) {
        // Without repetitions there is no aggregate: the single run is the median.
        Medians[name] = seconds;
      }
      if (run.run_type == Run::RT_Aggregate)
        FSawAggregate[name] = true;
    }
  }

private:
  std::map<std::string, bool> FSawAggregate;
};

} // namespace

TBenchFigure Ratio(const std::string &name, const std::string &ours, const std::string &reference) {
  return {"ratio", name, [ours, reference](const std::map<std::string, double> &m) {
            auto a = m.find(ours), b = m.find(reference);
            if (a == m.end() || b == m.end() || b->second <= 0)
              throw std::runtime_error("missing benchmark for ratio: " + ours + " / " + reference);
            return a->second / b->second;
          }};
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

int RunBenchmarks(int argc, char **argv, const std::vector<TBenchFigure> &figures) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  for (const TBenchFigure &figure : figures) {
    try {
      ReportFigure(figure.Kind, figure.Name, figure.Compute(reporter.Medians));
    } catch (const std::exception &e) {
      std::fprintf(stderr, "%s %s: %s\n", figure.Kind.c_str(), figure.Name.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
