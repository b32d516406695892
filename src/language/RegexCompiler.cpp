#include "language/RegexCompiler.h"

#include <algorithm>
#include <utility>

// The limits below lie far above what a language needs. They are checked on the bare characters, without
// regard to escapes and sets, so that they can only overestimate and no quoting gets round them.

namespace {

constexpr std::size_t kMaxLength = 4096;
constexpr std::ptrdiff_t kMaxGroups = 100;
constexpr std::ptrdiff_t kMaxOperators = 500;
constexpr std::size_t kMaxPaths = 4096;

// Boost recurses for each nested group when it parses, and for each of the operators when it analyses.
bool FitsTheStack(std::wstring_view pattern)
{
    const auto isOperator = [](wchar_t c) {
        return std::wstring_view(L"|*+?{$\\").find(c) != std::wstring_view::npos;
    };
    return std::ranges::count(pattern, L'(') <= kMaxGroups &&
           std::ranges::count_if(pattern, isOperator) <= kMaxOperators;
}

// Whether a group may be repeated or be a look-behind, where Boost follows every combination of alternatives.
// "(?" and quoting can each hide what follows a group.
bool MayWalkAllPaths(std::wstring_view pattern)
{
    constexpr std::wstring_view kSigns[] = {L")*", L")+", L")?", L"){", L"(?", L"\\Q", L"\\E"};
    return std::ranges::any_of(kSigns, [&](auto sign) { return pattern.find(sign) != pattern.npos; });
}

// Conditions and recursions, which begin with "(?", and "\R" branch without a bar.
bool HasFewPaths(std::wstring_view pattern)
{
    std::size_t paths = 1;
    std::size_t alternatives = 1;
    for (; !pattern.empty() && paths * alternatives <= kMaxPaths; pattern.remove_prefix(1)) {
        if (pattern.front() == L'|') {
            ++alternatives;
        } else if (pattern.front() == L'(' || pattern.front() == L')') {
            paths *= std::exchange(alternatives, 1);
        }
        if ((pattern.starts_with(L"(?") && !pattern.starts_with(L"(?:")) || pattern.starts_with(L"\\R")) {
            paths *= 2;
        }
    }
    return paths * alternatives <= kMaxPaths;
}

} // namespace

std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive)
{
    if (pattern.size() > kMaxLength || !FitsTheStack(pattern) ||
        (MayWalkAllPaths(pattern) && !HasFewPaths(pattern))) {
        throw boost::regex_error("The expression is too complex.", boost::regex_constants::error_complexity);
    }
    boost::wregex::flag_type flags = boost::wregex::perl | boost::wregex::collate;
    if (!caseSensitive) {
        flags |= boost::wregex::icase;
    }
    return std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
}
