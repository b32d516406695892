#include "language/RegexCompiler.h"

#include "language/RegexCost.h"
#include "language/RegexMachine.h"

#include <algorithm>

// Before Boost compiles a pattern, its own parser reads it, and the estimate follows Boost's analysis of what
// it read (language/RegexCost.cpp). The limits keep the slowest pattern accepted well within what a person
// waits for, and the deepest within a thread of 256 KB (language/RegexMachine.h). The calibration program in
// bench/ shows the estimates beside Boost's own times.

namespace {

// Bounds what reading a pattern makes before anything can be estimated: up to 180 bytes of states for each
// character.
constexpr std::size_t kMaxPatternLength = 100'000;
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
    const double limit =
        std::min(kMaxRegexNanoseconds, budget ? budget->LeftNanoseconds() : kMaxRegexNanoseconds);
    const RegexCost cost = EstimateRegexCost(ReadRegexMachine(pattern, flags), limit, kMaxRegexStackBytes);
    if (cost.nanoseconds > limit || cost.stackBytes > kMaxRegexStackBytes) {
        ThrowTooComplex();
    }
    if (budget) {
        budget->Spend(cost.nanoseconds);
    }
    return std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
}
