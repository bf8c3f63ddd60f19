#pragma once
// Timing shared by the benchmarks: wall clock and process CPU time, as the
// median of several runs after one untimed run that warms caches and the
// allocator. On a busy machine the CPU figure is the steadier one.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// CPU time of the whole process, every thread of it, in milliseconds.
inline double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

inline double MillisecondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TTiming {
  double Wall = -1, Cpu = -1;  // milliseconds; negative when a run failed
  bool Failed() const { return Wall < 0; }
};

// The medians of `runs` runs of `run` after one untimed run; a run that
// answers false fails the whole timing.
inline TTiming MedianTiming(int runs, const std::function<bool()>& run) {
  if (!run()) return {};
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    const double cpu = CpuMilliseconds();
    const BenchClock::time_point start = BenchClock::now();
    if (!run()) return {};
    walls.push_back(MillisecondsSince(start));
    cpus.push_back(CpuMilliseconds() - cpu);
  }
  return {Median(walls), Median(cpus)};
}
