// The stored form of a list: a count, then for each entry a size and that many bytes of compact XML in UTF-8.
// Counts and sizes are signed, of 32 bits and little-endian.

#include "interpreters/InterpreterList.h"
#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/FailureTally.h"
#include "runtime/Xml.h"

#include <objidl.h>

using INTERNAL_IFC::IQXStream;

namespace {

constexpr std::int64_t kMaxEntrySize = 102400;

bool IsEntrySize(std::int64_t size)
{
    return size >= 1 && size <= kMaxEntrySize;
}

std::int32_t ReadNumber(IQXStream* stream, const wchar_t* step)
{
    std::int32_t number = 0;
    int read = 0;
    ThrowIfFailed(stream->Read(&number, sizeof(number), &read), step);
    ThrowUnless(read == sizeof(number), CP_E_SHORT_READ, step);
    return number;
}

void WriteNumber(IQXStream* stream, std::int32_t number, const wchar_t* step)
{
    ThrowIfFailed(stream->Write(&number, sizeof(number), nullptr), step);
}

// Moves past an entry that was refused for its size. False when the size cannot be true.
bool SkipEntry(IQXStream* stream, std::int32_t size)
{
    return size >= 0 && SUCCEEDED(stream->Seek(size, STREAM_SEEK_CUR, nullptr));
}

} // namespace

HRESULT CConfigInterpreterList::SaveToStream(IQXStream* stream)
{
    return CatchAndReport([&] {
        WriteNumber(stream, GetCount(), L"Writing config count");
        for (const InterpreterPtr& entry : m_entries) {
            std::string xml;
            AppendUtf8(xml, entry->GetXml(/*compact=*/true));
            ThrowUnless(IsEntrySize(std::ssize(xml)) && xml.find('\0') == std::string::npos,
                        CP_E_INVALID_DATA, L"Checking config can be read back");

            const auto size = static_cast<std::int32_t>(xml.size());
            WriteNumber(stream, size, L"Writing size of next config");
            ThrowIfFailed(stream->Write(xml.data(), size, nullptr), L"Writing config data");
        }
    });
}

HRESULT CConfigInterpreterList::LoadFromStream(IQXStream* stream)
{
    return CatchAndReport([&] {
        m_entries.clear();
        CFailureTally failures(L"stored interpreter entries failed to load and were skipped");
        tinyxml2::XMLDocument document; // For the entries read without a report.
        for (std::int32_t left = ReadNumber(stream, L"Reading config count"); left > 0; --left) {
            const std::int32_t size = ReadNumber(stream, L"Reading size of next config");
            const bool report = failures.ReportsInFull();
            const HRESULT hr =
                report ? AddFromStream(stream, size) : AddFromStreamQuietly(stream, size, document);
            // An entry that only lacked memory must not be skipped: the next save would lose it.
            ThrowUnless(hr != CP_E_STD_EXCEPTION, hr, L"Loading next config");
            if (FAILED(hr)) {
                if (report) {
                    LogUserError(hr, L"Failed to load config from stream, ignoring...");
                }
                failures.CountFailure();
            }
            if (!IsEntrySize(size) && !SkipEntry(stream, size)) {
                break; // Nothing tells where the next entry starts.
            }
        }
    });
}

HRESULT CConfigInterpreterList::AddFromStream(IQXStream* stream, std::int64_t size)
{
    return CatchAndReport([&] {
        ThrowUnless(IsEntrySize(size), CP_E_INVALID_DATA, L"Checking input size");

        // What the stream lacks stays zero, where the text ends. Only a list's last read can be short, so
        // false sizes cost one such buffer in all.
        std::string xml(static_cast<std::size_t>(size), '\0');
        ThrowIfFailed(stream->Read(xml.data(), static_cast<int>(size), nullptr), L"Reading config data");

        const auto interpreter = std::make_shared<CConfigInterpreter>();
        ThrowIfFailed(interpreter->LoadXml(xml), L"Loading interpreter's config");
        ThrowIfFailed(Add(interpreter), L"Adding config");
    });
}

HRESULT CConfigInterpreterList::AddFromStreamQuietly(IQXStream* stream, std::int64_t size,
                                                     tinyxml2::XMLDocument& document)
{
    if (!IsEntrySize(size)) {
        return CP_E_INVALID_DATA;
    }
    std::string xml(static_cast<std::size_t>(size), '\0');
    if (const HRESULT hr = stream->Read(xml.data(), static_cast<int>(size), nullptr); FAILED(hr)) {
        return hr;
    }
    std::shared_ptr<CConfigInterpreter> interpreter;
    try {
        interpreter = CConfigInterpreter::ReadQuietly(xml, document);
    } catch (const CCP_Exception& error) {
        // A failed step fails this entry alone, as on the reported path; a lack of memory goes on up.
        return FAILED(error.hr) ? error.hr : E_FAIL;
    }
    return interpreter ? Add(interpreter) : CP_E_INVALID_DATA;
}
