#include "language/RegexCompiler.h"

#include "language/RegexCost.h"
#include "language/RegexMachine.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

// Before Boost compiles a pattern, its own parser reads it, and the estimate follows Boost's analysis of what
// it read (language/RegexCost.cpp). The limits keep the slowest pattern accepted well within what a person
// waits for, and the deepest within a thread of 256 KB (language/RegexMachine.h). The calibration program in
// bench/ shows the estimates beside Boost's own times.

namespace {

// Bounds what reading a pattern makes before anything can be estimated: up to 180 bytes of states for each
// character.
constexpr std::size_t kMaxPatternLength = 100'000;
// What every pattern costs whatever it holds: two sets of traits and two machines made and let go of, the
// compiled pattern kept, and the loader's own work on the entry beyond what a text costs it.
constexpr double kPerPatternNs = 3000;
// A document's patterns together, estimated as they compile on the machine that the prices were measured on,
// and the guard's own reading of each.
constexpr double kMaxDocumentNs = 600e6;
// The clock stops a document only when its patterns' estimates came to a third of the budget at least, and
// its thread has since its first pattern began spent this much processor time, and CRegexBudget's factor
// times what the estimates say. A document estimated at less is never stopped by the clock, however slow the
// machine; one estimated at more only where the estimates were far too low, and then at about a second. The
// calibration finds ordinary documents estimated near what they really take, word lists barely above, so
// such a document would have to compile more than twice as slowly as the estimate says, on the loading
// thread's own time, before the clock could stop it.
constexpr double kMaxDocumentMeasuredNs = 800e6;
constexpr double kLeastEstimateThatTheClockStopsNs = kMaxDocumentNs / 3;
// Reading the thread's time takes longer under Wine than many a pattern costs: past the first reads, it is
// read once the estimates grew by this much since the last read, or after this many patterns.
constexpr double kEstimateBetweenReadsNs = 1e6;
constexpr int kPatternsBetweenReads = 64;

[[noreturn]] void ThrowTooComplex()
{
    throw boost::regex_error("The expression is too complex.", boost::regex_constants::error_complexity);
}

// The processor time that this thread has taken, which the work of other processes on a busy machine does
// not lengthen, as it would the wall clock's. Windows counts it in ticks of 10 to 16 ms, and reading it takes
// some tens of microseconds under Wine: so it is read when a document's first pattern begins, and then only
// once the estimates are substantial.
double ThreadTimeNs()
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;
}

} // namespace

double CRegexBudget::LeftNanoseconds()
{
    if (m_startNs < 0) {
        m_startNs = ThreadTimeNs();
    } else if (m_estimatedNs >= kLeastEstimateThatTheClockStopsNs && !m_stoppedByClock &&
               (m_estimatedNs - m_estimatedAtReadNs >= kEstimateBetweenReadsNs ||
                ++m_patternsSinceRead >= kPatternsBetweenReads)) {
        m_estimatedAtReadNs = m_estimatedNs;
        m_patternsSinceRead = 0;
        m_stoppedByClock = ThreadTimeNs() - m_startNs >
                           std::max(kMaxDocumentMeasuredNs, kClockOverEstimates * m_estimatedNs);
    }
    return m_stoppedByClock ? 0 : kMaxDocumentNs - m_estimatedNs;
}

std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive,
                                            CRegexBudget* budget)
{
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
    // The document pays for the guard's own reading too.
    const double charged = cost.nanoseconds + cost.guardNanoseconds + kPerPatternNs;
    if (cost.nanoseconds > limit || cost.stackBytes > kMaxRegexStackBytes || (budget && charged > left)) {
        ThrowTooComplex();
    }
    auto compiled = std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
    if (budget) {
        budget->Spend(charged);
    }
    return compiled;
}
