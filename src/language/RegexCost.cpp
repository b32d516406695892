#include "language/RegexCost.h"

#include "runtime/ScopeExit.h"

#include <algorithm>
#include <utility>

// Boost compiles in three steps. Parsing is linear in the pattern. The analysis then builds, for every
// alternative and repeat, the set of characters that can start each of its branches, by walking the machine
// from there until a character is consumed; its walks pass through groups, anchors and branches that consume
// nothing, and where they meet a repeat or an alternative whose set is not yet known they walk each branch in
// turn. Each look-behind is measured by a walk that follows every combination of its alternatives. The
// counts below follow those walks state by state; each price was measured with the user's collation, by the
// calibration program in bench/.

namespace {

using Kind = RegexState::Kind;

// Each state that a walk passes; each that Boost scans for the target of a recursion, or for a recursion
// into a group that ends, is quicker.
constexpr double kPerStateNs = 4;
constexpr double kPerStateScannedNs = 1.2;
// Each set that the parser built, with its classes, characters and ranges.
constexpr double kPerSetBuiltNs = 40;
// The guard's own work: its copy of each state, and each state of its own measure of a look-behind.
constexpr double kPerStateCopiedNs = 90;
constexpr double kPerBackstepStateNs = 40;
// Before the parse, it reads the names that groups may be given and counts those that are alike: each name
// that it finds, and each character of one.
constexpr double kPerNameReadNs = 30;
constexpr double kPerNameCharacterReadNs = 1;
// Every other step of the guard's own analysis, each a turn of one of its loops: each state that it looks at
// in a pass over the machine, in a scan for a recursion's target or in a walk; each walk that it starts; and
// each mark of a recursion that a walk copies or resets.
constexpr double kPerGuardStepNs = 2;
constexpr double kPerGuardWalkNs = 12;
constexpr double kPerGuardMarkCopiedNs = 0.1;
// Each walk that starts, with its copy of the recursion marks when the pattern recurses.
constexpr double kPerWalkNs = 50;
constexpr double kPerGroupCopiedNs = 1;
// Filling the 256 entries of a start map, or copying another's.
constexpr double kPerMapFillNs = 60;
// A literal or a set tests the 256 characters that a map holds, each folded to lower case first when case is
// ignored; a set folds it again for each of its single characters, may compare the collation key of each with
// its ranges or the primary key with its equivalence classes, and classifies each. `\R` is such a set of six
// line ends, after a literal.
constexpr double kMapEntries = 256;
constexpr double kPerFoldNs = 16;
// A literal folds and compares each character once.
constexpr double kPerLiteralFoldNs = 24;
constexpr double kPerCompareNs = 8;
constexpr double kPerCollationKeyNs = 400;
constexpr double kPerKeyCompareNs = 20;
constexpr double kPerClassificationNs = 10;
// A word edge classifies the 256 characters.
constexpr double kPerWordEdgeNs = 2800;

// The stack that one level of each recursive walk takes in Boost.
constexpr std::size_t kStartMapFrameBytes = 288;
constexpr std::size_t kBackstepFrameBytes = 64;

// Boost keeps one bit for each repeat that a walk has entered; those beyond them count as entered.
constexpr int kRepeatBits = 64;

class Analysis {
public:
    Analysis(const RegexMachine& machine, double limitNs, std::size_t limitStackBytes)
        : m_machine(machine), m_states(machine.states), m_limitNs(limitNs),
          m_limitStackBytes(limitStackBytes), m_mapped(m_states.size(), false)
    {}

