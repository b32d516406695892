#include "language/RegexCompiler.h"

#include "language/RegexCost.h"
#include "language/RegexMachine.h"

#include <algorithm>
#include <chrono>

// Before Boost compiles a pattern, its own parser reads it, and the estimate follows Boost's analysis of what
// it read (language/RegexCost.cpp). The limits keep the slowest pattern accepted well within what a person
// waits for, and the deepest within a thread of 256 KB (language/RegexMachine.h). The calibration program in
// bench/ shows the estimates beside Boost's own times.

namespace {

// Bounds what reading a pattern makes before anything can be estimated: up to 180 bytes of states for each
// character.
constexpr std::size_t kMaxPatternLength = 100'000;
// A document's patterns together, estimated as they compile on the machine that the prices were measured on,
// and the guard's own reading of each.
constexpr double kMaxDocumentNs = 600e6;
// The clock stops a document only when its patterns have really taken this long, and their estimates came
// to a third of the budget at least. A document estimated at less is never stopped by the clock, however
// slow the machine; one estimated at more only where the clock runs several times slower than its estimate.
constexpr double kMaxDocumentMeasuredNs = 800e6;
constexpr double kLeastEstimateThatTheClockStopsNs = kMaxDocumentNs / 3;

[[noreturn]] void ThrowTooComplex()
{
    throw boost::regex_error("The expression is too complex.", boost::regex_constants::error_complexity);
}

double NowNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

double CRegexBudget::LeftNanoseconds() const
{
    if (m_measuredNs > kMaxDocumentMeasuredNs && m_estimatedNs >= kLeastEstimateThatTheClockStopsNs) {
        return 0;
    }
    return kMaxDocumentNs - m_estimatedNs;
}

void CRegexBudget::Spend(double estimatedNs, double measuredNs)
{
    m_estimatedNs += estimatedNs;
    m_measuredNs += measuredNs;
}

std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive,
                                            CRegexBudget* budget)
{
    const double start = NowNs();
    boost::wregex::flag_type flags = boost::wregex::perl | boost::wregex::collate;
    if (!caseSensitive) {
        flags |= boost::wregex::icase;
    }
    const double left = budget ? budget->LeftNanoseconds() : kMaxRegexNanoseconds;
    if (pattern.size() > kMaxPatternLength || left <= 0) {
        ThrowTooComplex();
    }
    const double limit = std::min(kMaxRegexNanoseconds, left);
    const RegexMachine machine = ReadRegexMachine(pattern, flags);
    const RegexCost cost = EstimateRegexCost(machine, limit, kMaxRegexStackBytes);
    // The document pays for the guard's reading too, which costs what Boost's own does.
    const double charged = cost.nanoseconds + machine.parseNanoseconds;
    if (cost.nanoseconds > limit || cost.stackBytes > kMaxRegexStackBytes || (budget && charged > left)) {
        ThrowTooComplex();
    }
    auto compiled = std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
    if (budget) {
        budget->Spend(charged, NowNs() - start);
    }
    return compiled;
}
