#include "language/RegexCompiler.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

// Boost compiles linearly except in three places, which the limits below follow; each was measured on the
// built library with the user's collation:
// - parsing recurses once for each level of nested groups, at up to 0.7 KB a level;
// - the analysis recurses once for each "$", word edge and branch that it meets before a character is
//   consumed (0.35 KB a step). Within a repeated group it walks back to the start of the group, into
//   branches not yet analysed, and there each alternative that can match nothing multiplies its work;
// - a look-behind follows every combination of its alternatives, and its analysis recurses once for each
//   alternative within it.
// A character set costs up to 60 microseconds each time the analysis meets it when it holds a range, which
// the collation must order, and a quarter of that otherwise. The pattern is read as Boost reads it; where
// that reading is not certain (free spacing, a set within a set) every operator counts at its worst, so that
// the estimate can only be too high.

namespace {

// Either recursion then stays under 110 KB, which leaves a thread of 256 KB room for its callers, and the
// slowest pattern accepted compiles in about 100 ms.
constexpr int kMaxNesting = 100;
constexpr double kMaxChain = 300;
constexpr double kMaxMicroseconds = 100'000;

constexpr double kMicrosecondsPerCharacter = 1.0;
constexpr double kMicrosecondsPerStep = 0.02;
constexpr double kMicrosecondsPerSet = 15.0;
constexpr double kMicrosecondsPerSetWithRange = 60.0;

struct Group {
    bool lookBehind = false;
    bool allBranchesEmptyable = false; // conditions, look-arounds and the like
    double bars = 0;
    double emptyableBranches = 0;
    bool branchEmptyable = true;
    // Of what lies inside, until a repeat accounts for it.
    double emptyPaths = 1;
    double branchPoints = 0;
    double lookBehindPaths = 1;
    // Whether the analysis can go on from a branch point to the end of the branch, or of the group, without
    // consuming a character: only then does it walk back into a repeated group.
    bool open = false;
    bool openEnd = false;
    // The item that a following repeat applies to.
    bool lastEmptyable = true;
    bool lastIsGroup = false;
    bool lastRepeated = false;
    double lastEmptyPaths = 1;
    double lastBranchPoints = 0;
    bool lastOpenEnd = false;
    // "$" and word edges, which the analysis walks one after another: in the branch being read, the most of
    // any branch before it, and all of them.
    double markers = 0;
    double mostMarkers = 0;
    double allMarkers = 0;
    double lastAllMarkers = 0;
    bool lastMarker = false;
    // Of the alternatives within, each of which a look-behind's analysis recurses into.
    double branchesWithin = 0;
};

class CostEstimate {
public:
    explicit CostEstimate(std::wstring_view pattern) : m_pattern(pattern)
    {
        if (MayUseFreeSpacing()) {
            AssumeTheWorst();
        } else {
            Read();
        }
    }

    bool IsSafe() const
    {
        const double walks =
            2 * (m_branchPoints + 1) + 2 * (m_loopChain + 1) * (m_loopChain + 1) * m_emptyPaths;
        const double perSet = m_setsWithRange > 0 ? kMicrosecondsPerSetWithRange : kMicrosecondsPerSet;
        const double perWalk = m_sets > 0 ? perSet + m_longestSet : kMicrosecondsPerStep;
        const double microseconds = static_cast<double>(m_pattern.size()) * kMicrosecondsPerCharacter +
                                    walks * perWalk + m_lookBehindPaths * kMicrosecondsPerStep;
        return m_depth <= kMaxNesting && m_markers + m_loopChain <= kMaxChain &&
               m_lookBehindBranches <= kMaxChain && microseconds <= kMaxMicroseconds;
    }

private:
    // Free spacing hides what follows "#" and blanks by rules of Boost's own.
    bool MayUseFreeSpacing() const
    {
        for (std::size_t at = m_pattern.find(L"(?"); at != m_pattern.npos;
             at = m_pattern.find(L"(?", at + 1)) {
            const auto flags =
                m_pattern.substr(at + 2, m_pattern.find_first_not_of(L"imsxIMSX-", at + 2) - at - 2);
            if (flags.find_first_of(L"xX") != flags.npos) {
                return true;
            }
        }
        return false;
    }

