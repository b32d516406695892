#include "runtime/ErrorText.h"

#include "runtime/Encoding.h"
#include "runtime/Globals.h"
#include "runtime/Handles.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"

namespace {

struct Phrase {
    int languageId;
    const wchar_t* english;
};

constexpr Phrase kProblemRunningTask{539, L"Problem running task"};
constexpr Phrase kErrorOccurred{
    540, L"An error has occurred. If the problem persists please contact technical support."};
constexpr Phrase kAdditionalInformation{541, L"Additional information"};

std::wstring Translate(const Phrase& phrase)
{
    const std::wstring text = GetLanguageString(phrase.languageId, L"");
    return text.empty() ? phrase.english : text;
}

std::wstring Hex(DWORD value)
{
    return L"0x" + UInt64ToHexW(value);
}

} // namespace

std::wstring CCP_Exception::GetDescription(bool detailed) const
{
    if (SUCCEEDED(hr)) {
        return message;
    }

    std::wstring text = message + (userMessage ? L" " : L" failed") + (detailed ? L"\r\n\r\n" : L". ");
    text += Hex(static_cast<DWORD>(hr)) + L" (" + Hex(lastError);
    if (detailed && lastError != ERROR_SUCCESS) {
        if (const std::wstring systemText = GetSystemErrorText(lastError); !systemText.empty()) {
            text += L" " + systemText;
        }
    }
    text += L")";
    if (line >= 0) {
        text += L" - :" + std::to_wstring(line);
    }
    return text;
}

std::wstring GetSystemErrorText(DWORD error)
{
    UniqueLocalMem<wchar_t> buffer;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
    if (length == 0) {
        return {};
    }
    std::wstring text(buffer.Get(), length);
    ReplaceAll(text, L"\r\n", L"");
    return text;
}

std::wstring FormatErrorText(const std::wstring& message, const std::wstring& context,
                             const std::wstring& file, int line)
{
    const DWORD lastError = GetLastError();
    return L"ERROR: " + message + L" " + context + L"\r\n\r\n0x00000000 (" + Hex(lastError) + L") - :" +
           std::to_wstring(line) + L" - " + ExtractFileName(file);
}

std::wstring FormatErrorTextA(const std::string& message, const std::string& context,
                              const std::wstring& file, int line)
{
    return FormatErrorText(ToWide(CP_THREAD_ACP, message), ToWide(CP_THREAD_ACP, context), file, line);
}

std::wstring FormatExceptionText(bool friendly, const std::wstring& task, const std::wstring& file,
                                 const CCP_Exception& error)
{
    const std::wstring taskLine =
        task.empty() ? L"" : Translate(kProblemRunningTask) + L": " + task + L"\r\n\r\n";
    if (error.userMessage) {
        return taskLine + error.message;
    }

    std::wstring text =
        friendly ? Translate(kErrorOccurred) + L"\r\n\r\n" + Translate(kAdditionalInformation) + L":\r\n\r\n"
                 : L"ERROR: ";
    text += taskLine + error.GetDescription(true) + L" - ";
    if (file.size() >= 3) {
        const bool isDrivePath = file.compare(1, 2, L":\\") == 0;
        text += isDrivePath ? ExtractFileName(file) : file;
    }
    return text;
}

std::wstring ShortenMessageBoxText(const std::wstring& text)
{
    constexpr std::size_t kKeptAtEachEnd = 1000;
    if (text.size() <= 2 * kKeptAtEachEnd) {
        return text;
    }
    return text.substr(0, kKeptAtEachEnd) + L"\r\n...\r\n" + text.substr(text.size() - kKeptAtEachEnd);
}
