// Feeds every reader damaged copies of its samples. FENNICK_INPUTS and FENNICK_SEED make a longer or another
// run:
//
//   FENNICK_INPUTS=100000 scripts/test -L mutation --verbose --timeout 3600

#include "explorer-host/Shell.h"
#include "mutation/Mutator.h"
#include "mutation/Readers.h"
#include "support/Allocations.h"
#include "support/CapturedLog.h"
#include "support/Installation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Of an input of at most 64 KB. The most that a valid one may ask for is 100000 search filters.
constexpr std::size_t kMaxMemory = 32 << 20;

// The input being read, kept in a global because the exception filter gets no argument of ours to
// reach it by.
std::string g_Input;

// The variable must hold a number if it is set, since std::stoul throws on anything else.
unsigned Setting(const char* name, unsigned otherwise)
{
    const char* value = std::getenv(name);
    return value ? static_cast<unsigned>(std::stoul(value)) : otherwise;
}

// Runs for an exception that nothing handled and prints the input that led to it. The value
// returned then lets the process end without the system's error dialog.
LONG WINAPI ShowFatalInput(EXCEPTION_POINTERS* /*exception*/)
{
    std::fprintf(stderr, "The fatal input: %s\n", testing::PrintToString(g_Input).c_str());
    return EXCEPTION_EXECUTE_HANDLER;
}

using DamagedInput = testing::TestWithParam<Reader>;

TEST_P(DamagedInput, EndsInAResult)
{
    const Reader& reader = GetParam();
    const Apartment apartment;
    CapturedLog log;
    InstallInSandbox();
    SetUnhandledExceptionFilter(ShowFatalInput);

    const std::vector<std::string> samples = reader.samples();
    for (const std::string& sample : samples) {
        // An undamaged sample that is refused would make the count of accepted copies below
        // meaningless.
        ASSERT_TRUE(reader.read(sample));
    }

    const unsigned inputs = Setting("FENNICK_INPUTS", 2000);
    Mutator mutator(samples, Setting("FENNICK_SEED", 1));
    unsigned accepted = 0;
    std::size_t mostMemory = 0;
    ULONGLONG longestMs = 0;
    for (unsigned i = 0; i < inputs; ++i) {
        g_Input = mutator.Next();
        // Emptied before the memory watch starts, so that lines logged for earlier inputs do not
        // pile up over the run.
        log.Clear();
        const ULONGLONG start = GetTickCount64();
        const AllocationWatch memory;
        accepted += reader.read(g_Input) ? 1U : 0U;

        longestMs = std::max(longestMs, GetTickCount64() - start);
        mostMemory = std::max(mostMemory, memory.PeakBytes());
        EXPECT_LE(mostMemory, kMaxMemory);
        // Failed expectations inside the reader count too. Stopping at the first keeps the message
        // tied to the input that caused it.
        ASSERT_FALSE(HasFailure()) << "input " << i << ": " << testing::PrintToString(g_Input);
    }

    std::printf("%s: %u inputs, %u accepted; at most %zu KB and %llu ms for one\n", reader.name, inputs,
                accepted, mostMemory >> 10U, longestMs);
    // With the default 2000 inputs, more than 100 must be accepted, and at least one refused.
    EXPECT_GT(accepted, inputs / 20) << "the damage is too coarse to get far into the reader";
    EXPECT_LT(accepted, inputs);
}

INSTANTIATE_TEST_SUITE_P(Mutation, DamagedInput, testing::ValuesIn(AllReaders().begin(), AllReaders().end()),
                         [](const auto& parameter) { return parameter.param.name; });

} // namespace
