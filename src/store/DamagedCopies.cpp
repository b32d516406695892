#include "store/DamagedCopies.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogMgr.h"
#include "runtime/NamedMutex.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"
#include "store/FileReplacement.h"

namespace {

constexpr wchar_t kDamagedSuffix[] = L".bad";

// Far beyond what a reader accepts, so that a value kept for being too large is kept whole.
constexpr std::size_t kMaxValueBytes = std::size_t{64} * 1024 * 1024;

// `hr` is S_FALSE when there was nothing to keep.
void LogOutcome(HRESULT hr, const std::wstring& copy)
{
    if (FAILED(hr)) {
        LogUserError(hr, L"The damaged configuration could not be kept as: " + copy);
    } else if (const auto log = GetCurrentLog(); log && hr == S_OK) {
        log->Log(L"The damaged configuration was kept as: " + copy);
    }
}

} // namespace

bool KeepDamagedFile(const std::wstring& path, std::uint64_t writeTimeSeen)
{
    std::wstring copy = path + kDamagedSuffix;
    const HRESULT hr = CatchAndReport(
        [&] {
            std::shared_ptr<CNamedMutex> mutex;
            ThrowIfFailed(CreateNamedMutex(path.c_str(), &mutex), L"Creating file mutex");
            CNamedMutexLock fileLock;
            ThrowUnless(fileLock.Lock(mutex), E_FAIL, L"Locking file mutex");
            if (QueryLastWriteTime(path) != writeTimeSeen) {
                return S_FALSE;
            }
            copy = CopyConfigFile(path, copy);
            return S_OK;
        },
        {ReportTo::Nowhere});
    LogOutcome(hr, copy);
    return SUCCEEDED(hr);
}

void KeepDamagedRegistryValue(const std::wstring& subKey, const std::wstring& valueName)
{
    const std::wstring copy = valueName + kDamagedSuffix;
    const HRESULT hr = CatchAndReport(
        [&] {
            UniqueKey key;
            RegistryValue value;
            LSTATUS status = OpenRegistryKey(HKEY_CURRENT_USER, subKey, KEY_QUERY_VALUE, &key);
            if (status == ERROR_SUCCESS) {
                status = QueryRegistryValue(key.Get(), valueName.c_str(), kMaxValueBytes, &value);
            }
            if (status == ERROR_FILE_NOT_FOUND) {
                return S_FALSE;
            }
            ThrowLastErrorUnless(status == ERROR_SUCCESS, L"Reading damaged value");

            ThrowLastErrorUnless(CreateRegistryKey(HKEY_CURRENT_USER, subKey, KEY_SET_VALUE, &key) ==
                                     ERROR_SUCCESS,
                                 L"Opening registry key for writing");
            status = RegSetValueExW(key.Get(), copy.c_str(), 0, value.type,
                                    reinterpret_cast<const BYTE*>(value.bytes.data()),
                                    static_cast<DWORD>(value.bytes.size()));
            ThrowUnless(status == ERROR_SUCCESS, HRESULT_FROM_WIN32(status), L"Copying damaged value");
            return S_OK;
        },
        {ReportTo::Nowhere});
    LogOutcome(hr, CombinePath(subKey, copy));
}
