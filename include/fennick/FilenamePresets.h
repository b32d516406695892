#pragma once

// The read-only catalogue of ready-made file-name expressions that ships as "file_preset.xml". A catalogue
// and its presets are for one thread at a time.

#include <fennick/ConfigData.h>
#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>

namespace INTERNAL_IFC {

/// The name and the help text follow the language that is loaded when they are asked for.
class IFilenamePreset {
public:
    virtual ~IFilenamePreset() = default;

    virtual std::wstring GetName() = 0;
    virtual std::wstring GetDosExp() = 0;
    virtual std::wstring GetAttribs() = 0;
    virtual std::wstring GetId() = 0;
    virtual std::wstring GetHelpText() = 0;
};

class IFilenamePresetMgr {
public:
    virtual ~IFilenamePresetMgr() = default;

    virtual int GetCount() = 0;
    /// The first preset with exactly this id; empty when there is none.
    virtual std::shared_ptr<IFilenamePreset> FindById(const wchar_t* id) = 0;
    /// In the file's order; empty for an index out of range.
    virtual std::shared_ptr<IFilenamePreset> GetAt(int index) = 0;

    /// Empties the catalogue and reads the file; a missing one is no failure. `config` is not used.
    virtual HRESULT Load(const std::shared_ptr<IConfigDataMgr>& config) = 0;
    /// Does nothing.
    virtual HRESULT Save() = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

/// A loaded catalogue. After a failure `out` is unchanged.
FENNICK_API HRESULT CreateFilenamePresetMgr(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                            std::shared_ptr<INTERNAL_IFC::IFilenamePresetMgr>* out);

/// The folder of the catalogue, ending in a backslash: that of the language files.
FENNICK_API HRESULT GetPresetsLocation(std::wstring* out);

} // namespace CONFIGLIB
