#pragma once

// The languages that the installation's OCR engine knows. A map never changes, so any thread may read it.

#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace CONFIGLIB {

class IOCRLangEntry {
public:
    virtual ~IOCRLangEntry() = default;

    virtual std::wstring GetCode() = 0;
    virtual std::wstring GetDescription() = 0;
    /// The training file's name within the training-data folder.
    virtual std::wstring GetFile() = 0;
    /// Whether the entry names a file, and that file existed when the map was loaded.
    virtual bool IsInstalled() = 0;
};

class IOCRLangMap {
public:
    virtual ~IOCRLangMap() = default;

    /// Replaces what `out` holds with the entries, in the order of the map's file.
    virtual HRESULT GetEntries(std::vector<std::shared_ptr<IOCRLangEntry>>* out) = 0;
    /// The first entry with exactly that code, or an empty pointer.
    virtual std::shared_ptr<IOCRLangEntry> FindByCode(const std::wstring& code) = 0;
};

/// The folder of the training files, ending in a backslash.
FENNICK_API HRESULT GetOCRTrainingDataLocation(std::wstring* out);

/// CP_E_OPEN when the map's file cannot be read and CP_E_INVALID_DATA when it is no map. Either blocks the
/// thread in a message box first, and leaves `out` as it was.
FENNICK_API HRESULT LoadOCRLangMap(std::shared_ptr<IOCRLangMap>* out);

} // namespace CONFIGLIB
