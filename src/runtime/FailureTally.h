#pragma once

#include <cstdint>

/// How many of the elements of one read that fail are reported as they fail.
inline constexpr int kFailuresReportedInFull = 10;

/// Bounds what one read of many elements writes to the current log for those that fail, so that a file, key
/// or caller with countless bad elements costs the log a few lines. The first kFailuresReportedInFull are
/// reported in full by the reader; the others are only counted, and when the tally ends, one line says how
/// many more failed. A reader should spend no exception on an element that it does not report, as each costs
/// tens of microseconds.
///
/// One tally belongs to one read on one thread.
class CFailureTally {
public:
    /// `failed` says what happened to the elements, in the plural, for the closing line: "stored interpreter
    /// entries failed to load and were skipped".
    explicit CFailureTally(const wchar_t* failed) noexcept : m_failed(failed) {}
    CFailureTally(const CFailureTally&) = delete;
    CFailureTally& operator=(const CFailureTally&) = delete;
    ~CFailureTally();

    /// Whether the next failure is to be reported in full.
    [[nodiscard]] bool ReportsInFull() const noexcept { return m_failures < kFailuresReportedInFull; }
    void CountFailure() noexcept { ++m_failures; }

private:
    const wchar_t* m_failed;
    std::int64_t m_failures = 0;
};
