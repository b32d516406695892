#pragma once

#include "runtime/CritSec.h"
#include "runtime/NamedMutex.h"

#include <fennick/Log.h>
#include <fennick/Managers.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A UTF-8 text file to which any number of threads and processes append stamped lines. The file is open only
/// while an entry is written, and is cut to its last 512000 bytes when this object first uses it.
class CLogFile final : public INTERNAL_IFC::ILogFile, public INTERNAL_IFC::IUnknownMgr {
public:
    using TextSource = std::function<void(std::wstring*)>;

    CLogFile(const std::wstring& folder, const std::wstring& name);

    /// The sources are asked at the first entry, and at each later one until both have given a text. They run
    /// without any lock of this object, perhaps on several threads at once; what they log is dropped.
    CLogFile(TextSource folderSource, TextSource nameSource);

    HRESULT LogBuffer(const char* data, int length) override;
    HRESULT Log(const std::wstring& text) override;
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override;
    void Clear() override;
    HRESULT LogNarrow(const std::string& text) override;

private:
    HRESULT Initialise();
    std::wstring AskForPath() const;
    HRESULT Truncate(int keepBytes);
    void Append(std::string_view data);
    std::shared_ptr<CNamedMutex> GetMutex();

    const TextSource m_folderSource;
    const TextSource m_nameSource;

    // Never held while waiting for anything else.
    CQXCritSec m_lock;
    std::vector<DWORD> m_threadsSettingUp;
    // These two are set together and once: whoever has seen the mutex may read the path without the lock.
    std::shared_ptr<CNamedMutex> m_mutex;
    std::wstring m_path;

    // Codes of failed writes, reported after the next entry that gets through. Guarded by the file's mutex.
    std::string m_pendingMarkers;
};
