#pragma once

#include <fennick/LanguageRegex.h>

#include <memory>
#include <string_view>

/// What the patterns of one document may cost together, so that a document of many costly patterns cannot
/// hold its loader for long. Compiling charges it the estimate of each pattern.
class CRegexBudget {
public:
    CRegexBudget();

    double LeftNanoseconds() const { return m_leftNs; }
    void Spend(double nanoseconds) { m_leftNs -= nanoseconds; }

private:
    double m_leftNs;
};

/// Compiles Perl syntax with the user's collation. Throws boost::regex_error for a pattern that is malformed,
/// or that would cost more time or stack to compile than one pattern may, or than `budget` has left.
std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive,
                                            CRegexBudget* budget = nullptr);
