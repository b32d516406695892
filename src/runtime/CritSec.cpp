#include "runtime/CritSec.h"

namespace {

// Not a CCP_Exception: building one allocates, and this happens when the system has nothing left.
struct LockCreationError {
    HRESULT hr;
};

} // namespace

CQXCritSec::CQXCritSec()
{
    if (!InitializeCriticalSectionAndSpinCount(&m_section, 0)) {
        throw LockCreationError{HRESULT_FROM_WIN32(GetLastError())};
    }
}
