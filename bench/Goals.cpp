#include "Goals.h"

#include "support/Allocations.h"
#include "support/Installation.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each round times both sides of every ratio, one right after the other, so that the two meet the process and
// the machine in the same state; the spread of the rounds shows how far a figure can be trusted.
constexpr int kRounds = 11;
constexpr double kSecondsPerSide = 0.1;
constexpr int kSamplesPerMoment = 9;

struct Spread {
    double median;
    double low;
    double high;
};

Spread SpreadOf(std::vector<double> values)
{
    std::ranges::sort(values);
    return {values[values.size() / 2], values.front(), values.back()};
}

struct RatioRow {
    Timed work;
    Timed baseline;
    std::optional<double> atMost;
};

struct FigureRow {
    const char* work;
    const char* unit;
    double atMost;
    double (*measure)();
};

struct MomentRow {
    const char* what;
    double (*sample)();
};

template <typename Row>
std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

void Register(const Timed& timed)
{
    static std::set<std::string> names;
    if (names.insert(timed.name).second) {
        benchmark::RegisterBenchmark(timed.name, timed.body)->UseRealTime()->MinTime(kSecondsPerSide);
    }
}

// The benchmark library adds the run's settings to the name after a slash.
std::string ExactFilter(std::string_view name)
{
    std::string filter = "^";
    for (const char c : name) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) {
            filter += '\\';
        }
        filter += c;
    }
    return filter + "(/|$)";
}

class LastRun final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            Require(!run.error_occurred, run.error_message.c_str());
            nanoseconds = run.GetAdjustedRealTime();
        }
    }

    double nanoseconds = 0;
};

double TimeOnce(const Timed& timed)
{
    LastRun run;
    Require(benchmark::RunSpecifiedBenchmarks(&run, ExactFilter(timed.name)) == 1, timed.name);
    return run.nanoseconds;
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

// A figure that is measured once has no spread to show.
void PrintLine(const std::string& work, const std::string& baseline, const Spread& spread,
               std::optional<double> atMost)
{
    std::printf("%-52s %-52s %7.3g", work.c_str(), baseline.c_str(), spread.median);
    if (spread.low == spread.high) {
        std::printf(" %7s %7s", "", "");
    } else {
        std::printf(" %7.3g %7.3g", spread.low, spread.high);
    }
    if (atMost) {
        std::printf(" %7g%s", *atMost, spread.median <= *atMost ? "" : "  MISSED");
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The rows that the filter names, by either of their names; all of them without a filter.
class Selection {
public:
    explicit Selection(const std::string& filter) : m_all(filter.empty() || filter == "all" || filter == ".")
    {
        if (!m_all) {
            m_filter.assign(filter, std::regex::extended);
        }
    }

    bool Names(std::string_view name) const
    {
        return m_all || std::regex_search(name.begin(), name.end(), m_filter);
    }

private:
    bool m_all;
    std::regex m_filter;
};

void RunRatios(const Selection& selection)
{
    std::vector<RatioRow> rows;
    std::ranges::copy_if(Rows<RatioRow>(), std::back_inserter(rows), [&](const RatioRow& row) {
        return selection.Names(row.work.name) || selection.Names(row.baseline.name);
    });
    std::vector<std::vector<double>> works(rows.size());
    std::vector<std::vector<double>> baselines(rows.size());
    std::vector<std::vector<double>> ratios(rows.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            works[i].push_back(TimeOnce(rows[i].work));
            baselines[i].push_back(TimeOnce(rows[i].baseline));
            ratios[i].push_back(works[i].back() / baselines[i].back());
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PrintLine(WithTime(rows[i].work.name, SpreadOf(works[i]).median),
                  WithTime(rows[i].baseline.name, SpreadOf(baselines[i]).median), SpreadOf(ratios[i]),
                  rows[i].atMost);
    }
}

void RunFigures(const Selection& selection)
{
    for (const FigureRow& row : Rows<FigureRow>()) {
        if (selection.Names(row.work)) {
            const double value = row.measure();
            PrintLine(row.work, row.unit, {value, value, value}, row.atMost);
        }
    }
}

void RunMoments(const Selection& selection)
{
    std::printf("\n%-52s %7s %7s %7s\n", "what a person waits for, on the built DLL", "ms", "lowest",
                "highest");
    for (const MomentRow& row : Rows<MomentRow>()) {
        if (selection.Names(row.what)) {
            std::vector<double> samples;
            samples.reserve(kSamplesPerMoment);
            for (int i = 0; i < kSamplesPerMoment; ++i) {
                samples.push_back(row.sample());
            }
            const Spread spread = SpreadOf(samples);
            std::printf("%-52s %7.3g %7.3g %7.3g\n", row.what, spread.median, spread.low, spread.high);
            std::fflush(stdout);
        }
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
    Rows<RatioRow>().push_back({work, baseline, atMost});
}

Figure::Figure(const char* work, const char* unit, double atMost, double (*measure)())
{
    Rows<FigureRow>().push_back({work, unit, atMost, measure});
}

Moment::Moment(const char* what, double (*sample)())
{
    Rows<MomentRow>().push_back({what, sample});
}

double MillisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double PeakMegabytesOf(const std::function<void()>& work)
{
    constexpr double kBytesPerMegabyte = 1024.0 * 1024;
    const AllocationWatch watch;
    work();
    return static_cast<double>(watch.PeakBytes()) / kBytesPerMegabyte;
}

int wmain(int argc, wchar_t** argv)
{
    if (!EnterSandbox()) {
        return static_cast<int>(RunInNewSandbox({argv + 1, argv + argc}));
    }
    if (ChildRole::PlayIfAsked(argc, argv)) {
        return EXIT_SUCCESS;
    }
    InstallInSandbox();
    const auto heap = WarmUpHeap();

    std::vector<std::string> arguments{"fennick_bench"};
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
    const Selection selection(benchmark::GetBenchmarkFilter());

    std::printf("%-52s %-52s %7s %7s %7s %7s\n", "work", "baseline", "median", "lowest", "highest", "goal");
    RunRatios(selection);
    RunFigures(selection);
    RunMoments(selection);
    return EXIT_SUCCESS;
}
