#include "stream/FileStream.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "stream/OptionalOutput.h"
#include "stream/TempFolderMgr.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <utility>
#include <vector>

using INTERNAL_IFC::IFileStream;
using Microsoft::WRL::ComPtr;

namespace {

constexpr std::uint32_t kCopyChunkSize = 32768;

HRESULT ResolveShortcut(const std::wstring& path, std::wstring* target)
{
    return CatchAndReport([&] {
        ComPtr<IShellLinkW> link;
        ThrowIfFailed(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
                      L"Creating link object");
        ComPtr<IPersistFile> file;
        ThrowIfFailed(link.As(&file), L"Getting persist file");
        ThrowIfFailed(file->Load(path.c_str(), STGM_READ), L"Loading link");
        ThrowIfFailed(link->Resolve(nullptr, SLR_NO_UI), L"Resolving");

        std::wstring resolved(kLongestPath, L'\0');
        WIN32_FIND_DATAW details{};
        ThrowIfFailed(link->GetPath(resolved.data(), kLongestPath, &details, 0), L"Getting path");
        CutAtNul(resolved);
        ThrowUnless(!resolved.empty(), E_FAIL, L"Getting path"); // A shortcut to something that is no file.
        *target = std::move(resolved);
    });
}

// The two interfaces declare Read, Write and Seek alike, but this one zeroes its outputs after a failure. One
// class could not override them differently, so each has its own and CFileStreamObject joins the two.
class CFileAsPlainStream : public INTERNAL_IFC::IQXStream {
public:
    HRESULT Write(const void* data, int length, int* written) final
    {
        SetIfWanted(written, 0);
        return AsFile().Write(data, length, written);
    }
    HRESULT Read(void* data, int length, int* read) final
    {
        SetIfWanted(read, 0);
        return AsFile().Read(data, length, read);
    }
    HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) final
    {
        SetIfWanted(newPosition, 0);
        return AsFile().Seek(offset, origin, newPosition);
    }

private:
    virtual IFileStream& AsFile() = 0;
};

class CFileStream : public IFileStream {
public:
    ~CFileStream() override { CloseAndDeleteIfTemp(); }

    HRESULT Close() final
    {
        m_handle.Reset();
        return S_OK;
    }

    HRESULT Open(const std::wstring& path, BOOL truncate, BOOL openAlways, BOOL deleteOnClose, BOOL read,
                 BOOL write, int options) final
    {
        return CatchAndReport([&] {
            std::wstring target = path;
            if ((options & kResolveShortcut) && GetLowerCaseExtension(path) == L"lnk") {
                ResolveShortcut(path, &target); // Failing that, the shortcut itself is opened.
            }

            const DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
            const DWORD share = kShareReadWrite | ((options & kShareDelete) ? FILE_SHARE_DELETE : 0);
            ThrowIfFailed(OpenHandle(target, access, share, openAlways ? OPEN_ALWAYS : OPEN_EXISTING,
                                     deleteOnClose, deleteOnClose),
                          L"Opening file");
            if (truncate) {
                ThrowIfFailed(SetSize(0), L"Truncating file");
            }
        });
    }

