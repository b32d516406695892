#include "shell/MainApplication.h"

#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"

#include <shellapi.h>

#include <string_view>

namespace {

constexpr int kModeWithSwitch = 2;
constexpr std::size_t kLongestCommandLine = 32766;

// CommandLineToArgvW halves a run of backslashes that a quote follows, and takes the quote literally when one
// is left over. The text must not end in a backslash.
std::wstring QuoteArgument(std::wstring_view text)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : text) {
        if (character == L'"') {
            quoted.append(backslashes + 1, L'\\');
        }
        quoted += character;
        backslashes = character == L'\\' ? backslashes + 1 : 0;
    }
    return quoted + L'"';
}

} // namespace

HRESULT GetAppFullPath(std::wstring* out)
{
    std::wstring name;
    const HRESULT hr = CONFIGLIB::GetAppExeName(&name);
    return FAILED(hr) ? hr : GetAppRelativePath(name, out);
}

int GetSingleInstanceMode(INTERNAL_IFC::IConfigDataMgr& config)
{
    const int mode = config.GetInt(L"Options", L"SingleInstanceMode", 0);
    return mode >= 0 && mode <= 2 ? mode : 0;
}

std::wstring BuildSearchParameters(int singleInstanceMode, const std::wstring& text, bool addFile)
{
    std::wstring parameters;
    if (singleInstanceMode == kModeWithSwitch) {
        parameters += L" -sx ";
    }
    if (const std::size_t last = text.find_last_not_of(L"\\ "); last != text.npos) {
        parameters += L"-d " + QuoteArgument({text.data(), last + 1}) + L" ";
    }
    if (addFile) {
        parameters += L" -f \"\" ";
    }
    return parameters;
}

void CheckCommandLineLength(const std::wstring& program, const std::wstring& parameters)
{
    // The shell may cut a long line short without saying so, and a part of the selection would be searched.
    const std::size_t length = QuoteArgument(program).size() + 1 + parameters.size();
    ThrowUnless(length <= kLongestCommandLine, kCommandLineTooLong, L"Checking command line length");
}

void StartThroughShell(const std::wstring& program, const std::wstring& parameters)
{
    CheckCommandLineLength(program, parameters);

    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof(request);
    request.lpVerb = L"open";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.nShow = SW_SHOWNORMAL;
    ThrowLastErrorUnless(ShellExecuteExW(&request), L"Starting application");
}
