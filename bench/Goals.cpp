#include "Goals.h"

#include "support/Installation.h"
#include "support/Sandbox.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Short repetitions in random order, so that a busy spell of the machine does not fall on one side of a
// ratio.
constexpr int kRepetitions = 15;
constexpr double kSecondsPerRepetition = 0.1;

using Medians = std::map<std::string, double>;

struct Outcome {
    std::string work;
    std::string baseline;
    double value;
};

struct Row {
    std::function<std::optional<Outcome>(const Medians&)> measure;
    std::optional<double> atMost;
};

std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

void Register(const Timed& timed)
{
    static std::set<std::string> names;
    if (names.insert(timed.name).second) {
        benchmark::RegisterBenchmark(timed.name, timed.body)
            ->UseRealTime()
            ->MinTime(kSecondsPerRepetition)
            ->Repetitions(kRepetitions);
    }
}

std::string WithTime(const std::string& name, double nanoseconds)
{
    const auto [unit, scale] = nanoseconds < 1e3   ? std::pair("ns", 1.0)
                               : nanoseconds < 1e6 ? std::pair("us", 1e3)
                                                   : std::pair("ms", 1e6);
    char time[32];
    std::snprintf(time, sizeof(time), " (%.1f %s)", nanoseconds / scale, unit);
    return name + time;
}

class MedianCollector final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            Require(!run.error_occurred, run.error_message.c_str());
            if (run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    Medians medians;
};

void PrintTable(const Medians& medians)
{
    std::printf("%-54s %-54s %8s %7s\n", "work", "baseline", "ratio", "goal");
    for (const Row& row : Rows()) {
        const auto outcome = row.measure(medians);
        if (!outcome) {
            continue;
        }
        std::printf("%-54s %-54s %8.3g", outcome->work.c_str(), outcome->baseline.c_str(), outcome->value);
        if (row.atMost) {
            std::printf(" %7g%s", *row.atMost, outcome->value <= *row.atMost ? "" : "  MISSED");
        }
        std::printf("\n");
    }
}

// Wine's heap gives memory back to the system as soon as its top is free, and getting it again costs several
// times the work being measured, on both sides of a ratio. A host's heap is long past that; so is this one
// while the result is held, because its blocks lie scattered through 256 MB.
std::vector<std::string> WarmUpHeap()
{
    constexpr std::size_t kBlockSize = 256 << 10;
    std::vector<std::string> filler;
    std::vector<std::string> kept;
    for (int i = 0; i < 1024; ++i) {
        filler.emplace_back(kBlockSize, ' ');
        kept.emplace_back(kBlockSize / 64, ' ');
    }
    return kept;
}

} // namespace

TimeRatio::TimeRatio(Timed work, Timed baseline, std::optional<double> atMost)
{
    Register(work);
    Register(baseline);
    const auto measure = [=](const Medians& medians) -> std::optional<Outcome> {
        if (!medians.contains(work.name) || !medians.contains(baseline.name)) {
            return std::nullopt;
        }
        const double workTime = medians.at(work.name);
        const double baselineTime = medians.at(baseline.name);
        return Outcome{WithTime(work.name, workTime), WithTime(baseline.name, baselineTime),
                       workTime / baselineTime};
    };
    Rows().push_back({measure, atMost});
}

Figure::Figure(const char* work, const char* unit, double atMost, double (*measure)())
{
    Rows().push_back({[=](const Medians&) { return Outcome{work, unit, measure()}; }, atMost});
}

int wmain(int argc, wchar_t** argv)
{
    if (!EnterSandbox()) {
        return static_cast<int>(RunInNewSandbox({argv + 1, argv + argc}));
    }
    InstallInSandbox();
    const auto heap = WarmUpHeap();

    std::vector<std::string> arguments{"fennick_bench", "--benchmark_enable_random_interleaving=true"};
    for (const std::wstring_view argument : std::vector(argv + 1, argv + argc)) {
        arguments.emplace_back(argument.begin(), argument.end());
    }
    std::vector<char*> pointers;
    pointers.reserve(arguments.size());
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    int count = static_cast<int>(pointers.size());
    benchmark::Initialize(&count, pointers.data());

    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintTable(collector.medians);
    return EXIT_SUCCESS;
}