    void AssumeTheWorst()
    {
        const auto operators = static_cast<double>(std::ranges::count_if(m_pattern, [](wchar_t c) {
            return std::wstring_view(L"()|*+?{\\").find(c) != std::wstring_view::npos;
        }));
        m_depth = std::max(m_depth, static_cast<int>(std::min<double>(operators, kMaxNesting + 1)));
        m_branchPoints = std::max(m_branchPoints, operators);
        m_loopChain = std::max(m_loopChain, operators);
        m_emptyPaths = std::max(m_emptyPaths, std::pow(2.0, operators));
        m_lookBehindPaths = std::max(m_lookBehindPaths, std::pow(2.0, operators));
        m_sets = m_setsWithRange = std::max(m_sets, static_cast<double>(std::ranges::count(m_pattern, L'[')));
        m_longestSet = static_cast<double>(m_pattern.size());
        m_markers = static_cast<double>(
            std::ranges::count_if(m_pattern, [](wchar_t c) { return c == L'$' || c == L'<' || c == L'>'; }));
        m_lookBehindBranches = std::max(m_lookBehindBranches, operators);
    }

    void Read()
    {
        m_groups.emplace_back();
        while (m_at < m_pattern.size()) {
            const wchar_t c = m_pattern[m_at++];
            switch (c) {
            case L'\\':
                ReadEscape();
                break;
            case L'[':
                ReadSet();
                break;
            case L'(':
                Open();
                break;
            case L')':
                Close();
                break;
            case L'|':
                EndBranch();
                ++Top().bars;
                ++m_branchPoints;
                break;
            case L'*':
            case L'?':
                Repeat(true);
                break;
            case L'+':
                Repeat(false);
                break;
            case L'{':
                ReadBounds();
                break;
            case L'^':
                Item(true);
                break;
            case L'$':
                Item(true);
                Marker();
                break;
            default:
                Item(false);
            }
        }
        while (m_groups.size() > 1) {
            Close();
        }
        Group& whole = Top();
        Commit(whole);
        m_markers = std::max(whole.mostMarkers, whole.markers);
        if (m_recursion) {
            Account(whole.emptyPaths, whole.branchPoints);
        }
    }

    Group& Top() { return m_groups.back(); }

