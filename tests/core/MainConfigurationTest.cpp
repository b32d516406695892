#include "core/StartedLibrary.h"
#include "runtime/Encoding.h"
#include "runtime/LogFile.h"
#include "runtime/LogMgr.h"
#include "runtime/NamedMutex.h"
#include "store/DataMgr.h"
#include "support/Allocations.h"
#include "support/CapturedLog.h"
#include "support/Process.h"

#include <gmock/gmock.h>

#include <thread>

using namespace CONFIGLIB;

namespace {

Config FromText(const std::string& xml)
{
    Config config;
    EXPECT_EQ(LoadMainConfigurationXML(ToWide(CP_UTF8, xml), &config), S_OK);
    return config;
}

Config FromSandbox()
{
    Config config;
    EXPECT_EQ(LoadMainConfigurationPath(InSandbox(), &config), S_OK);
    return config;
}

std::string WithTabSize(int size)
{
    return ConfigText("Options", "<TabSize n=\"" + std::to_string(size) + "\"/>");
}

int TabSize(const Config& config)
{
    return config->GetInt(L"Options", L"TabSize", 0);
}

// The named items of one section as digits, in order.
std::string Digits(const Config& config, const wchar_t* section, std::initializer_list<const wchar_t*> items)
{
    std::string digits;
    for (const wchar_t* item : items) {
        digits += std::to_string(config->GetInt(section, item, 9));
    }
    return digits;
}

TEST(MainDefaults, AreCompleteUnmodifiedAndPointAtRealFolders)
{
    StartLibrary();
    Config config;
    ASSERT_EQ(CreateMainDefaultConfiguration(&config), S_OK);

    EXPECT_EQ(std::ranges::count(config->DumpToString(), L'\n'), 123);
    EXPECT_FALSE(config->IsModified());
    EXPECT_EQ(config->GetInt64(L"Window Settings", L"Frame_X", 0), -2147483648LL);
    EXPECT_EQ(config->GetString(L"Options", L"NormalizeQuotesList", L"").size(), 11U);
    EXPECT_EQ(config->GetString(L"FOLDERS", L"BulkCopyZip", L""), InSandbox(L"documents\\Export.zip"));
    EXPECT_EQ(config->GetString(L"FOLDERS", L"XSLT", L""), InSandbox(L"app\\Sample Transforms\\"));
}

TEST(Migration, CarriesOverThreadAndInterfaceOptionsOnce)
{
    const auto speeds = [](const Config& config) {
        return Digits(config, L"Threading", {L"Speed", L"ThreadAuto"}) + " " +
               Digits(config, L"IndexThreading", {L"Speed", L"ThreadCount"});
    };
    EXPECT_EQ(speeds(FromText(ConfigText("Threading", R"(<ThreadAuto n="1"/><ThreadCount n="6"/>)"))),
              "0-1 16");
    const Config manual = FromText(ConfigText("Threading", R"(<ThreadAuto n="0"/>)"));
    EXPECT_EQ(speeds(manual), "3-1 31");
    EXPECT_TRUE(FromText(manual->GetXml())->IsEqual(manual.get()));

    const auto looks = [](const std::string& option) {
        return Digits(
            FromText(ConfigText("UserInterface", R"(<UITheme n="7"/><UIOption n=")" + option + "\"/>")),
            L"UserInterface", {L"UIOption", L"UITheme", L"UITabbed"});
    };
    EXPECT_EQ(looks("0"), "201");
    EXPECT_EQ(looks("1"), "240");
    EXPECT_EQ(looks("2"), "271");
}

TEST(Migration, DerivesDocumentProcessingFromTheStoredInterpreters)
{
    const auto migrated = [](const std::string& interpreter, const std::string& filters = "") {
        const Config old = std::make_shared<CDataMgr>();
        old->LoadXml(ConfigText("Filters", filters));
        if (!interpreter.empty()) {
            const std::string entry = "<ic><a v='yes'/>" + interpreter + "</ic>";
            CT_BYTELIST stored{1, 0, 0, 0, static_cast<unsigned char>(entry.size()), 0, 0, 0};
            stored.insert(stored.end(), entry.begin(), entry.end());
            old->SetBinary(L"Options", L"Interpreters", stored);
        }
        const Config config = FromText(old->GetXml());
        return Digits(config, L"Filters", {L"AutoManage"}) + " " +
               Digits(config, L"Options", {L"ProcessDocExtensions", L"UseAllDocExtensionTypes"}) + " " +
               Digits(config, L"Options",
                      {L"ProcessCompressedFiles", L"UseAllCompressedFileTypes", L"ProcessPSTFiles"});
    };
    EXPECT_EQ(migrated(""), "2 11 000");
    EXPECT_EQ(migrated("<it v='textconverter'/>"), "0 10 000");
    EXPECT_EQ(migrated("<it v='compositefile'/><ft v='zip'/>"), "0 01 100");
    EXPECT_EQ(migrated("<it v='compositefile'/><ft v='pst'/>", R"(<AutoManage n="1"/>)"), "1 11 101");
}

TEST(MainConfiguration, ABadTextGivesAnEmptyDocumentAndTheUnknownError)
{
    Config config;
    EXPECT_EQ(LoadMainConfigurationXML(L"<broken", &config), CP_E_UNKNOWN_EXCEPTION);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->DumpToString(), L"");
}