    RegexCost Run()
    {
        m_cost.stackBytes = m_machine.parseStackBytes;
        Charge(m_machine.parseNanoseconds + static_cast<double>(m_states.size()) * kPerStateNs);
        m_cost.guardNanoseconds =
            m_machine.parseNanoseconds + static_cast<double>(m_machine.namesRead) * kPerNameReadNs +
            static_cast<double>(m_machine.nameCharactersRead) * kPerNameCharacterReadNs +
            static_cast<double>(m_states.size()) * kPerStateCopiedNs;
        // The parser took the collation key of each end of a range, and the primary key of each equivalence
        // class.
        for (const RegexState& state : m_states) {
            Step();
            Charge(2 * (state.ranges + state.equivalents) * kPerCollationKeyNs +
                   (state.kind == Kind::Set ? kPerSetBuiltNs : 0));
        }
        if (m_machine.hasRecursions) {
            FindRecursionTargets();
        }
        MapAll();
        m_cost.guardNanoseconds += static_cast<double>(m_guardSteps) * kPerGuardStepNs +
                                   static_cast<double>(m_guardWalks) * kPerGuardWalkNs +
                                   static_cast<double>(m_guardMarksCopied) * kPerGuardMarkCopiedNs;
        return m_cost;
    }

private:
    // Each of these stops the count: every walk returns at once.
    void Charge(double ns)
    {
        m_cost.nanoseconds += ns;
        m_stopped = m_stopped || m_cost.nanoseconds > m_limitNs;
    }

    void Descend(std::size_t depth, std::size_t frameBytes)
    {
        m_cost.stackBytes = std::max(m_cost.stackBytes, depth * frameBytes);
        m_stopped = m_stopped || m_cost.stackBytes > m_limitStackBytes;
    }

    // Compiling throws here. Counting goes on as if it did not, in case it does not.
    void Fail() { m_cost.fails = true; }

    // The guard's own work, which Boost does not do: charged besides, however far it goes.
    void Step() { ++m_guardSteps; }

    // Boost looks for each recursion's group from the first state on, then for a repeat within it. It scans
    // anew for every recursion; what the scan finds depends on the group alone, so this counts it once a
    // group.
    void FindRecursionTargets()
    {
        m_firstRecursionInto.assign(m_machine.groups + 1, -1);
        for (std::size_t i = m_states.size(); i-- > 0;) {
            Step();
            if (m_states[i].kind == Kind::Recursion && m_states[i].target >= 0) {
                m_firstRecursionInto[static_cast<std::size_t>(Group(m_states[i].target))] =
                    static_cast<int>(i);
            }
        }
        std::vector<double> scannedWithin(m_states.size(), -1);
        for (const RegexState& state : m_states) {
            Step();
            if (m_stopped || state.kind != Kind::Recursion) {
                continue;
            }
            if (state.target < 0) {
                Charge(static_cast<double>(m_states.size()) * kPerStateScannedNs);
                Fail(); // a recursion into a group that does not exist
                continue;
            }
            double& within = scannedWithin[static_cast<std::size_t>(state.target)];
            if (within < 0) {
                within = 0;
                for (int at = m_states[static_cast<std::size_t>(state.target)].next; at >= 0; ++within) {
                    Step();
                    const RegexState& inner = m_states[static_cast<std::size_t>(at)];
                    // Boost stops at a repeat that it numbered above 0, or at the group's end.
                    if ((inner.kind == Kind::Repeat && inner.repeatId != 0) ||
                        (inner.kind == Kind::EndMark && inner.group == Group(state.target))) {
                        break;
                    }
                    at = inner.next;
                }
            }
            Charge((state.target + within) * kPerStateScannedNs);
        }
    }

    int Group(int startMark) const { return m_states[static_cast<std::size_t>(startMark)].group; }

    // Look-behinds first, in order; then every alternative and repeat, the last first, and the whole.
    void MapAll()
    {
        // Each with whether case is ignored where it stands.
        std::vector<std::pair<int, bool>> branchPoints;
        m_caseless = m_machine.caseless;
        for (int at = 0; at >= 0 && !m_stopped; at = m_states[static_cast<std::size_t>(at)].next) {
            Step();
            const RegexState& state = m_states[static_cast<std::size_t>(at)];
            if (state.kind == Kind::ToggleCase) {
                m_caseless = state.caseless;
            } else if (state.kind == Kind::Alternative || state.kind == Kind::Repeat) {
                branchPoints.emplace_back(at, m_caseless);
            } else if (state.kind == Kind::Backstep) {
                const double walkedBefore = m_cost.nanoseconds;
                const Backward walked = Backstep(state.next);
                // What this count passed itself is charged already.
                Charge(std::max(0.0, walked.states * kPerStateNs - (m_cost.nanoseconds - walkedBefore)));
                Descend(walked.levels, kBackstepFrameBytes);
            }
        }
        for (auto point = branchPoints.rbegin(); point != branchPoints.rend() && !m_stopped; ++point) {
            Step();
            const RegexState& state = m_states[static_cast<std::size_t>(point->first)];
            m_mapping = point->first;
            m_caseless = point->second;
            StartWalk();
            Walk(state.next, /*map=*/true, 1);
            StartWalk();
            Walk(state.target, /*map=*/true, 1);
        }
        m_mapping = -1;
        m_caseless = m_machine.caseless;
        StartWalk();
        Walk(0, /*map=*/true, 1);
    }