    HRESULT CreateTemp(BOOL deleteOnClose, std::wstring* outPath, const std::wstring& extension) final
    {
        return CatchAndReport([&] {
            std::wstring name;
            ThrowIfFailed(MakeTempFilePath(&name, nullptr), L"Getting temp path");
            if (!extension.empty()) {
                name += L"." + extension;
            }
            ThrowIfFailed(OpenHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                     deleteOnClose, true),
                          L"Creating temp file");
            if (outPath) {
                *outPath = name;
            }
        });
    }

    HRESULT Read(void* data, int length, int* read) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            ThrowUnless(length >= 0, E_INVALIDARG, L"Checking length to read");
            DWORD count = 0;
            ThrowUnless(ReadFile(m_handle.Get(), data, static_cast<DWORD>(length), &count, nullptr),
                        CP_E_FILE_READ, L"Reading from file");
            SetIfWanted(read, count);
        });
    }

    HRESULT Write(const void* data, int length, int* written) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            ThrowUnless(length >= 0, E_INVALIDARG, L"Checking length to write");
            DWORD count = 0;
            ThrowUnless(WriteFile(m_handle.Get(), data, static_cast<DWORD>(length), &count, nullptr),
                        CP_E_FILE_WRITE, L"Writing to file");
            SetIfWanted(written, count);
        });
    }

    HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            const DWORD from = origin == STREAM_SEEK_CUR   ? FILE_CURRENT
                               : origin == STREAM_SEEK_END ? FILE_END
                                                           : FILE_BEGIN;
            ThrowUnless(SeekFile(m_handle.Get(), offset, from, newPosition), CP_E_FILE_SEEK,
                        L"Setting pointer in file");
        });
    }

    HRESULT SetSize(std::int64_t size) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            std::uint64_t current = 0;
            ThrowUnless(SeekFile(m_handle.Get(), 0, FILE_CURRENT, &current), CP_E_FILE_POSITION,
                        L"Finding current file pos");
            ThrowIfFailed(Seek(size, STREAM_SEEK_SET, nullptr), L"Seeking to new size len");
            ThrowUnless(SetEndOfFile(m_handle.Get()), CP_E_FILE_SET_END, L" Setting EOF in file");
            ThrowIfFailed(Seek(std::min(static_cast<std::int64_t>(current), size), STREAM_SEEK_SET, nullptr),
                          L"Seeking back to original position");
        });
    }

    HRESULT CopyTo(IFileStream* target, std::uint32_t count, std::uint64_t* totalRead,
                   std::uint64_t* totalWritten) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            std::vector<char> buffer(kCopyChunkSize);
            std::int64_t allRead = 0;
            std::int64_t allWritten = 0;
            for (bool more = true; more && allRead < count;) {
                const auto chunk = static_cast<int>(std::min<std::int64_t>(count - allRead, kCopyChunkSize));
                int got = 0;
                int put = 0;
                ThrowIfFailed(Read(buffer.data(), chunk, &got), L"Reading next chunk");
                if (got > 0) {
                    ThrowIfFailed(target->Write(buffer.data(), got, &put), L"Writing next chunk");
                }
                allRead += got;
                allWritten += put;
                more = got == chunk && put == got;
            }
            SetIfWanted(totalRead, allRead);
            SetIfWanted(totalWritten, allWritten);
        });
    }

    HRESULT Stat(STATSTG* out, int /*flags*/) final
    {
        return CatchAndReport([&] {
            ThrowIfNotOpen();
            *out = {};
            out->type = STGTY_STREAM;
            ThrowUnless(QueryFileSize(m_handle.Get(), &out->cbSize.QuadPart), CP_E_FILE_SIZE,
                        L"Getting size of file");
        });
    }

    std::wstring GetPath() final { return m_path; }

private:
    void ThrowIfNotOpen() const { ThrowUnless(m_handle, CP_E_FILE_NOT_OPEN, L""); }

    void CloseAndDeleteIfTemp()
    {
        m_handle.Reset();
        if (std::exchange(m_deleteOnClose, false)) {
            DeleteFileW(m_path.c_str());
        }
        m_path.clear();
    }

    HRESULT OpenHandle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                       bool deleteOnClose, bool temporary)
    {
        return CatchAndReport([&] {
            CloseAndDeleteIfTemp();
            m_handle = OpenFileHandle(path, access, share, disposition,
                                      temporary ? FILE_ATTRIBUTE_TEMPORARY : FILE_ATTRIBUTE_NORMAL);
            ThrowUnless(m_handle, CP_E_FILE_OPEN, L"Creating/opening file");
            m_path = path;
            m_deleteOnClose = deleteOnClose;
        });
    }

    UniqueHandle m_handle;
    std::wstring m_path;
    bool m_deleteOnClose = false;
};

class CFileStreamObject final : public CFileStream, public CFileAsPlainStream {
    IFileStream& AsFile() override { return *this; }
};

} // namespace

HRESULT CreateFileStream(std::shared_ptr<IFileStream>* out)
{
    *out = std::make_shared<CFileStreamObject>();
    return S_OK;
}

