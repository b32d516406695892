#include "language/RegexCompiler.h"

#include "language/RegexCost.h"
#include "language/RegexMachine.h"

#include <algorithm>

// Before Boost compiles a pattern, its own parser reads it, and the estimate follows Boost's analysis of what
// it read (language/RegexCost.cpp). The limits keep the slowest pattern accepted well within what a person
// waits for, and the deepest within a thread of 256 KB (kMaxRegexStackBytes). The calibration program in
// bench/ shows the estimates beside Boost's own times; they agree within a factor of two.

namespace {

// The pattern is read before anything is estimated; this bounds that reading to some milliseconds, and the
// states it makes to some megabytes.
constexpr std::size_t kMaxPatternLength = 100'000;
// One pattern: so that one that Boost compiles in 20 ms is always accepted, and one of 150 ms never.
constexpr double kMaxPatternNs = 60e6;
// A document's patterns together, so that no document takes a second.
constexpr double kMaxDocumentNs = 400e6;

[[noreturn]] void ThrowTooComplex()
{
    throw boost::regex_error("The expression is too complex.", boost::regex_constants::error_complexity);
}

} // namespace

CRegexBudget::CRegexBudget() : m_leftNs(kMaxDocumentNs) {}

std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive,
                                            CRegexBudget* budget)
{
    boost::wregex::flag_type flags = boost::wregex::perl | boost::wregex::collate;
    if (!caseSensitive) {
        flags |= boost::wregex::icase;
    }
    if (pattern.size() > kMaxPatternLength) {
        ThrowTooComplex();
    }
    const double limit = std::min(kMaxPatternNs, budget ? budget->LeftNanoseconds() : kMaxPatternNs);
    const RegexCost cost =
        EstimateRegexCost(ReadRegexMachine(pattern, flags), pattern.size(), limit, kMaxRegexStackBytes);
    if (cost.nanoseconds > limit || cost.stackBytes > kMaxRegexStackBytes) {
        ThrowTooComplex();
    }
    if (budget) {
        budget->Spend(cost.nanoseconds);
    }
    return std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
}