    bool Next(wchar_t c)
    {
        if (m_at < m_pattern.size() && m_pattern[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool Next(std::wstring_view text)
    {
        if (m_pattern.substr(m_at).starts_with(text)) {
            m_at += text.size();
            return true;
        }
        return false;
    }

    void SkipPast(wchar_t end)
    {
        const auto found = m_pattern.find(end, m_at);
        m_at = found == m_pattern.npos ? m_pattern.size() : found + 1;
    }

    // The previous item is final once the next one begins, as no repeat can follow it any more.
    static void Commit(Group& group)
    {
        group.branchEmptyable = group.branchEmptyable && group.lastEmptyable;
        group.open = (group.open && group.lastEmptyable) || group.lastRepeated ||
                     (group.lastIsGroup && group.lastOpenEnd);
        if (group.lastIsGroup) {
            group.emptyPaths *= group.lastEmptyPaths;
            group.branchPoints += group.lastBranchPoints;
        }
        group.lastEmptyable = true;
        group.lastIsGroup = false;
        group.lastRepeated = false;
        group.lastAllMarkers = 0;
        group.lastMarker = false;
    }

    void Marker()
    {
        Group& group = Top();
        ++group.markers;
        ++group.allMarkers;
        group.lastMarker = true;
    }

    void Item(bool emptyable)
    {
        Group& group = Top();
        Commit(group);
        group.lastEmptyable = emptyable;
    }

    // A branch point of Boost's own: two alternatives, both of which may be empty as far as we know.
    void BuiltInAlternatives()
    {
        Item(true);
        Group& group = Top();
        group.emptyPaths *= 2;
        group.lookBehindPaths *= 2;
        ++group.branchPoints;
        group.lastRepeated = true;
        ++m_branchPoints;
    }

    void ReadEscape()
    {
        if (m_at >= m_pattern.size()) {
            return;
        }
        const wchar_t c = m_pattern[m_at++];
        if (c == L'Q') {
            const auto end = m_pattern.find(L"\\E", m_at);
            m_at = end == m_pattern.npos ? m_pattern.size() : end + 2;
            Item(true);
        } else if (c == L'R' || c == L'X') {
            BuiltInAlternatives();
        } else if ((c == L'k' || c == L'g') && (Next(L'<') || Next(L'\''))) {
            SkipPast(m_pattern[m_at - 1] == L'<' ? L'>' : L'\'');
            m_recursion = m_recursion || c == L'g';
            Item(true);
        } else {
            SkipEscapeArgument(c);
            Item(std::wstring_view(L"bBAzZGKE<>gk123456789").find(c) != std::wstring_view::npos);
            if (c == L'<' || c == L'>') {
                Marker();
            }
        }
    }

    // What an escape takes beyond its letter, where that may be a bracket or a brace.
    void SkipEscapeArgument(wchar_t letter)
    {
        if (letter == L'c') {
            m_at = std::min(m_at + 1, m_pattern.size());
        } else if (std::wstring_view(L"xpPNgko").find(letter) != std::wstring_view::npos && Next(L'{')) {
            SkipPast(L'}');
        }
    }

    void ReadSet()
    {
        const std::size_t start = m_at;
        bool hasRange = false;
        Next(L'^');
        Next(L']');
        while (m_at < m_pattern.size() && m_pattern[m_at] != L']') {
            const wchar_t c = m_pattern[m_at++];
            hasRange = hasRange || c == L'-';
            if (c == L'\\' && m_at < m_pattern.size()) {
                SkipEscapeArgument(m_pattern[m_at++]);
            } else if (c == L'[' && !SkipClassName()) {
                AssumeTheWorst();
                m_at = m_pattern.size();
                return;
            }
        }
        m_at = std::min(m_at + 1, m_pattern.size());
        ++m_sets;
        m_setsWithRange += hasRange ? 1 : 0;
        m_longestSet = std::max(m_longestSet, static_cast<double>(m_at - start));
        const bool wordEdge = std::exchange(m_wordEdgeInSet, false);
        Item(wordEdge);
        if (wordEdge) {
            Marker();
        }
    }

    // "[:alpha:]" and the like; anything else within a set is read otherwise by Boost than by this scan.
    bool SkipClassName()
    {
        if (!Next(L':')) {
            return false;
        }
        const auto end =
            m_pattern.find_first_not_of(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ<>^", m_at);
        if (end == m_pattern.npos || m_pattern.substr(end).substr(0, 2) != L":]") {
            return false;
        }
        m_wordEdgeInSet =
            m_wordEdgeInSet || m_pattern.substr(m_at, end - m_at).find_first_of(L"<>") != m_pattern.npos;
        m_at = end + 2;
        return true;
    }

    void Open()
    {
        if (Next(L"?#")) {
            SkipPast(L')');
            return;
        }
        if (Next(L'*') || Next(L"?P=") || Next(L"?P>") || Next(L"?&") || Next(L"?R") || Next(L"?+") ||
            (m_pattern.substr(m_at).starts_with(L'?') && m_at + 1 < m_pattern.size() &&
             (iswdigit(m_pattern[m_at + 1]) || m_pattern[m_at + 1] == L'-') && SkipsReference())) {
            // A verb, a reference back or a recursion: one item, which may match nothing.
            m_recursion = m_recursion || m_pattern[m_at - 1] != L'=';
            SkipPast(L')');
            Item(true);
            return;
        }
        const std::size_t flags = m_pattern.find_first_not_of(L"imsxIMSX-", m_at + 1);
        if (m_pattern.substr(m_at).starts_with(L'?') && flags != m_pattern.npos && m_pattern[flags] == L')') {
            m_at = flags + 1; // options for the rest of the group
            return;
        }
        Commit(Top());
        Group group;
        if (Next(L"?<=") || Next(L"?<!")) {
            group.lookBehind = true;
            group.allBranchesEmptyable = true;
        } else if (Next(L"?=") || Next(L"?!")) {
            group.allBranchesEmptyable = true;
        } else if (Next(L"?(")) {
            --m_at; // the condition is read as a group of its own
            group.allBranchesEmptyable = true;
            group.bars = 1;
            ++m_branchPoints;
        } else if (Next(L"?<") || Next(L"?P<")) {
            SkipPast(L'>');
        } else if (Next(L"?'")) {
            SkipPast(L'\'');
        } else if (Next(L'?')) {
            m_at = std::min(m_pattern.find_first_not_of(L"imsxIMSX-", m_at) + 1, m_pattern.size());
        }
        m_groups.push_back(group);
        m_depth = std::max(m_depth, static_cast<int>(m_groups.size()) - 1);
    }

    // "(?1)" or "(?-1)"; a "(?-i)" is not one.
    bool SkipsReference()
    {
        const std::size_t digits = m_pattern[m_at + 1] == L'-' ? m_at + 2 : m_at + 1;
        if (digits >= m_pattern.size() || !iswdigit(m_pattern[digits])) {
            return false;
        }
        ++m_at;
        return true;
    }

    void EndBranch()
    {
        Group& group = Top();
        Commit(group);
        if (group.branchEmptyable || group.allBranchesEmptyable) {
            ++group.emptyableBranches;
        }
        group.openEnd = group.openEnd || group.open;
        group.branchEmptyable = true;
        group.open = false;
        group.mostMarkers = std::max(group.mostMarkers, group.markers);
        group.markers = 0;
    }

    void Close()
    {
        if (m_groups.size() == 1) {
            Item(false); // Boost refuses it
            return;
        }
        EndBranch();
        Group inner = Top();
        m_groups.pop_back();
        const double branches = inner.bars + 1;
        if (inner.allBranchesEmptyable) {
            inner.emptyableBranches = branches;
        }
        if (branches > 1) {
            inner.emptyPaths *= std::max(1.0, inner.emptyableBranches);
            inner.lookBehindPaths *= branches;
            inner.openEnd = inner.openEnd || inner.emptyableBranches > 0;
        }
        inner.branchPoints += inner.bars;
        inner.branchesWithin += inner.bars;
        if (inner.lookBehind) {
            m_lookBehindPaths += inner.lookBehindPaths;
            m_lookBehindBranches = std::max(m_lookBehindBranches, inner.branchesWithin + 1);
        }
        Group& outer = Top();
        outer.branchesWithin += inner.branchesWithin;
        outer.markers += inner.mostMarkers;
        outer.allMarkers += inner.allMarkers;
        outer.lastAllMarkers = inner.allMarkers;
        outer.lookBehindPaths *= inner.lookBehindPaths;
        outer.lastEmptyable = inner.emptyableBranches > 0;
        outer.lastIsGroup = true;
        outer.lastEmptyPaths = inner.emptyPaths;
        outer.lastBranchPoints = inner.branchPoints;
        outer.lastOpenEnd = inner.openEnd;
    }

    void ReadBounds()
    {
        const std::size_t start = m_at;
        while (m_at < m_pattern.size() && (iswdigit(m_pattern[m_at]) || m_pattern[m_at] == L',')) {
            ++m_at;
        }
        if (m_at == start || !Next(L'}')) {
            m_at = start; // a plain brace
            Item(false);
            return;
        }
        Repeat(!iswdigit(m_pattern[start]) || std::wcstoul(&m_pattern[start], nullptr, 10) == 0);
    }

    void Repeat(bool mayBeEmpty)
    {
        if (!Next(L'?')) {
            Next(L'+'); // lazy or possessive
        }
        Group& group = Top();
        ++m_branchPoints;
        ++group.branchPoints;
        group.lastRepeated = true;
        group.lastEmptyable = group.lastEmptyable || mayBeEmpty;
        // The analysis may go round a repeated group again, through any of its branches.
        const double again = group.lastIsGroup ? group.lastAllMarkers : (group.lastMarker ? 1 : 0);
        group.markers += again;
        group.allMarkers += again;
        if (group.lastIsGroup && group.lastOpenEnd) {
            Account(group.lastEmptyPaths, group.lastBranchPoints + 1);
            group.lastEmptyPaths = 1;
            group.lastBranchPoints = 0;
        }
    }

    // A repeated group whose analysis may walk back to its start.
    void Account(double emptyPaths, double branchPoints)
    {
        m_emptyPaths *= emptyPaths;
        m_loopChain += branchPoints;
    }

    std::wstring_view m_pattern;
    std::size_t m_at = 0;
    std::vector<Group> m_groups;
    int m_depth = 0;
    bool m_recursion = false;
    double m_markers = 0;
    double m_lookBehindBranches = 0;
    bool m_wordEdgeInSet = false;
    double m_branchPoints = 0;
    double m_loopChain = 0;
    double m_emptyPaths = 1;
    double m_lookBehindPaths = 0;
    double m_sets = 0;
    double m_setsWithRange = 0;
    double m_longestSet = 0;
};

} // namespace

std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive)
{
    if (!CostEstimate(pattern).IsSafe()) {
        throw boost::regex_error("The expression is too complex.", boost::regex_constants::error_complexity);
    }
    boost::wregex::flag_type flags = boost::wregex::perl | boost::wregex::collate;
    if (!caseSensitive) {
        flags |= boost::wregex::icase;
    }
    return std::make_shared<boost::wregex>(pattern.data(), pattern.data() + pattern.size(), flags);
}
