#include "runtime/FailureTally.h"

#include "runtime/LogMgr.h"

#include <string>

CFailureTally::~CFailureTally()
{
    const std::int64_t unreported = m_failures - kFailuresReportedInFull;
    if (unreported <= 0) {
        return;
    }
    try {
        if (const auto log = GetCurrentLog()) {
            log->Log(std::to_wstring(unreported) + L" more " + m_failed + L"; only the first " +
                     std::to_wstring(kFailuresReportedInFull) + L" failures are logged in full.");
        }
    } catch (...) { // A line that cannot be written is no reason to fail the read.
    }
}