TEST(MainConfiguration, AWrongMarkerGivesDefaultsThatKeepTheFileBeforeTheyReplaceIt)
{
    const CapturedLog log;
    const std::string text = ConfigText("DataGuard", R"(<num n="1"/>)");
    const std::wstring path = WriteBytes(InSandbox(L"config_v9.xml"), text);

    const Config config = FromSandbox();
    EXPECT_EQ(log.Count(L"Configuration corrupt, resetting to defaults. . 0x80040602"), 1);
    EXPECT_EQ(TabSize(config), 4);
    EXPECT_EQ(ReadBytes(path), text);
    EXPECT_EQ(config->GetPath(), path);
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(ReadBytes(path + L".bad"), text);
    EXPECT_EQ(TabSize(FromSandbox()), 6);
}

TEST(MainConfiguration, AnOldFileThatCannotBeReadYetIsMigratedLater)
{
    const std::wstring oldFile = WriteBytes(InSandbox(L"config.xml"), WithTabSize(8));
    {
        const auto holder = HoldFile(oldFile);
        FromSandbox()->Save();
    }
    EXPECT_EQ(TabSize(FromSandbox()), 8);

    WriteBytes(oldFile, WithTabSize(2));
    EXPECT_EQ(TabSize(FromSandbox()), 8) << "only the current file is read from now on";
}

TEST(MainConfiguration, TheFirstDefaultsDoNotOverwriteAFileThatAppearsMeanwhile)
{
    const std::wstring path = InSandbox(L"config_v9.xml");
    std::shared_ptr<CNamedMutex> mutex;
    ASSERT_EQ(CreateNamedMutex(path.c_str(), &mutex), S_OK);
    ASSERT_TRUE(mutex->Acquire());

    // The loader reports the old file after it has found no current one, and before it asks for the mutex.
    const CapturedLog log;
    WriteBytes(InSandbox(L"config.xml"), "<broken");
    const std::jthread loader([] { EXPECT_EQ(TabSize(FromSandbox()), 8); });
    EXPECT_TRUE(WaitUntil([&] { return log.Count(L"Failed to load: ") > 0; }));
    WriteBytes(path, WithTabSize(8));
    mutex->Release();
}

TEST(MainConfiguration, RunningOutOfMemoryAtAnyPointLosesNoSetting)
{
    const std::wstring folder = InSandbox();
    const std::wstring path = WriteBytes(InSandbox(L"config_v9.xml"), WithTabSize(8));
    EXPECT_EQ(GetDefaultConfiguration()->GetInt(L"UserInterface", L"UIOption", 0), 2);

    for (std::size_t allocation = 0;; ++allocation) {
        Config config;
        FailingAllocation failure(allocation);
        LoadMainConfigurationPath(folder, &config);
        if (!failure.Disarm()) {
            break;
        }
        ASSERT_EQ(ReadBytes(path), WithTabSize(8)) << allocation;
        // What lacks the file's settings may not replace it.
        if (TabSize(config) != 8) {
            ASSERT_TRUE(config->GetPath().empty() || config->Save() == CP_E_SAVE) << allocation;
            ASSERT_EQ(ReadBytes(path), WithTabSize(8)) << allocation;
        }
    }
}

TEST(MainConfiguration, ADamagedFileIsNotCopiedOnceAnotherProgramHasReplacedIt)
{
    const std::wstring path = WriteBytes(InSandbox(L"config_v9.xml"), "<broken");
    Backdate(path);
    const CapturedLog log;
    // The log's first entry, the load's report, comes after the file was read.
    const auto replaceOnce = [&, replaced = false](std::wstring* folder) mutable {
        if (!std::exchange(replaced, true)) {
            WriteBytes(path, WithTabSize(8));
        }
        *folder = InSandbox();
    };
    GetLogMgr()->SetDefaultLog(
        std::make_shared<CLogFile>(replaceOnce, [](std::wstring* name) { *name = L"test.log"; }));

    EXPECT_EQ(TabSize(FromSandbox()), 8);
    EXPECT_FALSE(Exists(path + L".bad"));
}

TEST(OtherConfigurations, OnlyAFileThatWasReadOrIsMissingCanBeSavedOver)
{
    StartLibrary();
    const CapturedLog log;
    const std::pair<HRESULT (*)(Config*), const wchar_t*> files[] = {
        {LoadIndexAppConfiguration, L"index.xml"},
        {LoadHistoryConfiguration, L"history.xml"},
        {LoadMessageConfiguration, L"msg.xml"}};
    for (const auto& file : files) {
        const std::wstring path = InProfile(L"\\config\\") + file.second;
        const auto load = [&] {
            Config config;
            EXPECT_EQ(file.first(&config), S_OK);
            return config;
        };
        const auto save = [](const Config& config, int size) {
            config->SetInt(L"Options", L"TabSize", size);
            config->Save();
        };

        save(load(), 1);
        EXPECT_EQ(ReadBytes(path), WithTabSize(1));

        auto holder = HoldFile(path);
        const Config standIn = load();
        holder.Reset();
        save(standIn, 2);
        EXPECT_EQ(TabSize(load()), 1);

        WriteBytes(path, "<broken");
        save(load(), 3);
        EXPECT_EQ(TabSize(load()), 3);
    }
    EXPECT_EQ(log.Count(L"using default instead. Failed to load: "), 6);
}

} // namespace
