// CShellExtFunc: from the selection to the running application.

#include "interpreters/InterpreterListMgr.h"
#include "runtime/Errors.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "shell/MainApplication.h"
#include "shell/ShellExtFunc.h"

#include <fennick/Configuration.h>

#include <algorithm>

using INTERNAL_IFC::IConfigDataMgr;
using INTERNAL_IFC::IConfigInterpreterList;

namespace {

// A path with a trailing backslash that yields nothing gets a second try without it: after
// "D:\a.zip\" fails, "D:\a.zip" is asked about. Any other failure is returned as it is.
DWORD GetPathAttributes(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The path as given has to come first, because for a drive root the backslash matters: "C:\"
    // is the root, while "C:" means the current directory of that drive.
    if (attributes != INVALID_FILE_ATTRIBUTES || !path.ends_with(L'\\')) {
        return attributes;
    }
    return GetFileAttributesW(path.substr(0, path.size() - 1).c_str());
}

} // namespace

HRESULT CShellExtFunc::LaunchApplication(const std::wstring& text, bool addFile)
{
    return CatchAndReport([&] {
        std::wstring program;
        int mode = 0;
        // This throws when there is no executable, so nothing is started then, and CatchAndReport
        // turns the error into the result.
        GetLaunchSettings(&program, &mode);
        StartThroughShell(program, BuildSearchParameters(mode, text, addFile));
    });
}

void CShellExtFunc::GetLaunchSettings(std::wstring* program, int* mode)
{
    ThrowIfFailed(GetAppFullPath(program), L"Getting app full name");
    // The configuration is looked at only after a success, since the pointer is empty otherwise.
    // Its failure costs only the mode, whereas a missing executable ends the launch.
    std::shared_ptr<IConfigDataMgr> config;
    *mode = SUCCEEDED(GetMainConfig(&config)) ? GetSingleInstanceMode(*config) : 0;
}

// An empty selection counts as all containers, because all_of holds for an empty range;
// InvokeCommand then launches with addFile false.
void CShellExtFunc::GetSelectionPaths(const std::vector<std::wstring>& selection, std::wstring* text,
                                      bool* allContainers)
{
    *allContainers = std::ranges::all_of(selection, [&](const auto& path) { return IsContainer(path); });
    *text = JoinStrings(selection.begin(), selection.end(), L";", true);
}

bool CShellExtFunc::IsContainer(const std::wstring& path)
{
    // What has no attributes may be a virtual folder.
    const DWORD attributes = GetPathAttributes(path);
    // Folders and virtual items are settled here, so a selection of nothing else never loads the
    // configuration or the interpreter list.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return true;
    }
    const std::wstring extension = GetLowerCaseExtension(path);
    std::shared_ptr<IConfigInterpreterList> interpreters;
    // The order matters: the list is empty after a failed load and may be used only once success
    // is known. A file without an extension, or one met while the list cannot be loaded, counts as
    // an ordinary file.
    return !extension.empty() && SUCCEEDED(GetInterpreterList(&interpreters)) &&
           (interpreters->IsFileTypeEnabled(IsCompositeFileInterpreter, extension) ||
            interpreters->IsFileTypeEnabled(IsEmailRepositoryInterpreter, extension));
}

HRESULT CShellExtFunc::GetMainConfig(std::shared_ptr<IConfigDataMgr>* out)
{
    out->reset();
    return CatchAndReport([&] {
        if (!m_mainConfig) {
            // A failed load hands out an empty document, which must not be kept as the user's.
            std::shared_ptr<IConfigDataMgr> loaded;
            ThrowIfFailed(CONFIGLIB::LoadMainConfiguration(&loaded), L"Loading main configuration");
            m_mainConfig = std::move(loaded);
        } else if (m_mainConfig->HasChangedOnDisk()) {
            // The object is reloaded in place, so whoever still holds a pointer from an earlier
            // call shares the new state. If this throws, the member stays set but the caller gets
            // an empty pointer.
            m_mainConfig->Reload();
        }
        *out = m_mainConfig;
    });
}

HRESULT CShellExtFunc::GetInterpreterList(std::shared_ptr<IConfigInterpreterList>* out)
{
    out->reset();
    return CatchAndReport([&] {
        // The configuration is fetched only for the first load, so later calls neither check its
        // file nor notice a change in it.
        if (!m_interpreters) {
            std::shared_ptr<IConfigDataMgr> config;
            ThrowIfFailed(GetMainConfig(&config), L"Loading config data");
            ThrowIfFailed(LoadContainerTypeList(config, &m_interpreters), L"Loading interpreter list");
        }
        *out = m_interpreters;
    });
}
