// The library caches things for the life of a process, so this program runs each test in a fresh copy of
// itself.

#include "support/Process.h"
#include "support/Sandbox.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Well within the time that the test runner allows a program, so that a test that hangs is named.
constexpr DWORD kTestTimeLimitMs = 240000;

// GoogleTest has applied its filter by the time it calls this; the tests then never run in this process.
class Supervisor : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest& unit) override
    {
        int failed = 0;
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                if (const testing::TestInfo& test = *suite.GetTestInfo(t); test.should_run()) {
                    failed += Passes(std::string(suite.name()) + "." + test.name()) ? 0 : 1;
                }
            }
        }
        if (failed != 0) {
            std::printf("%d of the tests FAILED\n", failed);
        }
        std::fflush(stdout);
        std::exit(failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
    }

    // Whatever the end, it is said with the test's name: a test that could not even be run fails too.
    static bool Passes(const std::string& name)
    {
        const std::string filter = "--gtest_filter=" + name;
        try {
            const DWORD exitCode =
                RunInNewSandbox({{filter.begin(), filter.end()}, L"--gtest_brief=1"}, kTestTimeLimitMs);
            std::printf("%s: %s (exit code %#lx)\n", name.c_str(), exitCode == 0 ? "passed" : "FAILED",
                        exitCode);
            std::fflush(stdout);
            return exitCode == 0;
        } catch (const std::exception& error) {
            std::printf("%s: FAILED, not run to its end: %s\n", name.c_str(), error.what());
            std::fflush(stdout);
            return false;
        }
    }
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Nothing printed is lost when a process ends abruptly.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    testing::InitGoogleMock(&argc, argv);
    bool sandboxed = false;
    try {
        sandboxed = EnterSandbox();
        if (sandboxed && ChildRole::PlayIfAsked(argc, argv)) {
            return testing::UnitTest::GetInstance()->Passed() ? EXIT_SUCCESS : EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::printf("%s failed: %s\n", sandboxed ? "playing a role" : "entering the sandbox", error.what());
        return EXIT_FAILURE;
    }
    if (!sandboxed) {
        testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<Supervisor>().release());
    }
    return RUN_ALL_TESTS();
}