    void StartWalk()
    {
        m_enteredRepeats = 0;
        if (m_machine.hasRecursions) {
            m_recursions.assign(m_machine.groups + 1, 0);
            Charge(static_cast<double>(m_machine.groups) * kPerGroupCopiedNs);
            m_guardMarksCopied += m_recursions.size();
        }
    }

    // The map being built learns something.
    void Fill(bool map, double ns)
    {
        if (map) {
            Charge(ns);
            if (m_mapping >= 0) {
                m_mapped[static_cast<std::size_t>(m_mapping)] = true;
            }
        }
    }

    static double LiteralNs(bool caseless)
    {
        return kMapEntries * (caseless ? kPerLiteralFoldNs : kPerCompareNs);
    }

    static double SetNs(const RegexState& set, bool caseless)
    {
        if (!set.singleton) {
            return kPerMapFillNs;
        }
        const double fold = caseless ? kPerFoldNs : kPerCompareNs;
        double test = fold * (1 + set.singles);
        if (set.ranges > 0) {
            test += kPerCollationKeyNs + set.ranges * kPerKeyCompareNs;
        }
        if (set.equivalents > 0) {
            test += kPerCollationKeyNs + set.equivalents * kPerKeyCompareNs;
        }
        if (set.hasClasses) {
            test += kPerClassificationNs;
        }
        return kMapEntries * test;
    }

    bool Entered(const RegexState& repeat) const
    {
        return repeat.repeatId >= kRepeatBits || (m_enteredRepeats >> repeat.repeatId & 1U) != 0;
    }

    // From `at` until a character is consumed; `map` tells whether the walk still fills a map.
    void Walk(int at, bool map, std::size_t depth)
    {
        Descend(depth, kStartMapFrameBytes);
        Charge(kPerWalkNs + static_cast<double>(m_recursions.size()) * kPerGroupCopiedNs);
        ++m_guardWalks;
        m_guardMarksCopied += 2 * m_recursions.size();
        // Each walk gives back the marks of the recursions that it entered.
        const ScopeExit restore([this, saved = m_recursions]() mutable { m_recursions.swap(saved); });
        bool caseless = m_caseless;
        int afterJump = 1;
        int recursionStart = -1;
        int recursionGroup = 0;
        int recursionRestart = -1;
        while (at >= 0 && !m_stopped) {
            Charge(kPerStateNs);
            Step();
            const RegexState& state = m_states[static_cast<std::size_t>(at)];
            switch (state.kind) {
            case Kind::ToggleCase:
                caseless = state.caseless;
                at = state.next;
                break;
            case Kind::Literal:
                Fill(map, LiteralNs(caseless));
                return;
            case Kind::EndLine:
                Fill(map, kPerMapFillNs);
                Walk(state.next, /*map=*/false, depth + 1);
                return;
            case Kind::Recursion: {
                if (state.target < 0) {
                    Fill(map, kPerMapFillNs);
                    return;
                }
                recursionGroup = Group(state.target);
                auto& seen = m_recursions[static_cast<std::size_t>(recursionGroup)];
                if ((seen & 1U) != 0) {
                    Fail(); // an endless recursion
                    return;
                }
                seen |= 1U;
                if (recursionStart < 0) {
                    recursionStart = at;
                    recursionRestart = state.next;
                    at = state.target;
                    break;
                }
                Fill(map, kPerMapFillNs);
                return;
            }
            case Kind::Backref:
            case Kind::Wild:
            case Kind::Accept:
            case Kind::Match:
                Fill(map, kPerMapFillNs);
                return;
            case Kind::WordStart:
            case Kind::WordEnd:
                Walk(state.next, map, depth + 1);
                Fill(map, kPerWordEdgeNs);
                return;
            case Kind::BufferEnd:
                return;
            case Kind::Set:
                Fill(map, SetNs(state, caseless));
                return;
            case Kind::SoftBufferEnd:
                Fill(map, 0);
                return;
            case Kind::Jump:
                at = state.target;
                afterJump = -1;
                break;
            case Kind::Alternative:
            case Kind::Repeat:
                BranchPoint(at, state, map, depth, afterJump == 0);
                return;
            case Kind::EndMark:
                if (state.group < 0) {
                    Fill(map, kPerMapFillNs);
                    return;
                }
                if (recursionStart >= 0 && recursionGroup != 0 && recursionGroup == state.group) {
                    recursionStart = -1;
                    at = recursionRestart;
                    break;
                }
                if (m_machine.hasRecursions && state.group != 0) {
                    EndOfRecursedGroup(state.group, map, depth);
                }
                at = state.next;
                break;
            case Kind::Commit:
                Fill(map, kPerMapFillNs);
                at = state.next;
                break;
            case Kind::StartMark:
                at = state.group == kIndependentGroup ? m_states[static_cast<std::size_t>(state.next)].next
                                                      : state.next;
                break;
            default:
                at = state.next;
            }
            ++afterJump;
        }
    }

