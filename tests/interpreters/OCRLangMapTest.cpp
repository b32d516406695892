#include "support/CapturedLog.h"
#include "support/Installation.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/OCRLangMap.h>
#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <tuple>

using CONFIGLIB::IOCRLangEntry;

namespace {

// Runs the action on a thread of its own, closes the message box that it shows and gives the box's text.
std::wstring DismissMessageBox(const std::function<void()>& action)
{
    std::atomic<DWORD> thread = 0;
    const std::jthread runner([&] {
        thread = GetCurrentThreadId();
        action();
    });

    HWND box = nullptr;
    Require(WaitUntil([&] {
                GUITHREADINFO info{};
                info.cbSize = sizeof(info);
                box = thread != 0 && GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
                return IsWindowVisible(box);
            }),
            "waiting for a message box");

    std::wstring text(4096, L'\0');
    text.resize(GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size())));
    PostMessageW(box, WM_CLOSE, 0, 0);
    return text;
}

class OCRLangMap : public testing::Test {
protected:
    std::wstring m_folder = InstallInSandbox() + L"\\ocr\\";
    std::wstring m_mapFile = m_folder + L"ocrdata_lang.xml";
    std::shared_ptr<CONFIGLIB::IOCRLangMap> m_map;
};

TEST_F(OCRLangMap, ListsTheLanguagesAndWhichAreInstalled)
{
    std::wstring trainingFolder;
    ASSERT_EQ(CONFIGLIB::GetOCRTrainingDataLocation(&trainingFolder), S_OK);
    EXPECT_EQ(trainingFolder, m_folder + L"training_data\\");

    WriteBytes(trainingFolder + L"fra.data", "");
    WriteBytes(m_mapFile,
               "<other><lang code='outside'/></other><tessdata><!-- a comment --><note code='note'/>"
               "<lang code='fra' description='Fran\u00e7ais &amp; co' file='fra.data'/>"
               "<lang code='fra' file='absent.data'/><lang code='none'/></tessdata>");
    ASSERT_EQ(CONFIGLIB::LoadOCRLangMap(&m_map), S_OK);
    WriteBytes(trainingFolder + L"absent.data", "too late");

    std::vector<std::shared_ptr<IOCRLangEntry>> entries(1);
    ASSERT_EQ(m_map->GetEntries(&entries), S_OK);
    using Languages = std::vector<std::tuple<std::wstring, std::wstring, std::wstring, bool>>;
    Languages languages;
    for (const auto& entry : entries) {
        languages.emplace_back(entry->GetCode(), entry->GetDescription(), entry->GetFile(),
                               entry->IsInstalled());
    }
    ASSERT_EQ(languages, (Languages{{L"fra", L"Fran\u00e7ais & co", L"fra.data", true},
                                    {L"fra", L"", L"absent.data", false},
                                    {L"none", L"", L"", false}}));
    EXPECT_EQ(m_map->FindByCode(L"fra"), entries.front());
    EXPECT_EQ(m_map->FindByCode(L"FRA"), nullptr);
}

TEST_F(OCRLangMap, ShowsAndLogsABadMapAndKeepsTheOldOne)
{
    WriteBytes(m_mapFile, "<tessdata/>");
    ASSERT_EQ(CONFIGLIB::LoadOCRLangMap(&m_map), S_OK);
    const auto before = m_map;

    const struct {
        const char* content;
        HRESULT result;
        const wchar_t* step;
    } cases[] = {
        {"<tessdata><lang code='cut", CP_E_INVALID_DATA, L"Parsing lang map file"},
        {"", CP_E_INVALID_DATA, L"Parsing lang map file"},
        {"<other/>", CP_E_INVALID_DATA, L"Finding initial tessdata entry"},
        {nullptr, CP_E_OPEN, L"Opening lang map file"},
    };
    for (const auto& bad : cases) {
        const CapturedLog log;
        if (bad.content) {
            WriteBytes(m_mapFile, bad.content);
        } else {
            ASSERT_TRUE(DeleteFileW(m_mapFile.c_str()));
        }

        const std::wstring shown =
            DismissMessageBox([&] { EXPECT_EQ(CONFIGLIB::LoadOCRLangMap(&m_map), bad.result); });
        EXPECT_THAT(shown, testing::AllOf(testing::HasSubstr(L"Loading language data"),
                                          testing::HasSubstr(bad.step)));
        EXPECT_THAT(log.Lines(), testing::ElementsAre(testing::HasSubstr(bad.step),
                                                      testing::HasSubstr(L"Loading map file")));
        EXPECT_EQ(m_map, before);
    }
}

// Each entry costs a look into the training-data folder: a map larger than any installation's is not read.
TEST_F(OCRLangMap, AMapLargerThanAnyInstallationsIsRefusedUnread)
{
    constexpr std::size_t kLimit = std::size_t{128} * 1024;
    const std::string start = "<tessdata><lang code='x'/>";
    const std::string end = "</tessdata>";
    WriteBytes(m_mapFile, start + std::string(kLimit - start.size() - end.size(), ' ') + end);
    ASSERT_EQ(CONFIGLIB::LoadOCRLangMap(&m_map), S_OK);
    const auto before = m_map;
    std::vector<std::shared_ptr<IOCRLangEntry>> entries;
    ASSERT_EQ(m_map->GetEntries(&entries), S_OK);
    EXPECT_EQ(entries.size(), 1U);

    WriteBytes(m_mapFile, start + std::string(kLimit + 1 - start.size() - end.size(), ' ') + end);
    const CapturedLog log;
    const std::wstring shown = DismissMessageBox(
        [&] { EXPECT_EQ(CONFIGLIB::LoadOCRLangMap(&m_map), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)); });
    const std::wstring refusal =
        L"Invalid OCR language map size - load aborted. File:" + m_mapFile + L" Size:131073";
    EXPECT_THAT(shown, testing::HasSubstr(refusal));
    EXPECT_THAT(log.Lines(),
                testing::ElementsAre(testing::HasSubstr(refusal), testing::HasSubstr(L"Loading map file")));
    EXPECT_EQ(m_map, before);
}

} // namespace
