#pragma once

#include <fennick/Stream.h>

#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <memory>
#include <string>

/// Option of Open: when the path names a shortcut, open its target. Needs COM on the calling thread.
inline constexpr int kResolveShortcut = 1;
/// Option of Open: others may delete or rename the file meanwhile.
inline constexpr int kShareDelete = 2;

namespace INTERNAL_IFC {

/// A file, for one thread at a time; the same object is also an IQXStream. Counts and positions are set only
/// on success, and their pointers may be null.
class IFileStream {
public:
    virtual ~IFileStream() = default;

    virtual HRESULT Close() = 0;
    /// Others may read and write the file meanwhile. With `deleteOnClose` the file is deleted when the stream
    /// is destroyed or opens another, not by Close.
    virtual HRESULT Open(const std::wstring& path, BOOL truncate, BOOL openAlways, BOOL deleteOnClose,
                         BOOL read, BOOL write, int options) = 0;
    /// Creates a file in the process's temporary folder. `outPath` may be null and `extension` empty.
    virtual HRESULT CreateTemp(BOOL deleteOnClose, std::wstring* outPath, const std::wstring& extension) = 0;
    /// Both refuse a negative length with E_INVALIDARG.
    virtual HRESULT Read(void* data, int length, int* read) = 0;
    virtual HRESULT Write(const void* data, int length, int* written) = 0;
    virtual HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) = 0;
    /// The position stays, or moves to the new end when it lay beyond.
    virtual HRESULT SetSize(std::int64_t size) = 0;
    /// Copies at most `count` bytes from this stream's position to the target's.
    virtual HRESULT CopyTo(IFileStream* target, std::uint32_t count, std::uint64_t* totalRead,
                           std::uint64_t* totalWritten) = 0;
    /// Fills in the type and the size only.
    virtual HRESULT Stat(STATSTG* out, int flags) = 0;
    /// The file really opened, which is a shortcut's target when one was followed.
    virtual std::wstring GetPath() = 0;
};

} // namespace INTERNAL_IFC

// After a failure, each of these leaves its output as it was.

HRESULT CreateFileStream(std::shared_ptr<INTERNAL_IFC::IFileStream>* out);
HRESULT OpenFileStream(const std::wstring& path, BOOL truncate, BOOL openAlways, BOOL deleteOnClose,
                       BOOL read, BOOL write, std::shared_ptr<INTERNAL_IFC::IFileStream>* out, int options);
HRESULT OpenFileStreamForRead(const std::wstring& path, BOOL resolveShortcut,
                              std::shared_ptr<INTERNAL_IFC::IFileStream>* out);

HRESULT GetStreamSize(INTERNAL_IFC::IFileStream* stream, std::uint64_t* size);

/// Reads the whole file, of at most 500 MiB. An empty file succeeds and leaves `out` as it was.
HRESULT ReadStreamToString(INTERNAL_IFC::IFileStream* stream, std::string& out);

/// Reads from the start to the end of the file, but no more than `limit` bytes, however the file changes
/// meanwhile. `out` holds what was read.
HRESULT ReadStreamUpTo(INTERNAL_IFC::IFileStream* stream, std::size_t limit, std::string& out);

/// Reads the whole file, which may hold at most `limit` bytes. A larger one, or one that grows beyond that
/// meanwhile, is refused as ThrowIfTooLargeToRead says, as a `kind` at `path`, and `out` is left as it was.
HRESULT ReadStreamWithin(INTERNAL_IFC::IFileStream* stream, std::size_t limit, const wchar_t* kind,
                         const std::wstring& path, std::string& out);
