#pragma once

#include "language/RegexMachine.h"

#include <cstddef>

/// What compiling a pattern costs Boost, as far as it was counted.
struct RegexCost {
    /// Estimated time, in nanoseconds; above the limit given when counting stopped there.
    double nanoseconds = 0;
    /// What the guard's own reading and analysis of the pattern took besides, estimated alike: Boost's parse,
    /// which it runs too, its copy of the states, and each turn of every loop of its own analysis.
    double guardNanoseconds = 0;
    /// The deepest that parsing or analysis goes into the stack.
    std::size_t stackBytes = 0;
    /// The analysis stops on an error of the pattern, which compiling will throw; counted up to there.
    bool fails = false;
};

/// Follows Boost's analysis of the machine step by step, and charges each step what it costs Boost. Stops as
/// soon as the time passes `limitNanoseconds` or the stack passes `limitStackBytes`, so that counting a
/// costly pattern takes no longer than compiling one at the limit.
RegexCost EstimateRegexCost(const RegexMachine& machine, double limitNanoseconds,
                            std::size_t limitStackBytes);
