#pragma once

#include <fennick/LanguageRegex.h>

#include <memory>
#include <string_view>

/// What the patterns of one document may cost together, so that a document of many costly patterns cannot
/// hold its loader for long. Each pattern compiled is charged what it was estimated at, the guard's own
/// reading included; and the processor time that the thread has taken since the first pattern began counts
/// too, once the estimates are substantial.
///
/// The estimates alone decide, as long as the document is cheap or the clock agrees with them: the time
/// measured stops a document only once it is far past what the estimates allow, and only where those were
/// substantial too. So an ordinary document loads the same on a busy machine, while one whose estimates are
/// low still cannot hold its loader for more than about a second.
class CRegexBudget {
public:
    /// The clock stops a document only once its thread has taken this many times what its estimates say.
    static constexpr double kClockOverEstimates = 2.5;

    /// Measures the processor time of the thread that compiles the document's patterns.
    CRegexBudget() = default;

    /// What the next pattern may be estimated at; nothing once the document must stop. The first call starts
    /// the clock; later ones read it once the estimates are substantial, and then again only once they grew
    /// by a millisecond or after some tens of patterns.
    double LeftNanoseconds();
    void Spend(double estimatedNs) { m_estimatedNs += estimatedNs; }

private:
    double m_estimatedNs = 0;
    double m_startNs = -1;
    // What the estimates were when the thread's time was last read, and the patterns begun since.
    double m_estimatedAtReadNs = 0;
    int m_patternsSinceRead = 0;
    bool m_stoppedByClock = false;
};

/// Compiles Perl syntax with the user's collation. Throws boost::regex_error for a pattern that is malformed,
/// or that would cost more time or stack to compile than one pattern may, or than `budget` has left.
std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive,
                                            CRegexBudget* budget = nullptr);
