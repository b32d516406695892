// CShellExtFunc: the menu item.

#include "shell/ShellExtFunc.h"

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Text.h"
#include "shell/DataObject.h"
#include "shell/MainApplication.h"
#include "shell/ShellFolders.h"

#include <cstring>
#include <utility>

namespace {

constexpr UINT_PTR kCommandOffset = 0;
constexpr USHORT kCommandCount = 1;

template <typename Char>
HRESULT CopyText(const std::basic_string<Char>& text, char* buffer, UINT size)
{
    if (!buffer || text.size() >= size) {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
    return S_OK;
}

// Only a line too long to start is reported to the host; the launch's other failures are logged, and the
// command counts as carried out.
HRESULT ToHostResult(HRESULT launch)
{
    return launch == kCommandLineTooLong ? launch : S_OK;
}

// The flag alone does not say that the record is long enough to hold the field.
bool HasWideVerbField(const CMINVOKECOMMANDINFO& command)
{
    constexpr std::size_t kEndOfField = offsetof(CMINVOKECOMMANDINFOEX, lpVerbW) + sizeof(LPCWSTR);
    return (command.fMask & CMIC_MASK_UNICODE) && command.cbSize >= kEndOfField;
}

} // namespace

void CShellExtFunc::SetMenuTexts(const std::wstring& helpText, const std::wstring& verb,
                                 const std::wstring& menuText)
{
    m_narrowHelpText = ToNarrow(CP_THREAD_ACP, helpText);
    m_narrowVerb = ToNarrow(CP_THREAD_ACP, verb);
    m_helpText = helpText;
    m_verb = verb;
    m_menuText = menuText;
}

HRESULT CShellExtFunc::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data)
{
    return CatchAndReport([&] {
        m_selection.clear();
        if (data) {
            ThrowIfFailed(GetFilesFromDataObject(data, m_selection), L"Extracting files from DO");
        } else if (folder) {
            if (std::wstring path = GetFileSystemPath(folder); !path.empty()) {
                m_selection.push_back(std::move(path));
            }
        }
    });
}

HRESULT CShellExtFunc::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT /*lastId*/, UINT flags)
{
    return CatchAndReport([&] {
        if (flags & CMF_DEFAULTONLY) {
            return S_OK;
        }
        if (!m_menuBitmap) {
            m_menuBitmap = LoadMenuBitmap();
        }

        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID | MIIM_STRING | MIIM_CHECKMARKS;
        item.wID = firstId;
        item.dwTypeData = m_menuText.data();
        item.hbmpChecked = m_menuBitmap.Get();
        item.hbmpUnchecked = m_menuBitmap.Get();
        ThrowLastErrorUnless(InsertMenuItemW(menu, index, TRUE, &item), L"Inserting menu item");
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, kCommandCount);
    });
}

HRESULT CShellExtFunc::GetCommandString(UINT_PTR offset, UINT type, UINT* /*reserved*/, char* buffer,
                                        UINT size) const
{
    if (offset != kCommandOffset) {
        return E_INVALIDARG;
    }
    switch (type) {
    case GCS_VERBA:
        return CopyText(m_narrowVerb, buffer, size);
    case GCS_HELPTEXTA:
        return CopyText(m_narrowHelpText, buffer, size);
    case GCS_VERBW:
        return CopyText(m_verb, buffer, size);
    case GCS_HELPTEXTW:
        return CopyText(m_helpText, buffer, size);
    default:
        return S_OK;
    }
}

HRESULT CShellExtFunc::InvokeCommand(const CMINVOKECOMMANDINFO* command)
{
    if (!command || !IsOurCommand(*command)) {
        return E_FAIL;
    }
    return CatchAndReport([&] {
        // Taken before the launch, during which the host may already hand over the next selection.
        const std::vector<std::wstring> selection = std::exchange(m_selection, {});
        std::wstring text = JoinStrings(selection.begin(), selection.end(), L";", true);

        // The file switch can only lengthen the line, so a line too long without it is refused before any
        // file is looked at.
        const HRESULT fits = CatchAndReport([&] {
            std::wstring program;
            int mode = 0;
            GetLaunchSettings(&program, &mode);
            CheckCommandLineLength(program, BuildSearchParameters(mode, text, false));
        });
        if (FAILED(fits)) {
            return ToHostResult(fits);
        }

        bool allContainers = true;
        GetSelectionPaths(selection, &text, &allContainers);
        return ToHostResult(LaunchApplication(text, !allContainers));
    });
}

bool CShellExtFunc::IsOurCommand(const CMINVOKECOMMANDINFO& command) const
{
    if (HasWideVerbField(command)) {
        const wchar_t* verb = reinterpret_cast<const CMINVOKECOMMANDINFOEX&>(command).lpVerbW;
        if (!IS_INTRESOURCE(verb)) {
            return _wcsicmp(verb, m_verb.c_str()) == 0;
        }
    } else if (!IS_INTRESOURCE(command.lpVerb)) {
        return _stricmp(command.lpVerb, m_narrowVerb.c_str()) == 0;
    }
    // An offset comes in the narrow field, with or without the wide one.
    return reinterpret_cast<UINT_PTR>(command.lpVerb) == kCommandOffset;
}
