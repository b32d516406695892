#include "stream/FileStream.h"

#include "runtime/ScopeExit.h"
#include "support/CapturedLog.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <shlobj.h>
#include <wrl/client.h>

#include <gmock/gmock.h>

using INTERNAL_IFC::IFileStream;
using Microsoft::WRL::ComPtr;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

std::shared_ptr<IFileStream> OpenForWriting(const std::wstring& path, BOOL truncate = FALSE,
                                            BOOL deleteOnClose = FALSE)
{
    std::shared_ptr<IFileStream> stream;
    EXPECT_EQ(OpenFileStream(path, truncate, TRUE, deleteOnClose, TRUE, TRUE, &stream, 0), S_OK);
    return stream;
}

std::uint64_t Position(IFileStream& stream)
{
    std::uint64_t position = 0;
    stream.Seek(0, STREAM_SEEK_CUR, &position);
    return position;
}

TEST(FileStream, AMissingFileIsReportedByEachLayer)
{
    const CapturedLog log;
    std::shared_ptr<IFileStream> stream;
    EXPECT_EQ(OpenFileStreamForRead(InSandbox(L"missing"), FALSE, &stream), CP_E_FILE_OPEN);
    EXPECT_EQ(stream, nullptr);
    EXPECT_THAT(log.Lines(),
                ElementsAre(StartsWith(L"Creating/opening file failed. 0x80040c07 (0x2)"),
                            StartsWith(L"Opening file failed"), StartsWith(L"Opening file stream failed")));
}

TEST(FileStream, RefusesNegativeLengthsAndWorkOnAClosedFile)
{
    const auto stream = OpenForWriting(WriteBytes(InSandbox(L"f"), "abc"));
    char buffer[4]{};
    int count = 9;
    EXPECT_EQ(stream->Read(buffer, -1, &count), E_INVALIDARG);
    EXPECT_EQ(stream->Write(buffer, -1, &count), E_INVALIDARG);

    stream->Close();
    EXPECT_EQ(stream->Read(buffer, 1, &count), CP_E_FILE_NOT_OPEN);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(std::dynamic_pointer_cast<INTERNAL_IFC::IQXStream>(stream)->Read(buffer, 1, &count),
              CP_E_FILE_NOT_OPEN);
    EXPECT_EQ(count, 0);
}

TEST(FileStream, ResizingKeepsThePositionWithinTheFile)
{
    const std::wstring path = WriteBytes(InSandbox(L"f"), "0123456789");
    const auto stream = OpenForWriting(path);
    stream->Seek(-2, STREAM_SEEK_END, nullptr);
    EXPECT_EQ(stream->SetSize(9), S_OK);
    EXPECT_EQ(Position(*stream), 8U);
    EXPECT_EQ(stream->SetSize(4), S_OK);
    EXPECT_EQ(Position(*stream), 4U);
    EXPECT_EQ(ReadBytes(path), "0123");

    EXPECT_EQ(stream->Seek(0xFFFFFFFF, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(Position(*stream), 0xFFFFFFFFU);
    OpenForWriting(path, /*truncate=*/TRUE);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST(FileStream, CopiesUpToTheCountOrTheEnd)
{
    const std::string bytes = std::string(49999, 'a') + "z";
    const auto source = OpenForWriting(WriteBytes(InSandbox(L"source"), bytes));
    const auto target = OpenForWriting(InSandbox(L"target"));
    std::uint64_t read = 0;
    std::uint64_t written = 0;

    EXPECT_EQ(source->CopyTo(target.get(), 10, nullptr, &written), S_OK);
    EXPECT_EQ(written, 10U);
    EXPECT_EQ(source->CopyTo(target.get(), 70000, &read, nullptr), S_OK);
    EXPECT_EQ(read, 49990U);

    std::string copied;
    EXPECT_EQ(ReadStreamToString(target.get(), copied), S_OK);
    EXPECT_TRUE(copied == bytes);
}

TEST(FileStream, ReadingAWholeFileNeverPassesOffLess)
{
    // The kernel's files give a page as their size and then deliver a few bytes.
    std::shared_ptr<IFileStream> stream;
    std::string out = "unchanged";
    ASSERT_EQ(OpenFileStreamForRead(LR"(Z:\sys\devices\system\cpu\online)", FALSE, &stream), S_OK);
    EXPECT_EQ(ReadStreamToString(stream.get(), out), CP_E_SHORT_READ);

    stream = OpenForWriting(InSandbox(L"f"));
    EXPECT_EQ(ReadStreamToString(stream.get(), out), S_OK);
    ASSERT_EQ(stream->SetSize(0x1F400001), S_OK);
    EXPECT_EQ(ReadStreamToString(stream.get(), out), CP_E_INVALID_DATA);
    EXPECT_EQ(out, "unchanged");
}

TEST(FileStream, ATemporaryFileGoesWithItsStreamNotWithClose)
{
    std::shared_ptr<IFileStream> stream = OpenForWriting(InSandbox(L"first"), FALSE, /*deleteOnClose=*/TRUE);
    std::wstring path;
    ASSERT_EQ(stream->CreateTemp(TRUE, &path, L"xml"), S_OK);
    EXPECT_FALSE(Exists(InSandbox(L"first")));
    EXPECT_TRUE(path.starts_with(InSandbox(L"temp\\Qxf")) && path.ends_with(L".tmp.xml"));
    EXPECT_EQ(path.size() - path.rfind(L"\\Qxt_"), 5U + 32 + 8);

    stream->Close();
    EXPECT_TRUE(Exists(path));
    stream.reset();
    EXPECT_FALSE(Exists(path));
}

TEST(FileStream, FollowsAShortcutOnlyWhenAskedAndAble)
{
    const std::wstring target = WriteBytes(InSandbox(L"target.txt"), "x");
    const std::wstring shortcut = InSandbox(L"to.LNK");
    const auto opened = [&](BOOL resolve) {
        std::shared_ptr<IFileStream> stream;
        return SUCCEEDED(OpenFileStreamForRead(shortcut, resolve, &stream)) ? stream->GetPath() : L"";
    };
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        const ScopeExit uninitialise([] { CoUninitialize(); });
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
                  S_OK);
        link->SetPath(target.c_str());
        link.As(&file);
        ASSERT_EQ(file->Save(shortcut.c_str(), TRUE), S_OK);

        EXPECT_EQ(opened(TRUE), target);
        EXPECT_EQ(opened(FALSE), shortcut);
    }
    EXPECT_EQ(opened(TRUE), shortcut) << "without COM";
}

} // namespace