    void BranchPoint(int at, const RegexState& state, bool map, std::size_t depth, bool rightAfterJump)
    {
        if (m_mapped[static_cast<std::size_t>(at)]) {
            Fill(map, kPerMapFillNs);
            return;
        }
        if (state.kind == Kind::Repeat) {
            if (Entered(state)) {
                Fill(map, kPerMapFillNs);
                return;
            }
            if (state.repeatId <= kRepeatBits) {
                m_enteredRepeats |= std::uint64_t{1} << (state.repeatId % kRepeatBits);
            }
        }
        Walk(state.next, map, depth + 1);
        if (!m_stopped && (state.kind == Kind::Alternative || state.min == 0 || rightAfterJump)) {
            Walk(state.target, map, depth + 1);
        }
    }

    // Boost looks through the whole machine for a recursion into the group that ends here, and walks on
    // from there once.
    void EndOfRecursedGroup(int group, bool map, std::size_t depth)
    {
        const int recursion = m_firstRecursionInto[static_cast<std::size_t>(group)];
        Charge(static_cast<double>(recursion >= 0 ? static_cast<std::size_t>(recursion) : m_states.size()) *
               kPerStateScannedNs);
        if (recursion >= 0) {
            auto& seen = m_recursions[static_cast<std::size_t>(group)];
            if ((seen & 2U) == 0) {
                seen |= 2U;
                Walk(m_states[static_cast<std::size_t>(recursion)].next, map, depth + 1);
            }
        }
    }

    // Boost measures a look-behind by walking from its start to its end, and at each alternative it walks
    // both branches to the end: every combination of them. What the walk passes from a state on depends on
    // that state alone, so each state is counted once here, without a recursion of our own. Where the walk
    // stops because the look-behind has no fixed width, Boost fails to compile; that counts as if it went on.
    struct Backward {
        double states = 0;
        std::size_t levels = 1; // of Boost's recursion
    };

