// Timing two sides against each other: batches of calls timed with
// QueryPerformanceCounter, the sides taking turns round by round (and
// swapping which goes first); each side's median batch is reported, and
// the median of the round-by-round ratios.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace vistrel_bench {

// Hides a value from the optimizer: what comes out may be anything, so calls
// through a pointer that went through here stay calls through its vtable.
template <class T>
T Opaque(T value) {
  asm volatile("" : "+r"(value));
  return value;
}

inline double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// The value a fraction `q` of the way up `values` (0.5: the median).
inline double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(position);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

inline double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

// Seconds per call of `batch(count)`, which makes `count` calls.
template <class Batch>
double SecondsPerCall(int count, Batch& batch) {
  const double start = Seconds();
  batch(count);
  return (Seconds() - start) / count;
}

// The median of `rounds` timed batches, after one untimed one.
template <class Batch>
double MedianSecondsPerCall(int rounds, int count, Batch batch) {
  batch(count);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(SecondsPerCall(count, batch));
  return Median(times);
}

struct Comparison {
  double first;   // median seconds per call
  double second;
  std::vector<double> ratios;  // first / second, round by round

  // The median round's ratio, and the quartiles around it: each round's two
  // batches ran back to back, so slow drifts of the machine cancel out.
  double Ratio() const { return Median(ratios); }
  double LowRatio() const { return Quantile(ratios, 0.25); }
  double HighRatio() const { return Quantile(ratios, 0.75); }
};

// Runs one untimed batch of each side, then `rounds` timed batches of each.
template <class First, class Second>
Comparison Interleave(int rounds, int count, First first, Second second) {
  first(count);
  second(count);
  std::vector<double> a, b, ratios;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      a.push_back(SecondsPerCall(count, first));
      b.push_back(SecondsPerCall(count, second));
    } else {
      b.push_back(SecondsPerCall(count, second));
      a.push_back(SecondsPerCall(count, first));
    }
    ratios.push_back(a.back() / b.back());
  }
  return {Median(a), Median(b), ratios};
}

}  // namespace vistrel_bench