HRESULT OpenFileStream(const std::wstring& path, BOOL truncate, BOOL openAlways, BOOL deleteOnClose,
                       BOOL read, BOOL write, std::shared_ptr<IFileStream>* out, int options)
{
    if (!out) {
        return CP_E_BAD_ARGUMENT;
    }
    return CatchAndReport([&] {
        std::shared_ptr<IFileStream> stream;
        ThrowIfFailed(CreateFileStream(&stream), L"Creating new file stream");
        ThrowIfFailed(stream->Open(path, truncate, openAlways, deleteOnClose, read, write, options),
                      L"Opening file stream");
        *out = std::move(stream);
    });
}

HRESULT OpenFileStreamForRead(const std::wstring& path, BOOL resolveShortcut,
                              std::shared_ptr<IFileStream>* out)
{
    return OpenFileStream(path, /*truncate=*/FALSE, /*openAlways=*/FALSE, /*deleteOnClose=*/FALSE,
                          /*read=*/TRUE,
                          /*write=*/FALSE, out, resolveShortcut ? kResolveShortcut : 0);
}

HRESULT GetStreamSize(IFileStream* stream, std::uint64_t* size)
{
    return CatchAndReport([&] {
        ThrowUnless(stream, CP_E_BAD_ARGUMENT, L"Checking input stream");
        STATSTG status{};
        ThrowIfFailed(stream->Stat(&status, STATFLAG_NONAME), L"Getting size");
        *size = status.cbSize.QuadPart;
    });
}

HRESULT ReadStreamToString(IFileStream* stream, std::string& out)
{
    return CatchAndReport([&] {
        ThrowUnless(stream, CP_E_BAD_ARGUMENT, L"Checking from stream");
        ThrowIfFailed(stream->Seek(0, STREAM_SEEK_SET, nullptr), L"Seeking to start of stream");
        std::uint64_t size = 0;
        ThrowIfFailed(GetStreamSize(stream, &size), L"Getting stream size");
        ThrowUnless(size <= kMaxWholeFileSize, CP_E_INVALID_DATA, L"Checking stream size");
        if (size == 0) {
            return;
        }

        std::string bytes(size, '\0');
        int read = 0;
        ThrowIfFailed(stream->Read(bytes.data(), static_cast<int>(size), &read),
                      L"Reading stream into string");
        ThrowUnless(std::cmp_equal(read, size), CP_E_SHORT_READ, L"Reading stream into string");
        out = std::move(bytes);
    });
}

HRESULT ReadStreamUpTo(IFileStream* stream, std::size_t limit, std::string& out)
{
    return CatchAndReport([&] {
        ThrowUnless(stream, CP_E_BAD_ARGUMENT, L"Checking from stream");
        ThrowIfFailed(stream->Seek(0, STREAM_SEEK_SET, nullptr), L"Seeking to start of stream");
        std::uint64_t expected = 0;
        ThrowIfFailed(GetStreamSize(stream, &expected), L"Getting stream size");

        // One byte more than expected, so that a read that stops short has met the end of the file. Only a
        // file that grew is read on, in pieces.
        constexpr std::size_t kPieceBytes = std::size_t{1024} * 1024;
        std::string bytes;
        std::size_t asked = expected < limit ? static_cast<std::size_t>(expected) + 1 : limit;
        while (asked > 0) {
            const std::size_t offset = bytes.size();
            bytes.resize(offset + asked);
            int read = 0;
            ThrowIfFailed(stream->Read(&bytes[offset], static_cast<int>(asked), &read),
                          L"Reading stream into string");
            bytes.resize(offset + static_cast<std::size_t>(read));
            asked = std::cmp_equal(read, asked) ? std::min(kPieceBytes, limit - bytes.size()) : 0;
        }
        out = std::move(bytes);
    });
}

HRESULT ReadStreamWithin(IFileStream* stream, std::size_t limit, const wchar_t* kind,
                         const std::wstring& path, std::string& out)
{
    return CatchAndReport([&] {
        std::uint64_t size = 0;
        ThrowIfFailed(GetStreamSize(stream, &size), L"Getting stream size");
        ThrowIfTooLargeToRead(size, limit, kind, path);
        std::string bytes;
        ThrowIfFailed(ReadStreamUpTo(stream, limit + 1, bytes), L"Reading stream into string");
        if (bytes.size() > limit) {
            GetStreamSize(stream, &size);
            ThrowIfTooLargeToRead(std::max<std::uint64_t>(size, bytes.size()), limit, kind, path);
        }
        out = std::move(bytes);
    });
}