    Backward Backstep(int start)
    {
        if (start < 0) {
            return {};
        }
        if (m_backsteps.empty()) {
            m_backsteps.resize(m_states.size());
            m_backstepKnown.resize(m_states.size(), false);
            m_guardSteps += m_states.size();
        }
        const auto known = [&](int at) { return at >= 0 && m_backstepKnown[static_cast<std::size_t>(at)]; };
        std::vector<int> pending{start};
        while (!pending.empty() && !m_stopped) {
            const int at = pending.back();
            if (known(at)) {
                pending.pop_back();
                continue;
            }
            // Boost passes at least each state that this does, and this pays for its own pass.
            Charge(kPerStateNs);
            m_cost.guardNanoseconds += kPerBackstepStateNs;
            const auto [first, second] = BackwardSteps(at);
            if (first >= 0 && !known(first)) {
                pending.push_back(first);
            } else if (second >= 0 && !known(second)) {
                pending.push_back(second);
            } else {
                const Backward none{.states = 0, .levels = 0};
                const Backward& one = first >= 0 ? m_backsteps[static_cast<std::size_t>(first)] : none;
                const Backward& other = second >= 0 ? m_backsteps[static_cast<std::size_t>(second)] : none;
                // Boost follows a jump or goes on within one level, and recurses into both branches.
                m_backsteps[static_cast<std::size_t>(at)] = {
                    .states = 1 + one.states + other.states,
                    .levels = second >= 0 ? 1 + std::max(one.levels, other.levels)
                                          : std::max<std::size_t>(1, one.levels)};
                m_backstepKnown[static_cast<std::size_t>(at)] = true;
                pending.pop_back();
            }
            // A walk that came back to where it is would never end in Boost.
            if (pending.size() > m_states.size()) {
                Charge(m_limitNs);
            }
        }
        return start >= 0 && known(start) ? m_backsteps[static_cast<std::size_t>(start)] : Backward{};
    }

    // Where Boost's walk goes from `at`: one state, both branches of an alternative, or none when it stops.
    std::pair<int, int> BackwardSteps(int at) const
    {
        if (at < 0) {
            return {-1, -1};
        }
        const RegexState& state = m_states[static_cast<std::size_t>(at)];
        switch (state.kind) {
        case Kind::StartMark:
            if (state.group == kLookAhead || state.group == kLookBehind) {
                const RegexState& jump = m_states[static_cast<std::size_t>(state.next)];
                return {m_states[static_cast<std::size_t>(jump.target)].next, -1};
            }
            if (state.group == kIndependentGroup) {
                return {m_states[static_cast<std::size_t>(state.next)].next, -1};
            }
            return {state.next, -1};
        case Kind::EndMark:
            return {state.group == kLookAhead || state.group == kLookBehind ? -1 : state.next, -1};
        case Kind::Set:
            return {state.singleton ? state.next : -1, -1};
        case Kind::Repeat:
            return {state.repeatsOneState && state.min == state.max ? state.target : -1, -1};
        case Kind::Backref:
        case Kind::Combining:
        case Kind::Backstep:
            return {-1, -1};
        case Kind::Jump:
            return {state.target, -1};
        case Kind::Alternative:
            return {state.next, state.target};
        default:
            return {state.next, -1};
        }
    }

    // Boost's numbers for groups that are not marked.
    static constexpr int kLookAhead = -1;
    static constexpr int kLookBehind = -2;
    static constexpr int kIndependentGroup = -3;

    const RegexMachine& m_machine;
    const std::vector<RegexState>& m_states;
    const double m_limitNs;
    const std::size_t m_limitStackBytes;
    RegexCost m_cost;
    bool m_stopped = false;
    std::size_t m_guardSteps = 0;
    std::size_t m_guardWalks = 0;
    std::size_t m_guardMarksCopied = 0;
    // Which alternatives and repeats know their map, and the one whose map is being built.
    std::vector<bool> m_mapped;
    int m_mapping = -1;
    bool m_caseless = false;
    std::uint64_t m_enteredRepeats = 0;
    std::vector<unsigned char> m_recursions;
    std::vector<int> m_firstRecursionInto;
    // What Boost's measure of a look-behind passes from each state on, once known.
    std::vector<Backward> m_backsteps;
    std::vector<bool> m_backstepKnown;
};

} // namespace

RegexCost EstimateRegexCost(const RegexMachine& machine, double limitNanoseconds, std::size_t limitStackBytes)
{
    return Analysis(machine, limitNanoseconds, limitStackBytes).Run();
}
