#pragma once

#include <fennick/LanguageRegex.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// One state of Boost's machine for a pattern, as its parser leaves it, with what its analysis reads.
struct RegexState {
    enum class Kind : std::uint8_t {
        Other, // consumes nothing and leads to the next state
        StartMark,
        EndMark,
        Literal,
        EndLine,
        Wild,
        Match,
        WordStart,
        WordEnd,
        BufferEnd,
        SoftBufferEnd,
        Backref,
        Combining,
        Set,
        Jump,
        Alternative,
        Repeat,
        Backstep,
        ToggleCase,
        Recursion,
        Accept,
        Commit,
    };

    Kind kind = Kind::Other;
    /// Indexes of states; -1 for none. `target` is where a jump, alternative or repeat leads, or the start of
    /// the group that a recursion enters.
    int next = -1;
    int target = -1;
    /// StartMark and EndMark: the group's number, or a negative kind of group (look-arounds and the like).
    int group = 0;
    /// ToggleCase: whether case is ignored from here on.
    bool caseless = false;
    /// Repeat.
    std::size_t min = 0;
    std::size_t max = 0;
    int repeatId = 0;
    /// Repeat: its body is one character, one literal or one set of single characters.
    bool repeatsOneState = false;
    /// Literal: its characters.
    unsigned length = 0;
    /// Set: what each test of a character against it compares.
    bool singleton = false;
    bool hasClasses = false;
    unsigned singles = 0;
    unsigned ranges = 0;
    unsigned equivalents = 0;
};

struct RegexMachine {
    std::vector<RegexState> states;
    /// Boost's count of marked groups, the whole match included.
    std::size_t groups = 0;
    bool hasRecursions = false;
    /// Whether case is ignored from the start.
    bool caseless = false;
    /// What parsing took, as measured while it ran: the deepest that it went into the stack from where the
    /// compilation began, and its estimated time.
    std::size_t parseStackBytes = 0;
    double parseNanoseconds = 0;
    /// What the guard's own reading of the names that groups may be given found before the parse: the names,
    /// and the characters of them.
    std::size_t namesRead = 0;
    std::size_t nameCharactersRead = 0;
};

/// What compiling one pattern may take, parsing and analysing it: so that one that Boost compiles in 20 ms is
/// accepted, unless it is made mostly of marks of groups that a quote, a comment or sets hold, and one of 150
/// ms never: where the estimate is low, it is within a factor of three.
inline constexpr double kMaxRegexNanoseconds = 60e6;
/// So that a thread of 256 KB keeps room for its callers. Boost's parser takes 0.35 KB for each level
/// of nested groups in the optimised build (about 1 KB in the checked one), and stops at 400 levels.
inline constexpr std::size_t kMaxRegexStackBytes = std::size_t{160} * 1024;

/// Reads a pattern with Boost's own parser, and stops before its analysis would run. Throws what compiling
/// would throw for a malformed pattern, and boost::regex_error (error_complexity) as soon as the parse passes
/// either limit.
RegexMachine ReadRegexMachine(std::wstring_view pattern, boost::wregex::flag_type flags);
