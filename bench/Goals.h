#pragma once

// The rows of the benchmark's table. Define them at namespace scope. The benchmark runs in a sandbox, as the
// tests do, with the library's code installed in its folder "app".

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

/// Something to time. Rows that use the same name share one measurement.
struct Timed {
    const char* name;
    void (*body)(benchmark::State&);
};

/// A row that gives the time of `work` as a multiple of that of `baseline`. The two are timed one after the
/// other, again and again, and the goal is judged on the median of the ratios.
struct TimeRatio {
    TimeRatio(Timed work, Timed baseline, std::optional<double> atMost);
};

/// A row for a figure that is not a time: a count of allocations, a size.
struct Figure {
    Figure(const char* work, const char* unit, double atMost, double (*measure)());
};

/// A row of the second table, what a person waits for: `sample` gives the milliseconds of one occurrence.
struct Moment {
    Moment(const char* what, double (*sample)());
};

/// The milliseconds that one run of `work` takes, for a moment's sample.
double MillisecondsOf(const std::function<void()>& work);

/// The most megabytes that `work` had in use at once on this program's heap, for a figure.
double PeakMegabytesOf(const std::function<void()>& work);

/// A moment's sample and a figure of `Work`, each once `Prepare` has set up what it reads.
template <void (*Prepare)(), void (*Work)()>
double MillisecondsAfter()
{
    Prepare();
    return MillisecondsOf(Work);
}

template <void (*Prepare)(), void (*Work)()>
double PeakMegabytesAfter()
{
    Prepare();
    return PeakMegabytesOf(Work);
}
