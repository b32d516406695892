// The configuration library as the suite's programs meet it: the built DLL, in fresh processes.

#include "support/Allocations.h"
#include "support/BuiltDll.h"
#include "support/CostlyLanguages.h"
#include "support/OrdinaryPatterns.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/SmallStack.h"
#include "support/TestRegistry.h"

#include <fennick/LanguageRegex.h>
#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using Config = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;
using testing::HasSubstr;

namespace {

constexpr char kTabSize8[] = R"(<cfg ver="2"><section name="Options"><TabSize n="8"/></section></cfg>)";

std::wstring InProfile(const std::wstring& tail)
{
    return InSandbox(L"appdata\\Veltrane\\Tobrisk\\" + tail);
}

std::wstring MainFile()
{
    return InProfile(L"config\\config_v9.xml");
}

std::string AppLog()
{
    return ReadBytes(InProfile(L"logs\\system_tests-app.log"));
}

int Count(std::string_view text, std::string_view part)
{
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Keeps the processor for that many ticks of the performance counter, so that a wait much shorter than a
// time slice is still kept.
void SpinFor(LONGLONG ticks)
{
    LARGE_INTEGER start{};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&start);
    do {
        YieldProcessor();
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}

Config LoadMain()
{
    Config config;
    EXPECT_EQ(EXPORTED(LoadMainConfiguration)(&config), S_OK);
    return config;
}

int TabSize(const Config& config)
{
    return config->GetInt(L"Options", L"TabSize", 0);
}

std::shared_ptr<IQXLog> DefaultLog()
{
    const auto manager = EXPORTED(GetGlobalMgr)(nullptr, nullptr)->GetMgr(GLOBALMGR_LOG);
    return std::dynamic_pointer_cast<INTERNAL_IFC::ILogMgr>(manager)->GetDefaultLog();
}

std::shared_ptr<INTERNAL_IFC::IThreadMgr> ThreadMgr()
{
    const auto manager = EXPORTED(GetGlobalMgr)(nullptr, nullptr)->GetMgr(GLOBALMGR_THREAD);
    return std::dynamic_pointer_cast<INTERNAL_IFC::IThreadMgr>(manager);
}

std::shared_ptr<IQXLog>* CurrentLogBox()
{
    return static_cast<std::shared_ptr<IQXLog>*>(ThreadMgr()->GetThreadValue(THREADVAL_LOG));
}

// The free edition, installed but not yet loaded.
struct BuiltConfigLib : testing::Test {
    BuiltConfigLib()
    {
        InstallBuiltDll();
        WriteBytes(InSandbox(L"app\\Tobrisk.exe"), "");
    }
};

const ChildRole kSaver(L"saver", [](const std::wstring& text) {
    LoadBuiltDll();
    const Config config = LoadMain();
    config->SetString(L"Options", L"Greeting", text);
    EXPECT_EQ(config->Save(), S_OK);
});

const ChildRole kStarter(L"starter", [](const std::wstring& number) {
    LoadBuiltDll();
    EXPECT_EQ(LoadMain()->GetPath(), MainFile());
    EXPECT_EQ(DefaultLog()->Log(L"started " + number), S_OK);
});

TEST_F(BuiltConfigLib, TheFirstRunOfAnInstalledCopySetsUpTheProfileAndCanLog)
{
    LoadBuiltDll();
    EXPECT_EQ(TabSize(LoadMain()), 4);

    EXPECT_THAT(
        GetRegistryText(HKEY_CURRENT_USER, L"Software\\Veltrane\\Tobrisk\\Core", L"Folders"),
        testing::Optional(HasSubstr(LR"(<ConfigFile t="3">$(ApplicationData)\config\</ConfigFile>)")));
    EXPECT_THAT(ReadBytes(MainFile()), HasSubstr(R"(<MaxDepth n="fa"/>)"));
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);
    EXPECT_THAT(AppLog(), HasSubstr(") alive\r\n"));
}

TEST(BuiltPortableCopy, KeepsEverythingInItsFolder)
{
    LoadBuiltDll(L"portable.dll");
    EXPECT_TRUE(EXPORTED(IsPortableInstall)());
    EXPECT_EQ(LoadMain()->GetPath(), InSandbox(L"app\\config\\config_v9.xml"));
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);

    EXPECT_TRUE(Exists(InSandbox(L"app\\logs\\system_tests-app.log")));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Veltrane"));
    EXPECT_FALSE(Exists(InSandbox(L"appdata\\Veltrane")));
}

TEST(BuiltPortableCopy, LoadsEvenWithoutItsFoldersAndLogsOnceItHasThem)
{
    const std::wstring master = WriteBytes(InSandbox(L"app\\master.xml"), "<broken");
    LoadBuiltDll(L"portable.dll");
    Config config;
    EXPECT_EQ(EXPORTED(LoadMainConfiguration)(&config), CP_E_INVALID_DATA);
    EXPECT_EQ(DefaultLog()->Log(L"nowhere to go"), CP_E_NO_LOG_PATH);

    DeleteFileW(master.c_str());
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);
    EXPECT_EQ(std::ranges::count(ReadBytes(InSandbox(L"app\\logs\\system_tests-app.log")), '\n'), 1);
}

TEST_F(BuiltConfigLib, ASettingSavedByOneProcessIsSeenByTheNext)
{
    ASSERT_EQ(kSaver.Start(L"<gr\u00fc\u00df dich>").Wait(), 0U);
    LoadBuiltDll();
    EXPECT_EQ(LoadMain()->GetString(L"Options", L"Greeting", L""), L"<gr\u00fc\u00df dich>");
}

TEST_F(BuiltConfigLib, AnOldFileIsMigratedAndKept)
{
    // Version 1: "TabSize" is the four bytes of the number 8.
    const std::wstring oldFile = WriteBytes(
        InProfile(L"config\\config.xml"),
        R"(<configuration><section name="Options"><item name="TabSize">CAAAAA==</item></section></configuration>)");
    LoadBuiltDll();

    EXPECT_EQ(TabSize(LoadMain()), 8);
    EXPECT_THAT(ReadBytes(MainFile()), HasSubstr(R"(<TabSize n="8"/>)"));
    EXPECT_TRUE(Exists(oldFile));
}

TEST_F(BuiltConfigLib, ACorruptFileIsResetAndLogged)
{
    WriteBytes(MainFile(), std::string_view(kTabSize8).substr(0, 40));
    LoadBuiltDll();

    EXPECT_EQ(TabSize(LoadMain()), 4);
    EXPECT_THAT(ReadBytes(MainFile()), HasSubstr(R"(<TabSize n="4"/>)"));
    EXPECT_THAT(AppLog(),
                HasSubstr("Configuration file could not be loaded, using default instead. Failed to load: "));
}

// Half of a surrogate pair would be saved as another character, and the item lost under its own name.
TEST_F(BuiltConfigLib, ASaveRefusesANameThatTheFileCannotHold)
{
    WriteBytes(MainFile(), kTabSize8);
    LoadBuiltDll();
    const Config config = LoadMain();
    config->SetInt(L"Options", std::wstring{L'I', L'a', L'\xD800', L'b'}, 1);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(MainFile()), kTabSize8);
    EXPECT_THAT(AppLog(), HasSubstr("Config not saved, as an item's name cannot be an XML tag: Options.Ia"));
}

// The stand-in gets the file's settings once it can read them, and saves only then.
TEST_F(BuiltConfigLib, ALockedFileSurvivesTheLoadAndTheSavesOfItsStandIn)
{
    auto holder = HoldFile(WriteBytes(MainFile(), kTabSize8));
    LoadBuiltDll();
    const Config standIn = LoadMain();
    holder.Reset();

    EXPECT_EQ(TabSize(standIn), 4);
    EXPECT_EQ(standIn->GetPath(), MainFile());
    EXPECT_FALSE(standIn->HasChangedOnDisk());
    EXPECT_EQ(standIn->Save(), CP_E_SAVE);
    EXPECT_EQ(standIn->SaveToFile(MainFile()), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(MainFile()), kTabSize8);
    EXPECT_THAT(AppLog(),
                HasSubstr("Config not saved, as the file that it would replace could not be read: "));

    EXPECT_EQ(standIn->Reload(), S_OK);
    EXPECT_EQ(TabSize(standIn), 8);
    standIn->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(standIn->Save(), S_OK);
    EXPECT_EQ(TabSize(LoadMain()), 6);

    const std::wstring history = WriteBytes(InProfile(L"config\\history.xml"), kTabSize8);
    holder = HoldFile(history);
    Config other;
    EXPECT_EQ(EXPORTED(LoadHistoryConfiguration)(&other), S_OK);
    holder.Reset();
    EXPECT_THAT(other->GetPath(), testing::EndsWith(L"\\history.xml"));
    EXPECT_EQ(other->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(history), kTabSize8);

    // What is written since is unread too, and no damage was ever found.
    WriteBytes(history, "<html/>");
    const int refusals = Count(AppLog(), "could not be read: ");
    EXPECT_EQ(other->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(history), "<html/>");
    EXPECT_EQ(Count(AppLog(), "could not be read: "), refusals + 1);
    EXPECT_EQ(Count(AppLog(), "found damaged"), 0);
}

// Names of the form that saves give the files that they write beside `path`: spread through the names, as the
// fresh digits of killed saves are, or one after the other.
std::vector<std::wstring> SideNames(const std::wstring& path, std::size_t count, std::uint64_t first,
                                    std::uint64_t step)
{
    std::vector<std::wstring> names(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::wostringstream name;
        name << path << L'.' << std::hex << std::setw(16) << std::setfill(L'0') << first + i * step
             << L".saving";
        names[i] = name.str();
    }
    return names;
}

// As a killed save leaves them.
std::vector<std::wstring> Leave(std::vector<std::wstring> names)
{
    for (const std::wstring& name : names) {
        WriteBytes(name, "");
    }
    return names;
}

std::ptrdiff_t CountLeft(const std::vector<std::wstring>& names)
{
    return std::ranges::count_if(names, [](const std::wstring& name) { return Exists(name); });
}

std::wstring HistoryFile()
{
    return InProfile(L"config\\history.xml");
}

// Second names of a file elsewhere, which no save may clear.
std::vector<std::wstring> LinkAll(std::vector<std::wstring> names)
{
    const std::wstring linked = WriteBytes(InSandbox(L"elsewhere\\linked.xml"), "linked");
    for (const std::wstring& name : names) {
        Require(CreateHardLinkW(name.c_str(), linked.c_str(), nullptr), "linking");
    }
    return names;
}

// A folder may hold any number of files that saves left under the names that they write beside a file, and
// of entries under such names that no save may clear. A save takes on a few of them; the saves that follow
// go on through the rest, past those that stay.
TEST_F(BuiltConfigLib, SavesClearWhatKilledSavesLeftAFewAtATime)
{
    LoadBuiltDll();
    Config config;
    ASSERT_EQ(EXPORTED(LoadConfigurationFile)(L"history.xml", &config), S_OK);
    int number = 0;
    const auto save = [&] {
        config->SetInt(L"s", L"n", ++number);
        return config->Save();
    };
    const auto saveUntilCleared = [&](const std::vector<std::wstring>& names) {
        int saves = 0;
        for (; CountLeft(names) > 0 && saves < 1000; ++saves) {
            EXPECT_EQ(save(), S_OK);
        }
        return saves;
    };

    const auto leftovers = Leave(SideNames(HistoryFile(), 300, 7, 0x0123456789abcdefULL));
    ASSERT_EQ(save(), S_OK);
    EXPECT_GT(CountLeft(leftovers), 0);
    EXPECT_LT(CountLeft(leftovers), 300);
    EXPECT_LT(saveUntilCleared(leftovers), 1000);

    // They come first in the order of the names.
    const auto links = LinkAll(SideNames(HistoryFile(), 300, 0, 1));
    const auto later = Leave(SideNames(HistoryFile(), 100, 0xf000000000000000ULL, 1));
    EXPECT_LT(saveUntilCleared(later), 1000);
    EXPECT_EQ(CountLeft(links), 300);
    EXPECT_EQ(ReadBytes(InSandbox(L"elsewhere\\linked.xml")), "linked");

    Config reloaded;
    ASSERT_EQ(EXPORTED(LoadConfigurationFile)(L"history.xml", &reloaded), S_OK);
    EXPECT_EQ(reloaded->GetInt(L"s", L"n", 0), number);
}

// Each save opens at most 16 of the names, and where they are more than it lists, it goes on among fewer of
// them: behind the first 20 of each sixteenth of the names stand 250 more, which the second save does not
// reach.
TEST_F(BuiltConfigLib, ASaveOpensAFewSideNamesAndGoesOnAmongFewerWhereTheyAreManyToList)
{
    LoadBuiltDll();
    Config config;
    ASSERT_EQ(EXPORTED(LoadConfigurationFile)(L"history.xml", &config), S_OK);
    // The save that makes the file keys its sweep by another spelling of the path than the saves after it.
    ASSERT_EQ(config->Save(), S_OK);
    std::vector<std::wstring> first;
    std::vector<std::wstring> behind;
    for (std::uint64_t digit = 0; digit < 16; ++digit) {
        std::ranges::copy(Leave(SideNames(HistoryFile(), 20, digit << 60U, 1)), std::back_inserter(first));
        std::ranges::copy(Leave(SideNames(HistoryFile(), 250, (digit << 60U) | (1ULL << 56U), 1)),
                          std::back_inserter(behind));
    }

    config->SetInt(L"s", L"n", 1);
    ASSERT_EQ(config->Save(), S_OK);
    EXPECT_EQ(CountLeft(first), 20 * 16 - 16);
    EXPECT_EQ(CountLeft(behind), 250 * 16);
    // The rest of those 20 stand alone among the names that begin like them.
    config->SetInt(L"s", L"n", 2);
    ASSERT_EQ(config->Save(), S_OK);
    EXPECT_EQ(CountLeft(first), 20 * 16 - 20);
    EXPECT_EQ(CountLeft(behind), 250 * 16);
}

const ChildRole kHistorySaver(L"history-saver", [](const std::wstring& number) {
    LoadBuiltDll();
    Config config;
    ASSERT_EQ(EXPORTED(LoadConfigurationFile)(L"history.xml", &config), S_OK);
    config->SetInt(L"s", L"n", std::stoi(number));
    EXPECT_EQ(config->Save(), S_OK);
});

// Each process starts somewhere else among the names, so that those that save once clear leftovers too, past
// names that stay where the order of the names begins.
TEST_F(BuiltConfigLib, ProcessesThatSaveOnceClearLeftoversPastNamesThatStay)
{
    // Well formed: a process that found the file damaged is rightly refused its save once another has saved.
    WriteBytes(HistoryFile(), kTabSize8);
    const auto links = LinkAll(SideNames(HistoryFile(), 16, 0, 1));
    // Evenly through the names: about 19 begin with each digit.
    const auto leftovers = Leave(SideNames(HistoryFile(), 300, 0x100, 0x00DA740DA740DA74ULL));

    ASSERT_TRUE(kHistorySaver.RunMany(16)) << AppLog();
    // One in sixteen starts among the links, where it clears nothing, and each of the others clears up to 16
    // of the names that begin like its start: 16 processes leave about 130, and 250 or more only where nearly
    // all of them draw a few starts.
    EXPECT_LT(CountLeft(leftovers), 250);
    EXPECT_EQ(CountLeft(links), 16);
}

TEST_F(BuiltConfigLib, ProcessesStartingAtOnceOnAnEmptyProfileAllSucceed)
{
    constexpr int kProcesses = 8;
    ASSERT_TRUE(kStarter.RunMany(kProcesses));

    const std::string log = AppLog();
    for (int i = 0; i < kProcesses; ++i) {
        EXPECT_THAT(log, HasSubstr(") started " + std::to_string(i) + "\r\n"));
    }
    EXPECT_THAT(ListFolder(InProfile(L"config")), testing::ElementsAre(L"config_v9.xml"));
}

TEST_F(BuiltConfigLib, ThreadsAskingForFoldersWhileTheyLogAllSucceed)
{
    LoadBuiltDll();
    for (int round = 0; round < 20; ++round) {
        // A new log that is not set up yet, and a master configuration whose load logs.
        EXPORTED(CleanUp)();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltrane");
        const auto log = DefaultLog();

        OnThreads(6, [&](int thread) {
            std::wstring folder;
            if (thread % 2 == 0) {
                EXPECT_EQ(EXPORTED(GetCacheFolder)(&folder), S_OK);
            }
            EXPECT_EQ(log->Log(L"@"), S_OK);
            EXPECT_EQ(EXPORTED(GetIndexFolder)(&folder), S_OK);
        });
    }
    EXPECT_EQ(std::ranges::count(AppLog(), '@'), 20 * 6);
}

TEST_F(BuiltConfigLib, TheMachinesPolicyOutranksTheUsers)
{
    LoadBuiltDll();
    std::shared_ptr<FEATURE::IFeatureMgr> features;
    EXPORTED(GetGlobalMgr)(nullptr, &features);
    const auto refused = [&] {
        std::vector<unsigned> ids;
        for (unsigned id = 0; id < 300; ++id) {
            if (features->QueryFeature(id) == FEATURE::FEATURE_REFUSED) {
                ids.push_back(id);
            }
        }
        return ids;
    };
    RedirectRegistry(HKEY_LOCAL_MACHINE);
    const std::wstring key = L"Software\\Policies\\Veltrane\\Tobrisk";

    SetRegistryDword(HKEY_CURRENT_USER, key, L"DisableUpdateCheck", 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"DisableUpdateCheck", 0);
    SetRegistryDword(HKEY_CURRENT_USER, key, L"DisableCrashReportSending", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"DisableCrashReportSending", 2);
    SetRegistryDword(HKEY_CURRENT_USER, key, L"DisableConfigurationDialog", 1);
    SetRegistryText(HKEY_LOCAL_MACHINE, key, L"DisableConfigurationDialog", L"0");
    EXPECT_THAT(refused(), testing::ElementsAre(74, 79));

    SetRegistryDword(HKEY_CURRENT_USER, key, L"DisableIndexAll", 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"DisableIndexEdit", 0);
    EXPECT_THAT(refused(), testing::ElementsAre(74, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 94, 95));
}

TEST_F(BuiltConfigLib, AProgramCanLogThroughTheThreadsCurrentLog)
{
    LoadBuiltDll();
    EXPECT_EQ(CurrentLogBox(), nullptr);

    const auto outer = EXPORTED(BeginLogTracking)(5, false);
    const auto inner = EXPORTED(BeginLogTracking)(5, false);
    std::shared_ptr<IQXLog>* const box = CurrentLogBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((*box)->Log(L"inner"), S_OK);
    EXPORTED(EndLogTracking)();
    ASSERT_EQ(CurrentLogBox(), box);
    EXPECT_EQ((*box)->Log(L"outer"), S_OK);
    EXPORTED(EndLogTracking)();

    EXPECT_EQ(CurrentLogBox(), nullptr);
    EXPECT_EQ(inner->GetAllErrorText(), L"inner");
    EXPECT_EQ(outer->GetAllErrorText(), L"outer");
}

TEST_F(BuiltConfigLib, AThreadThatEndsLetsGoOfTheLogItLeftPushedUnlessItsContextLivesOn)
{
    using Tracker = std::weak_ptr<INTERNAL_IFC::ILogTracker>;
    // As a host's threads may be, this one was running before the library was loaded.
    Tracker early;
    Latch loaded(1);
    std::jthread earlier([&] {
        loaded.Wait();
        early = EXPORTED(BeginLogTracking)(5, false);
    });
    LoadBuiltDll();
    loaded.CountDown();
    earlier.join();
    EXPECT_TRUE(early.expired());

    const auto threads = ThreadMgr();
    const auto pushAndEnd = [&](const std::function<void()>& beforeTheEnd) {
        Tracker tracker;
        OnThreads(1, [&](int) {
            tracker = EXPORTED(BeginLogTracking)(5, false);
            beforeTheEnd();
        });
        return tracker;
    };
    EXPECT_TRUE(pushAndEnd([] {}).expired());
    EXPECT_FALSE(pushAndEnd([&] { threads->DetachThreadContext(); }).expired());

    // This thread takes over the context of one that then ends, and with it its log and the log's box.
    Latch made(1);
    Latch adopted(1);
    ThreadContext* context = nullptr;
    std::shared_ptr<IQXLog>* box = nullptr;
    Tracker shared;
    std::jthread maker([&] {
        shared = EXPORTED(BeginLogTracking)(5, false);
        context = threads->GetThreadContext();
        box = CurrentLogBox();
        made.CountDown();
        adopted.Wait();
    });
    made.Wait();
    threads->SetThreadContext(context);
    adopted.CountDown();
    maker.join();
    ASSERT_FALSE(shared.expired());
    ASSERT_EQ(CurrentLogBox(), box);
    EXPECT_EQ((*box)->Log(L"adopted"), S_OK);
    EXPECT_EQ(shared.lock()->GetAllErrorText(), L"adopted");
    EXPORTED(EndLogTracking)();
    EXPECT_TRUE(shared.expired());
}

TEST_F(BuiltConfigLib, AContextHandedOverAsItsThreadEndsKeepsItsBoxOrHoldsNone)
{
    constexpr int kTakers = 4;
    constexpr int kHandOversEach = 5000;
    LoadBuiltDll();
    const auto threads = ThreadMgr();
    const auto track = EXPORTED(BeginLogTracking);
    const auto endTracking = EXPORTED(EndLogTracking);
    std::atomic<int> kept = 0;
    std::atomic<int> lost = 0;
    // Another thread logging meanwhile holds the log manager's lock now and then, as an owner ends.
    const std::jthread logging([](const std::stop_token& stop) {
        const auto logs = std::dynamic_pointer_cast<INTERNAL_IFC::ILogMgr>(
            EXPORTED(GetGlobalMgr)(nullptr, nullptr)->GetMgr(GLOBALMGR_LOG));
        while (!stop.stop_requested()) {
            logs->GetLog();
        }
    });
    // A fiber-local value's callback runs as its thread ends, shortly before the library sees that end: the
    // owner's one tells its taker, which waits for it without sleeping, though it lets a busy processor go.
    const DWORD endingSlot = FlsAlloc([](void* ending) {
        if (ending) {
            static_cast<std::atomic<bool>*>(ending)->store(true);
        }
    });
    ASSERT_NE(endingSlot, FLS_OUT_OF_INDEXES);
    OnThreads(kTakers, [&](int) {
        // How long the library takes from there to its decision varies with the machine and its load, so each
        // taker finds that moment as it goes: it hands over later after finding the box, and earlier after
        // finding none. Most hand-overs then fall right at the owner's end, where a fault would show.
        LONGLONG delay = 0;
        for (int handOver = 0; handOver < kHandOversEach; ++handOver) {
            // The owner pushes a log, gives its context to this thread and ends at once.
            std::shared_ptr<INTERNAL_IFC::ILogTracker> tracker;
            ThreadContext* context = nullptr;
            std::atomic<bool> ending = false;
            std::jthread owner([&] {
                tracker = track(5, false);
                context = threads->GetThreadContext();
                if (!FlsSetValue(endingSlot, &ending)) {
                    ADD_FAILURE() << "the owner's end cannot be seen";
                    ending = true;
                }
            });
            while (!ending) {
                SwitchToThread();
            }
            SpinFor(delay);
            threads->SetThreadContext(context);
            auto* const box = static_cast<std::shared_ptr<IQXLog>*>(threads->GetThreadValue(THREADVAL_LOG));
            delay = box ? delay + 1 : std::max<LONGLONG>(delay - 1, 0);
            if (box) {
                (*box)->Log(L"adopted");
            }
            owner.join();
            // Taken before its owner ended, the box stays this thread's; taken after, there is none.
            if (box) {
                ++kept;
                lost += CurrentLogBox() == box && tracker->GetMessageCount() == 1 ? 0 : 1;
                endTracking();
            }
        }
    });
    FlsFree(endingSlot);
    EXPECT_EQ(lost, 0) << "of " << kept << " boxes found";
}

// A program's log, or activity, that stops a thread of its own and waits for it when it is let go of. That
// thread has had a log pushed and popped, so its end goes through the log manager; before it ends, it writes
// to `last` when given one.
class LogWithWriter final : public IQXLog, public INTERNAL_IFC::ILogActivity {
public:
    explicit LogWithWriter(DWORD* waited, IQXLog* last = nullptr)
        : m_waited(waited), m_last(last), m_writer(CreateThread(nullptr, 0, Write, this, 0, nullptr))
    {
        Require(m_writer && WaitForSingleObject(m_ready.Get(), kPatienceMs) == WAIT_OBJECT_0,
                "starting the writer");
    }
    LogWithWriter(const LogWithWriter&) = delete;
    LogWithWriter& operator=(const LogWithWriter&) = delete;
    ~LogWithWriter() override
    {
        SetEvent(m_stop.Get());
        *m_waited = WaitForSingleObject(m_writer.Get(), 10000);
    }

    HRESULT LogBuffer(const char* /*data*/, int /*length*/) override { return S_OK; }
    HRESULT Log(const std::wstring& /*text*/) override { return S_OK; }
    HRESULT LogError(const CCP_Exception* /*error*/, const std::wstring& /*text*/) override { return S_OK; }
    void Clear() override {}
    bool HasMessages() override { return true; }
    std::wstring GetName() override { return L"writer"; }
    // Asked for by a master log's XML alone, which nothing here takes.
    std::shared_ptr<INTERNAL_IFC::ILogTracker> GetTracker() override { return nullptr; }

private:
    static DWORD WINAPI Write(void* self)
    {
        auto* log = static_cast<LogWithWriter*>(self);
        EXPORTED(BeginLogTracking)(5, false);
        EXPORTED(EndLogTracking)();
        SetEvent(log->m_ready.Get());
        WaitForSingleObject(log->m_stop.Get(), INFINITE);
        if (log->m_last) {
            log->m_last->Log(L"stopping");
        }
        return 0;
    }

    DWORD* m_waited;
    IQXLog* m_last;
    UniqueHandle m_ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle m_stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle m_writer;
};

TEST_F(BuiltConfigLib, AProgramsLogIsLetGoOfWhereItCanWaitForItsThreads)
{
    const auto logs = [] {
        return std::dynamic_pointer_cast<INTERNAL_IFC::ILogMgr>(
            EXPORTED(GetGlobalMgr)(nullptr, nullptr)->GetMgr(GLOBALMGR_LOG));
    };
    const auto makeDefault = [&](DWORD* waited) {
        logs()->SetDefaultLog(std::make_shared<LogWithWriter>(waited));
    };
    // Each gives the library the only hold on such a log, and makes the library let go of it.
    const std::vector<std::pair<const char*, std::function<void(DWORD*)>>> ways = {
        {"replacing the default log",
         [&](DWORD* waited) {
             const auto original = logs()->GetDefaultLog();
             makeDefault(waited);
             logs()->SetDefaultLog(original);
         }},
        {"popping it",
         [&](DWORD* waited) {
             logs()->PushTempLog(std::make_shared<LogWithWriter>(waited));
             logs()->PopTempLog(false);
         }},
        {"removing the log manager",
         [&](DWORD* waited) {
             makeDefault(waited);
             EXPORTED(GetGlobalMgr)(nullptr, nullptr)->SetMgr(GLOBALMGR_LOG, nullptr);
         }},
        {"cleaning up",
         [&](DWORD* waited) {
             makeDefault(waited);
             EXPORTED(CleanUp)();
         }},
        {"a master log dropping it",
         [](DWORD* waited) {
             // With room for two, the master log drops this activity as the second after it comes; the writer
             // ends by writing to the master log.
             const auto master = EXPORTED(CreateMasterLog)(L"master", 1, 5);
             master->AddActivity(
                 std::make_shared<LogWithWriter>(waited, dynamic_cast<IQXLog*>(master.get())));
             for (int later = 0; later < 2; ++later) {
                 const auto activity = master->CreateActivity(L"later");
                 dynamic_cast<IQXLog&>(*activity).Log(L"entry");
                 master->AddActivity(activity);
             }
         }},
    };
    LoadBuiltDll();
    for (const auto& [name, letGo] : ways) {
        DWORD waited = WAIT_FAILED;
        letGo(&waited);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << name;
        EXPORTED(CleanUp)();
    }
}

TEST_F(BuiltConfigLib, ThousandsOfThreadsThatEndLeaveOnlyTheirContextsBehind)
{
    constexpr int kThreadsAtOnce = 50;
    constexpr int kRounds = 40;
    LoadBuiltDll();
    // While this thread has a log pushed, the others need a context of their own to find theirs.
    const auto tracker = EXPORTED(BeginLogTracking)(5, false);
    std::shared_ptr<IQXLog>* const box = CurrentLogBox();
    const auto deleteLogs = EXPORTED(DeleteOldLogs);
    const auto track = EXPORTED(BeginLogTracking);
    std::atomic<int> unexpected = 0;
    const auto endThreads = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // Half of them end with a log pushed, and every one of them logs a failure.
            OnThreads(kThreadsAtOnce, [&](int thread) {
                if (thread % 2 == 0) {
                    track(5, false);
                }
                unexpected += deleteLogs(L"\\") == E_INVALIDARG ? 0 : 1;
            });
        }
        return CountHeapBytes();
    };

    const std::size_t before = endThreads(2);
    const std::size_t after = endThreads(kRounds);
    EXPECT_EQ(unexpected, 0);
    // A thread that ends with a log pushed leaves its context, which a program may hold, and nothing more; a
    // box and its log would leave more than this, and a context for each thread that only logged too.
    constexpr std::size_t kBound = std::size_t{kRounds} * (kThreadsAtOnce / 2) * 256;
    EXPECT_LT(after, before + kBound) << static_cast<long long>(after - before) << " bytes";

    ASSERT_EQ(CurrentLogBox(), box);
    EXPECT_EQ((*box)->Log(L"still mine"), S_OK);
    EXPECT_EQ(tracker->GetAllErrorText(), L"still mine");
}

TEST(BuiltDocuments, AReplacedMultiDocumentKeepsADocumentThatCannotTakeItsPart)
{
    LoadBuiltDll();
    const auto multiple = [] {
        std::shared_ptr<INTERNAL_IFC::IConfigMultipleDataMgr> document;
        EXPECT_EQ(EXPORTED(CreateMultiConfigDataMgr)(&document), S_OK);
        return document;
    };
    const auto single = [] {
        Config document;
        EXPECT_EQ(EXPORTED(CreateBlankConfigDataMgr)(&document), S_OK);
        return document;
    };
    // A multi-document inside another cannot read the single document that a text holds for its path.
    const auto inner = multiple();
    const Config behind = single();
    inner->SetDefaultConfig(behind);
    const auto outer = multiple();
    outer->AddConfig({L"Nested"}, std::dynamic_pointer_cast<INTERNAL_IFC::IConfigDataMgr>(inner));
    const auto text = multiple();
    const Config part = single();
    part->SetInt(L"Nested", L"n", 1);
    text->AddConfig({L"Nested"}, part);

    const auto asDocument = [](const auto& document) {
        return std::dynamic_pointer_cast<INTERNAL_IFC::IConfigDataMgr>(document);
    };
    EXPECT_EQ(asDocument(outer)->ReplaceXmlW(asDocument(text)->GetXmlW()), CP_E_INVALID_DATA);
    asDocument(outer)->SetInt(L"Nested", L"n", 2);
    EXPECT_EQ(behind->GetInt(L"Nested", L"n", 0), 2);
}

TEST(BuiltDocuments, SectionsAreWrittenInTheOrderInWhichTheyFirstCame)
{
    LoadBuiltDll();
    const auto blank = [] {
        Config document;
        EXPECT_EQ(EXPORTED(CreateBlankConfigDataMgr)(&document), S_OK);
        return document;
    };
    const auto sections = [](const std::vector<std::string>& names) {
        std::string xml = R"(<cfg ver="2">)";
        for (const std::string& name : names) {
            xml += R"(<section name=")" + name + R"("><n n="1"/></section>)";
        }
        return xml + "</cfg>";
    };

    const Config written = blank();
    for (const wchar_t* name : {L"Zeta", L"Alpha", L"Mid", L"Beta", L"Omega", L"Gamma", L"Delta"}) {
        written->SetInt(name, L"n", 1);
    }
    // Gone and back again: now the last.
    written->RemoveSection(L"Alpha");
    written->SetInt(L"Alpha", L"n", 1);
    written->SetInt(L"Mid", L"n", 1);
    const std::string expected = sections({"Zeta", "Mid", "Beta", "Omega", "Gamma", "Delta", "Alpha"});
    const std::wstring path = InSandbox(L"sections.xml");
    ASSERT_EQ(written->SaveToFile(path), S_OK);
    EXPECT_EQ(ReadBytes(path), expected);

    std::vector<std::wstring> names;
    written->GetSectionNames(names);
    EXPECT_THAT(names,
                testing::ElementsAre(L"Zeta", L"Mid", L"Beta", L"Omega", L"Gamma", L"Delta", L"Alpha"));
    EXPECT_EQ(written->Clone()->GetXml(), expected);

    // What is read keeps the order of the text, and what a merge adds goes after it.
    const Config merged = blank();
    merged->SetInt(L"Omega", L"n", 1);
    ASSERT_EQ(written->CopyAllTo(merged), S_OK);
    EXPECT_EQ(merged->GetXml(), sections({"Omega", "Zeta", "Mid", "Beta", "Gamma", "Delta", "Alpha"}));
    const Config reread = blank();
    ASSERT_EQ(reread->LoadFile(path), S_OK);
    reread->SetInt(L"New", L"n", 1);
    ASSERT_EQ(reread->Save(), S_OK);
    EXPECT_EQ(ReadBytes(path), sections({"Zeta", "Mid", "Beta", "Omega", "Gamma", "Delta", "Alpha", "New"}));
}

const ChildRole kLoader(L"loader", [](const std::wstring&) { LoadBuiltDll(); });

// The stored interpreter list: `first`, then `bad` entries that fail in turn as text that is not XML, as XML
// that describes nothing, and for their size, then `last`.
std::string StoredInterpreters(const std::string& first, int bad, const std::vector<std::string>& last)
{
    const auto number = [](std::int32_t value) { return std::string(reinterpret_cast<char*>(&value), 4); };
    const auto entry = [&](const std::string& text) {
        return number(static_cast<std::int32_t>(text.size())) + text;
    };
    const std::string failing[] = {entry("<bad xml>"), entry("<nothing/>"), number(0)};
    std::string stored = number(bad + 1 + static_cast<std::int32_t>(last.size())) + entry(first);
    for (std::size_t i = 0; std::cmp_less(i, bad); ++i) {
        stored += failing[i % std::size(failing)];
    }
    for (const std::string& text : last) {
        stored += entry(text);
    }
    return stored;
}

// What a load of the DLL logs with such a list in a main configuration that lacks the items whose absence
// makes every load read it; without the times.
std::vector<std::string> LoggedByLoading(const std::string& stored)
{
    Config config;
    EXPORTED(CreateBlankConfigDataMgr)(&config);
    config->SetBinary(L"Options", L"Interpreters", CT_BYTELIST(stored.begin(), stored.end()));
    WriteBytes(MainFile(), config->GetXml());
    DeleteFileW(InProfile(L"logs\\system_tests-app.log").c_str());
    EXPECT_EQ(kLoader.Start().Wait(), 0U);

    std::vector<std::string> lines;
    const std::string log = AppLog();
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = std::min(log.find("\r\n", at), log.size());
        const std::string_view line = std::string_view(log).substr(at, end - at);
        lines.emplace_back(line.substr(std::min(line.find(") "), line.size())));
        at = end + 2;
    }
    return lines;
}

TEST_F(BuiltConfigLib, AStoredListOfCountlessBadEntriesLogsTheFirstTenAndHowManyMoreFailed)
{
    LoadBuiltDll();
    // The last two are read after the tenth failure, in the form that a save writes and in the other.
    const std::string one = R"(<ic><dn v="One"/><un v="one"/></ic>)";
    const std::vector<std::string> last = {
        "<InterpreterConfig><uniquename>two</uniquename></InterpreterConfig>",
        R"(<ic><dn v="Three"/><un v="three"/><ft v="xyz"/></ic>)",
    };
    constexpr std::string_view kSkipped = "Failed to load config from stream, ignoring...";
    const auto isSkipped = [&](const std::string& line) { return line.find(kSkipped) != line.npos; };
    std::vector<std::string> expected = LoggedByLoading(StoredInterpreters(one, 10, last));
    ASSERT_EQ(std::ranges::count_if(expected, isSkipped), 10);

    const std::vector<std::string> logged = LoggedByLoading(StoredInterpreters(one, 20000, last));
    EXPECT_EQ(std::ranges::count_if(logged, isSkipped), 10);
    const auto afterTheTenth = std::ranges::find_if(expected.rbegin(), expected.rend(), isSkipped).base();
    expected.insert(
        afterTheTenth,
        ") 19990 more stored interpreter entries failed to load and were skipped; only the first 10 "
        "failures are logged in full.");
    EXPECT_EQ(logged, expected);

    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList> list;
    EXPECT_EQ(EXPORTED(LoadStoredConfigInterpreterList)(LoadMain(), &list), S_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    for (const wchar_t* name : {L"one", L"two"}) {
        std::shared_ptr<INTERNAL_IFC::IConfigInterpreter> found;
        EXPECT_EQ(list->FindByUniqueName(name, &found), S_OK) << name;
    }
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreter> three;
    ASSERT_TRUE(list->FindByFileType(L"xyz", &three));
    EXPECT_EQ(three->GetDisplayName(), L"Three");
}

TEST_F(BuiltConfigLib, APieceOfTheIFilterTypesThatNamesNoExtensionAddsNoInterpreter)
{
    LoadBuiltDll();
    const Config config = LoadMain();
    config->SetString(L"Filters", L"RegFileTypes", L"?,abc,?,,?def,??,?");
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList> list;
    ASSERT_EQ(EXPORTED(LoadCurrentConfigInterpreterList)(config, &list), S_OK);
    std::vector<std::wstring> names;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::shared_ptr<INTERNAL_IFC::IConfigInterpreter> entry;
        ASSERT_EQ(list->GetAt(i, &entry), S_OK);
        names.push_back(entry->GetFileTypes() + (entry->IsActive() ? L"" : L" inactive"));
    }
    EXPECT_THAT(names, testing::ElementsAre(L"? inactive", L"abc", L"def inactive"));
}

TEST_F(BuiltConfigLib, ALanguageOfOrdinaryPatternsLoadsWhole)
{
    std::string words;
    for (int i = 0; i < 170; ++i) {
        words += (i ? "|\\b" : "\\b") + std::to_string(i) + "word\\b";
    }
    WriteBytes(InSandbox(LR"(app\config\lang-de.xml)"),
               "<translation><string id='2'>"
               "<res id='1' regex='^(a|b|c|d)(e|f|g|h)(i|j|k|l)(m|n|o|p)(q|r|s|t)(u|v|w|x)(y|z|0|1)?$'/>"
               "<res id='2' regex='" +
                   words +
                   "'/>"
                   R"(<res id='4' regex='[[(]\s*(\d+)\s*[])]'/>)"
                   R"(<res id='5' regex='(?x) ^ (\d{4}) - (\d{2}) - (\d{2}) $  # ISO date'/>)"
                   "<res id='3' text='Suchen'/></string></translation>");
    LoadBuiltDll();

    std::shared_ptr<RES::ILanguageMgr> language;
    ASSERT_EQ(EXPORTED(LoadLanguageMgr)(&language, LoadMain(), L"lang-de.xml"), S_OK);
    EXPECT_EQ(language->GetStringById(3), std::wstring(L"Suchen"));
    const auto regexes = language->GetRegexMgr();
    EXPECT_TRUE(boost::regex_match(std::wstring(L"AFKNSW"), *regexes->GetRegex(1)));
    EXPECT_TRUE(boost::regex_search(std::wstring(L"the 169word here"), *regexes->GetRegex(2)));
    EXPECT_TRUE(boost::regex_match(std::wstring(L"[ 42 )"), *regexes->GetRegex(4)));
    EXPECT_TRUE(boost::regex_match(std::wstring(L"2026-12-30"), *regexes->GetRegex(5)));
}

// Boost takes seconds over this pattern, and the entry point would hold every process that loads the library.
TEST_F(BuiltConfigLib, ALanguageStopsAtAPatternThatWouldStallItsLoading)
{
    std::string groups;
    for (int i = 0; i < 40000; ++i) {
        groups += "()";
    }
    WriteBytes(InSandbox(LR"(app\config\lang-de.xml)"),
               "<translation><dialog id='1'><res id='1' text='before'/></dialog>"
               "<dialog id='2'><res id='1' regex='" +
                   groups +
                   "(?1)'/></dialog>"
                   "<dialog id='3'><res id='1' text='after'/></dialog></translation>");
    LoadBuiltDll();

    std::shared_ptr<RES::ILanguageMgr> language;
    EXPECT_TRUE(FAILED(EXPORTED(LoadLanguageMgr)(&language, LoadMain(), L"lang-de.xml")));
    ASSERT_EQ(EXPORTED(GetLanguageMgr)(&language), S_OK);
    EXPECT_EQ(language->GetString(1, 1, RES::kNoOverrideTable), std::wstring(L"before"));
    EXPECT_EQ(language->GetString(3, 1, RES::kNoOverrideTable), std::wstring());
}

// The language manager of the built DLL, which loaded this document as its language file at attach.
std::shared_ptr<RES::ILanguageMgr> LanguageLoadedAtAttach(const std::string& document)
{
    WriteBytes(InSandbox(LR"(app\config\lang-en.xml)"), document);
    LoadBuiltDll();
    std::shared_ptr<RES::ILanguageMgr> language;
    EXPECT_EQ(EXPORTED(GetLanguageMgr)(&language), S_OK);
    EXPECT_NE(language, nullptr);
    return language;
}

// How many of the menus 1 to `count` have their first text, from the first on.
int MenusLoaded(RES::ILanguageMgr& language, int count)
{
    int loaded = 0;
    while (loaded < count && language.GetString(loaded + 1, 1, RES::kNoOverrideTable)[0] != L'\0') {
        ++loaded;
    }
    return loaded;
}

// Loaded at attach, inside the process's loader. Each of the first document's patterns alone is cheap, but
// all of them together took seconds; the second is an ordinary file whose lists take a fifth of a second.
TEST_F(BuiltConfigLib, ALanguageStopsWhereItsPatternsTogetherWouldHoldTheLoaderButAnOrdinaryOneLoadsWhole)
{
    constexpr int kSets = 77;
    const auto language = LanguageLoadedAtAttach(LanguageOfEquivalenceSets(kSets));
    ASSERT_NE(language, nullptr);
    const int loaded = MenusLoaded(*language, kSets);
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kSets / 2) << "the document stops well before its end";

    constexpr int kLists = 130;
    const std::wstring lists = WriteBytes(InSandbox(LR"(app\config\lists.xml)"), LanguageOfWordLists(kLists));
    EXPECT_EQ(language->LoadFromFile(lists), S_OK);
    const auto regexes = language->GetRegexMgr();
    for (int id = 1; id <= kLists; ++id) {
        const auto regex = regexes->GetRegex(id);
        EXPECT_TRUE(boost::regex_search(L"a term" + std::to_wstring(id * 1000 + 299) + L" here", *regex))
            << id;
        EXPECT_FALSE(boost::regex_search(std::wstring(L"a term299 here"), *regex)) << id;
    }
}

// Loaded at attach, inside the process's loader: a translation somewhat larger than the ordinary one of the
// test above, with every sort of pattern that a translator writes.
TEST_F(BuiltConfigLib, ALanguageOfTheOrdinaryPatternsAndManyWordListsLoadsWhole)
{
    constexpr int kLists = 170;
    const auto language = LanguageLoadedAtAttach(LanguageOfOrdinaryPatternsAndWordLists(kLists));
    ASSERT_NE(language, nullptr);
    EXPECT_TRUE(std::wstring_view(language->GetStringById(kLists))
                    .starts_with(L"\\b(?:term" + std::to_wstring(kLists * 1000) + L"|"));
    const auto regexes = language->GetRegexMgr();
    EXPECT_TRUE(boost::regex_search(L"a term" + std::to_wstring(kLists * 1000 + 299) + L" here",
                                    *regexes->GetRegex(kLists)));
    const std::size_t ordinary = OrdinaryPatterns().size();
    EXPECT_NE(language->GetStringById(1000 + static_cast<int>(ordinary))[0], L'\0')
        << "the last ordinary one";
    EXPECT_TRUE(boost::regex_match(std::wstring(L"AFKNSW"), *regexes->GetRegex(1009)));
}

// Loaded at attach. Boost compiles each of these at once, though they open many groups; only named ones are
// sorted as they come.
TEST_F(BuiltConfigLib, APatternOfManyGroupsLoadsWhereBoostCompilesItAtOnce)
{
    using ordinary_patterns::Repeated;
    std::string names;
    for (int i = 0; i < 1000; ++i) {
        names += "(?&lt;n" + std::to_string(i) + "&gt;a)";
    }
    const std::string patterns[] = {Repeated("(?=a)", 16000), Repeated("()", 49990), Repeated("(?:a)", 19990),
                                    Repeated("(?!b)", 16000) + names};
    std::string entries;
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        entries += "<res id='" + std::to_string(i + 1) + "' regex='" + patterns[i] + "'/>";
    }
    const auto language =
        LanguageLoadedAtAttach("<translation><string id='2'>" + entries + "</string></translation>");
    ASSERT_NE(language, nullptr);
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        EXPECT_NE(language->GetStringById(static_cast<int>(i + 1))[0], L'\0') << i + 1;
    }
    EXPECT_TRUE(boost::regex_search(std::wstring(L"xa"), *language->GetRegexMgr()->GetRegex(1)));
}

// The first document is loaded at attach, the others by a program of the suite. Each of their patterns
// compiles at once, but so many of them together held the loader for a second or more beyond the same texts:
// for what every pattern costs whatever it holds, for the class escapes and the sets that they build, for the
// guard's own copy of the states, and for its own reading of a long pattern. Each stops well before its end,
// and well before where it would stop if that were not charged.
TEST_F(BuiltConfigLib, ALanguageOfManyCheapPatternsStopsBeforeTheyHoldItsLoaderLong)
{
    constexpr int kDots = 385'000;
    const auto language = LanguageLoadedAtAttach(LanguageOfCheapPatterns(0, kDots));
    ASSERT_NE(language, nullptr);
    int dots = 0;
    for (int dialog = 1000; dialog < 1004; ++dialog) {
        for (int id = 1; language->GetString(dialog, id, RES::kNoOverrideTable)[0] != L'\0'; ++id) {
            ++dots;
        }
    }
    // The budget alone stops it after 144,648; a slower thread only sooner.
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, 160'000);

    using ordinary_patterns::Repeated;
    struct Copies {
        const char* what;
        std::string pattern;
        int count;
        int loadsFewerThan;
    };
    const Copies documents[] = {
        {"look-behinds of class escapes", "(?&lt;=" + Repeated("\\W", 49990) + ")", 30, 30},
        {"class escapes", Repeated("\\h", 49990), 100, 50},
        {"wild cards", Repeated(".", 99990), 100, 50},
        {"plain letters", std::string(99990, 'a'), 100, 75},
    };
    for (const Copies& copies : documents) {
        const std::wstring path = WriteBytes(InSandbox(LR"(app\config\copies.xml)"),
                                             LanguageOfCopies(copies.pattern, copies.count));
        EXPECT_TRUE(FAILED(language->LoadFromFile(path))) << copies.what;
        const int loaded = MenusLoaded(*language, copies.count);
        EXPECT_GT(loaded, 0) << copies.what;
        EXPECT_LT(loaded, copies.loadsFewerThan) << copies.what;
    }
}

// How deep the guard lets the parser go depends on the real frames of the build, which it measures. The
// shipped DLL takes about 140 KB for 399 nested groups, one level short of Boost's own limit, and the guard
// lets it; the checked DLL's frames are about three times as large, and its guard stops between 160 and 180
// levels. Either way a thread of 256 KB is enough.
TEST_F(BuiltConfigLib, PatternsNestedAsDeepAsTheBuildAllowsLoadOnASmallStack)
{
    // The tests of the built DLL run on the checked one, then once more on the shipped one, named here.
    const bool shipped = _wgetenv(L"FENNICK_DLL") != nullptr;
    LoadBuiltDll();
    std::shared_ptr<RES::ILanguageMgr> language;
    ASSERT_EQ(EXPORTED(GetLanguageMgr)(&language), S_OK);
    ASSERT_NE(language, nullptr);
    const auto nested = [](int levels) {
        std::string pattern = "a";
        for (int i = 0; i < levels; ++i) {
            pattern.insert(0, "(?:").append(")");
        }
        return "<translation><string id='2'><res id='1' regex='" + pattern + "'/></string></translation>";
    };
    OnSmallStack([&] {
        EXPECT_EQ(language->LoadXml(nested(160)), S_OK);
        EXPECT_EQ(language->LoadXml(nested(399)), shipped ? S_OK : CP_E_STD_EXCEPTION);
        EXPECT_TRUE(boost::regex_match(std::wstring(L"A"), *language->GetRegexMgr()->GetRegex(1)));
        EXPECT_EQ(language->LoadXml(nested(400)), CP_E_STD_EXCEPTION) << "Boost's own limit";
    });
}

// The main configuration may name any file, and the library reads it while the process's loader waits.
TEST_F(BuiltConfigLib, ALanguageFileLargerThanAConfigurationFileIsRefusedUnread)
{
    constexpr std::size_t kLargestFile = 0x9FFFFF;
    std::string text = R"(<translation><menu id="1"><res id="1" text="Datei"/></menu></translation>)";
    text.resize(kLargestFile + 1, ' ');
    const std::wstring path = WriteBytes(InSandbox(LR"(app\config\huge.xml)"), text);
    WriteBytes(MainFile(),
               R"(<cfg ver="2"><section name="Language"><File t="3">huge.xml</File></section></cfg>)");
    LoadBuiltDll();

    std::shared_ptr<RES::ILanguageMgr> language;
    EXPORTED(GetLanguageMgr)(&language);
    ASSERT_NE(language, nullptr);
    EXPECT_FALSE(language->IsLoaded());
    EXPECT_EQ(language->LoadFromFile(path), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(language->IsLoaded());
    EXPECT_THAT(AppLog(), testing::AllOf(HasSubstr("Invalid language file size - load aborted. File:"),
                                         HasSubstr("huge.xml Size:10485760 . 0x800700df")));

    text.resize(kLargestFile);
    WriteBytes(path, text);
    EXPECT_EQ(EXPORTED(LoadLanguageMgr)(&language, LoadMain(), L"lang-en.xml"), S_OK);
    EXPECT_STREQ(language->GetString(1, 1, RES::kNoOverrideTable), L"Datei");
}

TEST_F(BuiltConfigLib, TheExportsAreSafeAfterCleanUpAndTheLibraryStartsAgain)
{
    LoadBuiltDll();
    const auto numbers = EXPORTED(GetNumberFormatW)();
    EXPORTED(CleanUp)();
    EXPORTED(CleanUp)();

    std::shared_ptr<RES::ILanguageMgr> language;
    EXPECT_EQ(EXPORTED(GetLanguageMgr)(&language), S_OK);
    EXPECT_EQ(language, nullptr);
    EXPECT_TRUE(FAILED(EXPORTED(LoadLanguageMgr)(&language, LoadMain(), L"lang-en.xml")));
    EXPECT_EQ(EXPORTED(TranslateDialog)(1, nullptr), CP_E_NO_LANGUAGE);
    EXPECT_EQ(EXPORTED(BeginLogTracking)(1, true)->GetMessageCount(), 0);
    EXPORTED(EndLogTracking)();
    const auto masterLog = EXPORTED(CreateMasterLog)(L"name", 1, 1);
    masterLog->AddActivity(masterLog->CreateActivity(L"work"));
    EXPECT_EQ(EXPORTED(GetNumberFormatW)(), numbers);

    EXPECT_NE(EXPORTED(GetGlobalMgr)(&language, nullptr), nullptr);
    ASSERT_NE(language, nullptr);
    EXPECT_FALSE(language->IsLoaded());
}

TEST_F(BuiltConfigLib, ALogNamedOutsideTheLogFolderIsRefusedAndLogged)
{
    WriteBytes(MainFile(), kTabSize8);
    LoadBuiltDll();
    if (const auto stray = EXPORTED(GetLogFile)(L"..\\config\\config_v9.xml")) {
        stray->Log(L"stray");
    }
    EXPECT_EQ(ReadBytes(MainFile()), kTabSize8);
    EXPECT_EQ(TabSize(LoadMain()), 8);
    EXPECT_THAT(AppLog(), HasSubstr("Checking log file name ..\\config\\config_v9.xml"));

    for (const wchar_t* name : {L"../config/config_v9.xml", L"C:config_v9.xml", LR"(\\server\share\a.log)",
                                L"..", L".", L". .", L"a.log:hidden"}) {
        EXPECT_EQ(EXPORTED(GetLogFile)(name), nullptr) << name;
    }
    for (const wchar_t* name : {L"search.log", L"a..b.log"}) {
        const auto log = EXPORTED(GetLogFile)(name);
        ASSERT_NE(log, nullptr) << name;
        EXPECT_EQ(log->Log(L"kept"), S_OK);
    }
    EXPECT_THAT(ListFolder(InProfile(L"logs")),
                testing::ElementsAre(L"a..b.log", L"search.log", L"system_tests-app.log"));
}

// Windows sees a name only up to a NUL, and a device before it is opened as one. The rest can never name a
// file, and a log under such a name would write nothing.
TEST_F(BuiltConfigLib, ALogNamedWithWhatNoFileNameCanHoldIsRefusedAndLogged)
{
    using namespace std::string_literals;
    LoadBuiltDll();
    // Windows opens a log by its plain path only where that is shorter than MAX_PATH.
    const std::size_t room = MAX_PATH - 1 - InProfile(L"logs\\").size();
    const std::wstring refused[] = {L"CON\0.log"s,
                                    L"NUL\0"s,
                                    L"aux\0.txt"s,
                                    L"a.log\0"s,
                                    L"\t"s,
                                    L"a\tb.log"s,
                                    L"a\nb"s,
                                    L"a\x1F.log"s,
                                    L"a\x7F.log"s,
                                    L"a\x85.log"s,
                                    L"*.log",
                                    L"?.log",
                                    L"<x>.log",
                                    L"\"q\".log",
                                    L"|pipe.log",
                                    std::wstring{L'a', L'\xD800', L'b'} + L".log",
                                    L"\xDC00.log",
                                    L"a.log\xD83D",
                                    L"\xDE00\xD83D.log",
                                    std::wstring(252, L'n') + L".log",
                                    std::wstring(room - 3, L'n') + L".log",
                                    std::wstring(40000, L'n')};
    for (const std::wstring& name : refused) {
        EXPECT_EQ(EXPORTED(GetLogFile)(name), nullptr) << testing::PrintToString(name);
    }
    EXPECT_EQ(Count(AppLog(), "Checking log file name "), std::ssize(refused));

    const std::wstring ordinary[] = {L"my search.log",
                                     L"caf\u00e9 r\u00e9sum\u00e9.log",
                                     L"v1.2.3.log",
                                     L"\u65e5\u672c\u8a9e",
                                     L"\U0001F50D \u00a0!#$%&'()+,;=@[]^_`{}~.log",
                                     std::wstring(room - 4, L'n') + L".log"};
    for (const std::wstring& name : ordinary) {
        const auto log = EXPORTED(GetLogFile)(name);
        ASSERT_NE(log, nullptr) << testing::PrintToString(name);
        EXPECT_EQ(log->Log(L"kept"), S_OK) << testing::PrintToString(name);
        EXPECT_TRUE(Exists(InProfile(L"logs\\" + name))) << testing::PrintToString(name);
    }
    EXPECT_EQ(ListFolder(InProfile(L"logs")).size(), std::size(ordinary) + 1);
}

// Entries written to a device go nowhere, or to a console or a port.
TEST_F(BuiltConfigLib, ALogNamedForADeviceIsRefusedAndLogged)
{
    LoadBuiltDll();
    const wchar_t* const devices[] = {
        L"CON",       L"nul",           L"Aux",        L"prn",      L"COM1",     L"com9",
        L"LPT1",      L"lPt5",          L"CONIN$",     L"conout$",  L"aux.log",  L"nul.log",
        L"con.txt",   L"NUL.tar.gz",    L"nul ",       L"nul...",   L"con .log", L"nul. .",
        L"COM\u00B9", L"lpt\u00B3.log", L"conin$.log", L"com0.log",
    };
    for (const wchar_t* name : devices) {
        EXPECT_EQ(EXPORTED(GetLogFile)(name), nullptr) << name;
    }
    EXPECT_EQ(Count(AppLog(), "Checking log file name "), std::ssize(devices));

    for (const wchar_t* name : {L"console.log", L"nul_x.log", L"com10.log", L"lpt.log", L"auxiliary"}) {
        const auto log = EXPORTED(GetLogFile)(name);
        ASSERT_NE(log, nullptr) << name;
        EXPECT_EQ(log->Log(L"kept"), S_OK);
    }
    EXPECT_THAT(ListFolder(InProfile(L"logs")),
                testing::ElementsAre(L"auxiliary", L"com10.log", L"console.log", L"lpt.log", L"nul_x.log",
                                     L"system_tests-app.log"));
}

TEST_F(BuiltConfigLib, ADamagedFileIsKeptBesideWhatReplacesIt)
{
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string_view(kTabSize8)) {
        utf16.append({c, '\0'});
    }
    const std::string damages[] = {std::string(kTabSize8, 40), utf16, "<html/>"};

    LoadBuiltDll();
    using Loader = decltype(&CONFIGLIB::LoadMainConfiguration);
    const std::pair<Loader, const wchar_t*> files[] = {{EXPORTED(LoadMainConfiguration), L"config_v9.xml"},
                                                       {EXPORTED(LoadIndexAppConfiguration), L"index.xml"},
                                                       {EXPORTED(LoadHistoryConfiguration), L"history.xml"},
                                                       {EXPORTED(LoadMessageConfiguration), L"msg.xml"}};
    for (const auto& [load, name] : files) {
        const std::wstring path = InProfile(L"config\\") + name;
        const std::wstring copy = path + L".bad";
        const auto loaded = [&, loader = load] {
            Config config;
            EXPECT_EQ(loader(&config), S_OK);
            return config;
        };

        // Neither a missing file nor one that cannot be read is damaged.
        loaded();
        {
            const auto holder = HoldFile(WriteBytes(path, damages[0]));
            loaded();
        }
        EXPECT_FALSE(Exists(copy)) << name;

        for (const std::string& damage : damages) {
            WriteBytes(path, damage);
            const Config config = loaded();
            EXPECT_EQ(config->Save(), S_OK) << name;
            EXPECT_EQ(ReadBytes(copy), damage) << name;
            EXPECT_EQ(ReadBytes(path), config->GetXml()) << name;
        }

        // Where a folder has the copy's name, the copy takes a name of its own beside it.
        DeleteFileW(copy.c_str());
        MakeFolder(copy);
        WriteBytes(path, damages[0]);
        loaded()->Save();
        EXPECT_NE(ReadBytes(path), damages[0]) << name;
        const auto listed = ListFolder(InProfile(L"config"));
        const auto other = std::ranges::find_if(listed, [&](const std::wstring& entry) {
            return entry.size() == std::wstring_view(name).size() + 21 && entry.starts_with(name) &&
                   entry.ends_with(L".bad");
        });
        ASSERT_NE(other, listed.end()) << name;
        EXPECT_EQ(ReadBytes(InProfile(L"config\\") + *other), damages[0]) << name;
    }

    const std::string log = AppLog();
    EXPECT_EQ(Count(log, "The damaged configuration was kept as: "), 4 * 4);
    EXPECT_EQ(Count(log, "The damaged configuration could not be kept as: "), 0);
    EXPECT_EQ(Count(log, "msg.xml.bad"), 3);
}

// Where the usual name cannot be had, each copy takes a name of its own; a damaged content is still kept
// only once, however often it is found.
TEST_F(BuiltConfigLib, ADamagedContentIsKeptOnceHoweverOftenItIsFound)
{
    const std::string damages[] = {"<html/>", "<html>", std::string(100000, '<')};
    using Loader = decltype(&CONFIGLIB::LoadMainConfiguration);
    LoadBuiltDll();
    const std::pair<Loader, const wchar_t*> files[] = {{EXPORTED(LoadMainConfiguration), L"config_v9.xml"},
                                                       {EXPORTED(LoadHistoryConfiguration), L"history.xml"}};
    const std::pair<const char*, std::function<void(const std::wstring&)>> blockers[] = {
        {"folder", [](const std::wstring& copy) { MakeFolder(copy); }},
        {"read-only file",
         [](const std::wstring& copy) {
             Require(SetFileAttributesW(WriteBytes(copy, "<kept/>").c_str(), FILE_ATTRIBUTE_READONLY),
                     "making a file read-only");
         }},
    };
    for (const auto& [load, name] : files) {
        for (const auto& [blocker, block] : blockers) {
            const auto where = testing::Message()
                               << blocker << " at the copy of " << testing::PrintToString(name);
            const std::wstring folder = InProfile(L"config\\");
            const std::wstring path = folder + name;
            block(path + L".bad");
            for (int round = 0; round < 4; ++round) {
                for (const std::string& damage : damages) {
                    WriteBytes(path, damage);
                    Config config;
                    EXPECT_EQ(load(&config), S_OK) << where;
                    EXPECT_EQ(config->Save(), S_OK) << where;
                }
            }

            std::vector<std::string> kept;
            for (const std::wstring& entry : ListFolder(folder)) {
                if (entry.size() == std::wstring_view(name).size() + 21 && entry.starts_with(name) &&
                    entry.ends_with(L".bad")) {
                    kept.push_back(ReadBytes(folder + entry));
                }
            }
            EXPECT_THAT(kept, testing::UnorderedElementsAreArray(damages)) << where;
            for (const std::wstring& entry : ListFolder(folder)) {
                SetFileAttributesW((folder + entry).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW((folder + entry).c_str());
                RemoveDirectoryW((folder + entry).c_str());
            }
        }
    }
    EXPECT_EQ(Count(AppLog(), "The damaged configuration was kept as: "), 2 * 2 * 4 * 3);
}

// Whoever may write into the configuration folder chooses what stands beside a file: under the names that
// saves once wrote beside it, under the copy's name, and under names like those that saves now make. Wine
// deletes what a link leads to, so only the host removes one.
TEST_F(BuiltConfigLib, NothingPlantedBesideTheMainFileTurnsASaveOrAResetAgainstTheUser)
{
    const std::string damage = "<html/>";
    const std::wstring folder = InProfile(L"config\\");
    const std::wstring hostFolder = L"appdata/Veltrane/Tobrisk/config/";
    const std::wstring outside = InSandbox(L"outside");
    const std::wstring precious = outside + L"\\precious.xml";
    const std::wstring inner = outside + L"\\folder\\inner.xml";
    const auto isListed = [&](const std::wstring& name) {
        return std::ranges::count(ListFolder(folder), name) == 1;
    };
    const auto hostLink = [&](const std::wstring& target, const std::wstring& name) {
        RunOnHost(L"ln", L"-s ../../../../outside" + target + L" " + hostFolder + name,
                  [&] { return isListed(name); });
    };
    const std::wstring names[] = {L"config_v9.xml.saving", L"config_v9.xml.bad.saving", L"config_v9.xml.bad",
                                  L"config_v9.xml.0123456789abcdef.saving",
                                  L"config_v9.xml.bad.0123456789abcdef.saving"};
    const std::pair<const char*, std::function<void(const std::wstring&)>> entries[] = {
        {"link to a file outside", [&](const std::wstring& name) { hostLink(L"/precious.xml", name); }},
        {"dangling link",
         [&](const std::wstring& name) {
             // Wine lists no dangling link.
             const std::wstring target = WriteBytes(outside + L"\\created.xml", "");
             hostLink(L"/created.xml", name);
             Require(DeleteFileW(target.c_str()), "deleting a file");
         }},
        {"folder with a file in it",
         [&](const std::wstring& name) { WriteBytes(folder + name + L"\\a", "a"); }},
        {"link to a folder outside", [&](const std::wstring& name) { hostLink(L"/folder", name); }},
        {"read-only file",
         [&](const std::wstring& name) {
             Require(
                 SetFileAttributesW(WriteBytes(folder + name, "read-only").c_str(), FILE_ATTRIBUTE_READONLY),
                 "making a file read-only");
         }},
        {"hard link to a file outside",
         [&](const std::wstring& name) {
             Require(CreateHardLinkW((folder + name).c_str(), precious.c_str(), nullptr), "linking");
         }},
    };
    const auto contents = [](const std::wstring& path) { return Exists(path) ? ReadBytes(path) : "(gone)"; };
    // The damaged bytes, wherever in the folder they were kept.
    const auto keptCopies = [&] {
        int kept = 0;
        for (const std::wstring& name : ListFolder(folder)) {
            const DWORD attributes = GetFileAttributesW((folder + name).c_str());
            kept += name.starts_with(L"config_v9.xml.") && name.ends_with(L".bad") &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ReadBytes(folder + name) == damage
                        ? 1
                        : 0;
        }
        return kept;
    };

    LoadBuiltDll();
    for (const std::wstring& name : names) {
        for (const auto& [kind, plant] : entries) {
            const auto where = testing::Message() << kind << " at " << testing::PrintToString(name);
            WriteBytes(precious, "precious");
            WriteBytes(inner, "inner");
            WriteBytes(MainFile(), damage);
            plant(name);

            const Config config = LoadMain();
            EXPECT_EQ(TabSize(config), 4) << where;
            config->SetInt(L"Options", L"TabSize", 6);
            EXPECT_EQ(config->Save(), S_OK) << where;
            EXPECT_EQ(TabSize(LoadMain()), 6) << where;

            EXPECT_EQ(contents(precious), "precious") << where;
            EXPECT_EQ(contents(inner), "inner") << where;
            EXPECT_THAT(ListFolder(outside), testing::ElementsAre(L"folder", L"precious.xml")) << where;
            EXPECT_EQ(keptCopies(), 1) << where;
            if (std::string_view(kind) == "read-only file") {
                EXPECT_EQ(contents(folder + name), "read-only") << where;
            }

            // The host removes what was planted, and a file that it removes last says when it is done.
            const std::wstring done = WriteBytes(folder + L"done", "");
            std::wstring arguments = L"-rf ";
            arguments.append(hostFolder).append(name).append(L" ").append(hostFolder).append(L"done");
            RunOnHost(L"rm", arguments, [&] { return !Exists(done); });
            for (const std::wstring& left : ListFolder(folder)) {
                SetFileAttributesW((folder + left).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW((folder + left).c_str());
            }
        }
    }
    EXPECT_THAT(AppLog(), testing::Not(HasSubstr(R"(could not be kept as: )")));
}

// Beyond what a folder holds, under a name that leaves no room for a longer one beside it.
TEST_F(BuiltConfigLib, ADamagedFileWhoseBytesCannotBeKeptStaysAsItIs)
{
    std::wstring name = L"h";
    for (int i = 0; i < 60; ++i) {
        name += L"\U0001F4C4"; // Four bytes of UTF-8, of the 255 that the file system allows a name.
    }
    name += L".xml";
    LoadBuiltDll();
    const std::wstring path = WriteBytes(InProfile(L"config\\" + name), "<html/>");

    Config config;
    EXPECT_EQ(EXPORTED(LoadConfigurationFile)(name, &config), S_OK);
    EXPECT_THAT(config->GetPath(), testing::EndsWith(L"\\" + name));
    config->SetInt(L"s", L"n", 1);
    // Under any name of the file.
    for (const std::wstring& target : {path, L"\\\\?\\" + path, InProfile(L"config\\.\\") + name}) {
        EXPECT_EQ(config->SaveToFile(target), CP_E_SAVE) << target;
    }
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(path), "<html/>");
    EXPECT_THAT(ListFolder(InProfile(L"config")), testing::Contains(name));
    EXPECT_EQ(ListFolder(InProfile(L"config")).size(), 2U);
    const std::string log = AppLog();
    EXPECT_EQ(Count(log, "could not be kept as: "), 4);
    EXPECT_EQ(Count(log, "Config not saved, as the damaged file that it would replace could not be kept: "),
              4);

    // A second name of the file is no copy of it: a save would write through it.
    const std::wstring other = L"o" + name.substr(1);
    const std::wstring otherPath = WriteBytes(InProfile(L"config\\" + other), "<other/>");
    Require(CreateHardLinkW((otherPath + L".bad").c_str(), otherPath.c_str(), nullptr), "linking");
    Config linked;
    EXPECT_EQ(EXPORTED(LoadConfigurationFile)(other, &linked), S_OK);
    linked->SetInt(L"s", L"n", 1);
    EXPECT_EQ(linked->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(otherPath), "<other/>");

    // Elsewhere the document saves as any other.
    const std::wstring elsewhere = InProfile(L"config\\elsewhere.xml");
    EXPECT_EQ(config->SaveToFile(elsewhere), S_OK);
    EXPECT_THAT(ReadBytes(elsewhere), HasSubstr(R"(<n n="1"/>)"));
}

using Loader = decltype(&CONFIGLIB::LoadMainConfiguration);

// The main configuration and one of the other files, each with its loader, once the DLL is loaded.
std::vector<std::pair<Loader, const wchar_t*>> MainAndHistory()
{
    return {{EXPORTED(LoadMainConfiguration), L"config_v9.xml"},
            {EXPORTED(LoadHistoryConfiguration), L"history.xml"}};
}

std::shared_ptr<INTERNAL_IFC::ILogMgr> LogMgr()
{
    return std::dynamic_pointer_cast<INTERNAL_IFC::ILogMgr>(
        EXPORTED(GetGlobalMgr)(nullptr, nullptr)->GetMgr(GLOBALMGR_LOG));
}

// A log of the calling thread that does something to a file as the load reports what it met: each entry, with
// its error's message before it, goes to Take.
class ReactingLog : public IQXLog {
public:
    HRESULT LogBuffer(const char* /*data*/, int /*length*/) override { return S_OK; }
    HRESULT Log(const std::wstring& text) override { return Take(text); }
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override
    {
        return Take(error ? error->message + L" " + text : text);
    }
    void Clear() override {}

protected:
    virtual HRESULT Take(const std::wstring& text) = 0;
};

// A log of the calling thread that takes a file for itself, shutting everyone else out, as soon as its load
// is said to have failed: the damaged bytes cannot be kept then, and can once it lets go. Given a text, it
// writes that to the file instead, as another program may at that moment.
class HoldingAFailedLoad final : public ReactingLog {
public:
    explicit HoldingAFailedLoad(std::wstring path, std::optional<std::string> replacement = {})
        : m_path(std::move(path)), m_replacement(std::move(replacement))
    {}

    void LetGo() { m_holder.Reset(); }
    const std::wstring& Texts() const { return m_texts; }

private:
    HRESULT Take(const std::wstring& text) override
    {
        m_texts += text + L"\n";
        if (!m_holder && !m_replaced && text.find(L"Failed to load: ") != std::wstring::npos) {
            if (m_replacement) {
                WriteBytes(m_path, *m_replacement);
                m_replaced = true;
            } else {
                m_holder = HoldFile(m_path);
            }
        }
        return S_OK;
    }

    std::wstring m_path;
    std::optional<std::string> m_replacement;
    bool m_replaced = false;
    std::wstring m_texts;
    UniqueHandle m_holder;
};

// A file written as its damaged predecessor is found was never read: no save replaces it with what the load
// handed out.
TEST_F(BuiltConfigLib, AFileWrittenAsItsDamagedPredecessorIsFoundSurvivesTheNextSave)
{
    LoadBuiltDll();
    const auto logs = LogMgr();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, "<html/>");
        Backdate(path);
        logs->PushTempLog(std::make_shared<HoldingAFailedLoad>(path, kTabSize8));
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        logs->PopTempLog(false);

        config->SetInt(L"Options", L"Other", 1);
        config->Save();
        Config reloaded;
        EXPECT_EQ(load(&reloaded), S_OK) << name;
        EXPECT_EQ(TabSize(reloaded), 8) << name;
    }
}

// What was written under the name since the file was found damaged was never read: the stand-in does not
// replace it until a reload reads it.
TEST_F(BuiltConfigLib, AStandInNeverReplacesWhatWasWrittenSinceItsFileWasFoundDamaged)
{
    LoadBuiltDll();
    const auto logs = LogMgr();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, "<html/>");
        Backdate(path);
        const auto log = std::make_shared<HoldingAFailedLoad>(path);
        logs->PushTempLog(log);
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        logs->PopTempLog(false);
        log->LetGo();
        WriteBytes(path, kTabSize8);

        config->SetInt(L"Options", L"Other", 1);
        EXPECT_EQ(config->Save(), CP_E_SAVE) << name;
        EXPECT_EQ(ReadBytes(path), kTabSize8) << name;
        EXPECT_THAT(AppLog(),
                    HasSubstr("Config not saved, as the file that it would replace was written after it "
                              "was found damaged: "))
            << name;

        EXPECT_EQ(config->Reload(), S_OK) << name;
        EXPECT_EQ(TabSize(config), 8) << name;
        EXPECT_EQ(config->Save(), S_OK) << name;
        Config reloaded;
        EXPECT_EQ(load(&reloaded), S_OK) << name;
        EXPECT_EQ(TabSize(reloaded), 8) << name;
        EXPECT_EQ(reloaded->GetInt(L"Options", L"Other", 0), 1) << name;
    }
}

TEST_F(BuiltConfigLib, AStandInForADamagedFileSavesOnlyOnceTheFileIsKept)
{
    LoadBuiltDll();
    const auto logs = LogMgr();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, "<html/>");
        const auto log = std::make_shared<HoldingAFailedLoad>(path);
        logs->PushTempLog(log);
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        EXPECT_THAT(config->GetPath(), testing::EndsWith(std::wstring(L"\\") + name)) << name;
        config->SetInt(L"Options", L"TabSize", 6);
        EXPECT_EQ(config->Save(), CP_E_SAVE) << name;
        EXPECT_EQ(config->SaveToFile(path), CP_E_SAVE) << name;
        log->LetGo();
        EXPECT_EQ(ReadBytes(path), "<html/>") << name;
        EXPECT_FALSE(Exists(path + L".bad")) << name;
        EXPECT_THAT(
            log->Texts(),
            HasSubstr(L"Config not saved, as the damaged file that it would replace could not be kept: " +
                      path))
            << name;

        EXPECT_EQ(config->Save(), S_OK) << name;
        logs->PopTempLog(false);
        EXPECT_EQ(ReadBytes(path + L".bad"), "<html/>") << name;
        Config reloaded;
        EXPECT_EQ(load(&reloaded), S_OK) << name;
        EXPECT_EQ(TabSize(reloaded), 6) << name;
    }
}

TEST_F(BuiltConfigLib, ADamagedFolderListInTheRegistryIsKeptBesideIt)
{
    const std::wstring key = L"Software\\Veltrane\\Tobrisk\\Core";
    const auto value = [&](const wchar_t* name) { return GetRegistryText(HKEY_CURRENT_USER, key, name); };
    const auto checkReset = [&](const std::wstring& damage) {
        EXPECT_EQ(LoadMain()->GetPath(), MainFile());
        EXPECT_THAT(value(L"Folders"), testing::Optional(HasSubstr(L"<ConfigFile t=\"3\">")));
        EXPECT_EQ(value(L"Folders.bad"), damage);
    };

    // A list without the configuration folder is of no use either.
    const std::wstring noConfigFolder =
        LR"(<cfg ver="2"><section name="FOLDERS"><LogFile t="3">d:\logs</LogFile></section></cfg>)";
    SetRegistryText(HKEY_CURRENT_USER, key, L"Folders", noConfigFolder);
    LoadBuiltDll();
    checkReset(noConfigFolder);

    // Once the log is set up, it names the copy.
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);
    SetRegistryText(HKEY_CURRENT_USER, key, L"Folders", L"<broken");
    checkReset(L"<broken");
    EXPECT_THAT(
        AppLog(),
        HasSubstr(R"(The damaged configuration was kept as: Software\Veltrane\Tobrisk\Core\Folders.bad)"));
}

// A well-formed document of TabSize 8 that is too large to be read.
std::string TooLargeToRead()
{
    std::string text = R"(<cfg ver="2"><section name="Options"><TabSize n="8"/><Pad t="3">)";
    text.append(10'600'000 - text.size() - 30, 'x');
    return text + "</Pad></section></cfg>";
}

// Every content that a load gives S_OK for without taking it in: the first save keeps it as a damaged copy,
// whichever file it is, and the user's next load has what was saved.
TEST_F(BuiltConfigLib, AFileThatTheLoadDidNotTakeInIsKeptBeforeTheFirstSaveReplacesIt)
{
    const std::string contents[] = {TooLargeToRead(), std::string(1, '\0') + kTabSize8};
    LoadBuiltDll();
    for (const auto& [load, name] : MainAndHistory()) {
        for (const std::string& content : contents) {
            const auto where = testing::Message() << testing::PrintToString(name) << ", " << content.size();
            const std::wstring path = WriteBytes(InProfile(L"config\\") + name, content);
            Config config;
            EXPECT_EQ(load(&config), S_OK) << where;
            EXPECT_NE(TabSize(config), 8) << where;
            EXPECT_EQ(ReadBytes(path), content) << where;
            EXPECT_FALSE(Exists(path + L".bad")) << where;

            config->SetInt(L"Options", L"TabSize", 6);
            EXPECT_EQ(config->Save(), S_OK) << where;
            EXPECT_EQ(ReadBytes(path + L".bad"), content) << where;
            Config reloaded;
            EXPECT_EQ(load(&reloaded), S_OK) << where;
            EXPECT_EQ(TabSize(reloaded), 6) << where;
            DeleteFileW((path + L".bad").c_str());
        }
    }
    EXPECT_EQ(Count(AppLog(), "Invalid config file size - load aborted. File:"), 2);
}

// An old file that the load did not take in stays what the main configuration stands in for: nothing hides
// it until the user saves, and no save replaces a current file that was never read.
TEST_F(BuiltConfigLib, AnOldFileThatTheLoadDidNotTakeInIsNotHiddenByTheDefaults)
{
    const std::wstring oldFile = InProfile(L"config\\config.xml");
    const std::string contents[] = {TooLargeToRead(), std::string(1, '\0') + kTabSize8};
    LoadBuiltDll();
    for (const std::string& content : contents) {
        DeleteFileW(MainFile().c_str());
        WriteBytes(oldFile, content);
        Config config = LoadMain();
        EXPECT_EQ(config->GetPath(), MainFile());
        EXPECT_FALSE(Exists(MainFile())) << content.size();
        config->SetInt(L"Options", L"TabSize", 6);
        EXPECT_EQ(config->Save(), S_OK) << content.size();
        EXPECT_EQ(TabSize(LoadMain()), 6) << content.size();
        EXPECT_EQ(ReadBytes(oldFile), content) << content.size();
        DeleteFileW(MainFile().c_str());

        // Another program writes the current file meanwhile.
        config = LoadMain();
        WriteBytes(MainFile(), kTabSize8);
        EXPECT_EQ(config->Save(), CP_E_SAVE) << content.size();
        EXPECT_EQ(ReadBytes(MainFile()), kTabSize8) << content.size();
        DeleteFileW(MainFile().c_str());
    }

    // So too where the old file could not be read, and is gone by the time of the save.
    auto holder = HoldFile(WriteBytes(oldFile, kTabSize8));
    const Config config = LoadMain();
    holder.Reset();
    Require(DeleteFileW(oldFile.c_str()), "deleting a file");
    WriteBytes(MainFile(), kTabSize8);
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(MainFile()), kTabSize8);
    EXPECT_THAT(AppLog(), HasSubstr("Config not saved, as the file that it would replace was never read: "));
}

// A reload or a load that meets a damaged file empties the document, and its next save keeps the damaged
// bytes first.
TEST_F(BuiltConfigLib, AReloadOrALoadThatMeetsDamageKeepsTheDamagedBytesBeforeTheNextSave)
{
    LoadBuiltDll();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, kTabSize8);
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        EXPECT_EQ(config->Save(), S_OK) << name;
        Backdate(path);
        EXPECT_EQ(config->Reload(), S_OK) << name;

        WriteBytes(path, "<garbage");
        EXPECT_TRUE(config->HasChangedOnDisk()) << name;
        EXPECT_EQ(config->Reload(), CP_E_INVALID_DATA) << name;
        config->SetInt(L"Options", L"Other", 1);
        EXPECT_EQ(config->Save(), S_OK) << name;
        EXPECT_EQ(ReadBytes(path + L".bad"), "<garbage") << name;

        // A load of another damaged file leaves the first stood in for as well.
        WriteBytes(path, "<html>");
        const std::wstring other = WriteBytes(path + L".other", "<other");
        Config blank;
        EXPECT_EQ(EXPORTED(CreateBlankConfigDataMgr)(&blank), S_OK);
        EXPECT_EQ(blank->LoadFile(path), CP_E_INVALID_DATA) << name;
        EXPECT_EQ(blank->LoadFile(other), CP_E_INVALID_DATA) << name;
        blank->SetInt(L"Options", L"Other", 2);
        EXPECT_EQ(blank->SaveToFile(path), S_OK) << name;
        EXPECT_EQ(ReadBytes(path + L".bad"), "<html>") << name;
        EXPECT_EQ(ReadBytes(path), blank->GetXml()) << name;
        EXPECT_EQ(blank->SaveToFile(other), S_OK) << name;
        EXPECT_EQ(ReadBytes(other + L".bad"), "<other") << name;
    }
}

// A document of a registry value keeps a value that it could not take in as "<name>.bad" in its key, with
// its type, before a save replaces it; so too after a reload that found the value damaged since.
TEST_F(BuiltConfigLib, ARegistryValueThatDidNotLoadIsKeptBeforeASaveReplacesIt)
{
    const std::wstring key = L"Software\\Veltrane\\Tobrisk\\Documents";
    std::string tooLong;
    for (const char c :
         R"(<cfg ver="2"><section name="s"><t t="3">)" + std::string(300'000, 'x') + "</t></section></cfg>") {
        tooLong.append({c, '\0'});
    }
    const RawRegistryValue damages[] = {{REG_SZ, std::string("<\0b\0r\0o\0k\0e\0n\0\0\0", 16)},
                                        {REG_SZ, tooLong + std::string(2, '\0')},
                                        {REG_BINARY, std::string("<\0c\0f\0g\0/\0>\0\0\0", 14)}};
    LoadBuiltDll();
    const auto blank = [] {
        Config document;
        EXPECT_EQ(EXPORTED(CreateBlankConfigDataMgr)(&document), S_OK);
        return document;
    };
    // Under any spelling of the key.
    const std::wstring spellings[] = {key, key + L"\\", L"Software\\Veltrane\\\\Tobrisk\\Documents"};
    for (const auto& damage : damages) {
        for (const std::wstring& spelling : spellings) {
            const auto where = testing::Message()
                               << damage.type << ", " << damage.bytes.size() << " bytes, " << spelling.size();
            SetRegistryBytes(HKEY_CURRENT_USER, key, L"Value", damage.type, damage.bytes);
            const Config config = blank();
            EXPECT_NE(config->LoadFromRegistry(key, L"Value"), S_OK) << where;
            config->SetInt(L"s", L"n", 1);
            EXPECT_EQ(config->SaveToFolder(spelling), S_OK) << where;
            EXPECT_EQ(GetRegistryValue(HKEY_CURRENT_USER, key, L"Value.bad"), damage) << where;
            EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, key, L"Value"), config->GetXmlW()) << where;
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Value.bad");
        }
    }

    const Config config = blank();
    EXPECT_EQ(config->LoadFromRegistry(key, L"Value"), S_OK);
    SetRegistryText(HKEY_CURRENT_USER, key, L"Value", L"<html>");
    EXPECT_EQ(config->Reload(), CP_E_INVALID_DATA);
    EXPECT_EQ(config->GetInt(L"s", L"n", 0), 1);
    config->SetInt(L"s", L"n", 2);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, key, L"Value.bad"), L"<html>");
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, key, L"Value"), config->GetXmlW());
}

const ChildRole kTabSizeReader(L"tab-size", [](const std::wstring& expected) {
    LoadBuiltDll();
    EXPECT_EQ(TabSize(LoadMain()), std::stoi(expected));
});

// The defaults that a load hands out in place of a main configuration are bound to its file however the
// load went, and no save of theirs says S_OK for what it did not store.
TEST_F(BuiltConfigLib, TheDefaultsInPlaceOfTheMainFileAreBoundToItAndTellWhetherTheySaved)
{
    LoadBuiltDll();
    // A wrong marker: the file stays until the first save keeps it, and the next process has that save.
    const std::string wrongMarker =
        R"(<cfg ver="2"><section name="DataGuard"><num n="7"/></section><section name="Options"><TabSize n="8"/></section></cfg>)";
    WriteBytes(MainFile(), wrongMarker);
    Config config = LoadMain();
    EXPECT_EQ(config->GetPath(), MainFile());
    EXPECT_EQ(ReadBytes(MainFile()), wrongMarker);
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(ReadBytes(MainFile() + L".bad"), wrongMarker);
    EXPECT_EQ(kTabSizeReader.Start(L"6").Wait(), 0U);
    EXPECT_THAT(AppLog(), HasSubstr("Configuration corrupt, resetting to defaults."));

    // A damaged file that may not be replaced: each save fails until it may.
    WriteBytes(MainFile(), "<html/>");
    Require(SetFileAttributesW(MainFile().c_str(), FILE_ATTRIBUTE_READONLY), "making a file read-only");
    config = LoadMain();
    EXPECT_EQ(config->GetPath(), MainFile());
    config->SetInt(L"Options", L"TabSize", 5);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(MainFile()), "<html/>");
    Require(SetFileAttributesW(MainFile().c_str(), FILE_ATTRIBUTE_NORMAL), "making a file writable");
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(ReadBytes(MainFile() + L".bad"), "<html/>");
    EXPECT_EQ(TabSize(LoadMain()), 5);

    // A folder that is not there yet.
    const std::wstring folder = InSandbox(L"later");
    EXPECT_EQ(EXPORTED(LoadMainConfigurationPath)(folder, &config), S_OK);
    EXPECT_EQ(config->GetPath(), folder + L"\\config_v9.xml");
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    MakeFolder(folder);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_TRUE(Exists(folder + L"\\config_v9.xml"));
}

// A log of the calling thread that, each time a load is said to have failed, writes other damaged bytes into
// the file, as a program that keeps rewriting it would.
class RewritingEachFailedLoad final : public ReactingLog {
public:
    explicit RewritingEachFailedLoad(std::wstring path) : m_path(std::move(path)) {}

    int Rewrites() const { return m_rewrites; }

private:
    HRESULT Take(const std::wstring& text) override
    {
        if (text.find(L"Failed to load: ") != std::wstring::npos) {
            WriteBytes(m_path, std::string(static_cast<std::size_t>(2 + m_rewrites++), '<'));
        }
        return S_OK;
    }

    std::wstring m_path;
    int m_rewrites = 0;
};

// Where every attempt of the load is overtaken, the defaults stand in for what the file holds now, unread.
TEST_F(BuiltConfigLib, DefaultsOvertakenAtEveryAttemptStandInForTheFileUnread)
{
    LoadBuiltDll();
    WriteBytes(MainFile(), "<");
    const auto logs = LogMgr();
    const auto log = std::make_shared<RewritingEachFailedLoad>(MainFile());
    logs->PushTempLog(log);
    const Config config = LoadMain();
    logs->PopTempLog(false);
    EXPECT_EQ(log->Rewrites(), 3);
    EXPECT_EQ(config->GetPath(), MainFile());
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(MainFile()), "<<<<");
    EXPECT_FALSE(Exists(MainFile() + L".bad"));
}

// What replaces a damaged file is no longer the file found damaged, even where it has the old write time, as
// a copy with its times kept does.
TEST_F(BuiltConfigLib, AStandInTellsAFileWrittenWithTheOldWriteTimeFromTheOneFoundDamaged)
{
    LoadBuiltDll();
    const std::wstring path = InProfile(L"config\\history.xml");
    const std::wstring good = InSandbox(L"good.xml");
    const std::pair<const char*, std::string> replacements[] = {{"a copy of another size", kTabSize8},
                                                                {"a new file of the same size", "<cfg/>"}};
    for (const auto& [kind, replacement] : replacements) {
        WriteBytes(path, "<html>");
        Config config;
        EXPECT_EQ(EXPORTED(LoadHistoryConfiguration)(&config), S_OK) << kind;

        WIN32_FILE_ATTRIBUTE_DATA found{};
        Require(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &found), "reading a file's times");
        WriteBytes(good, replacement);
        {
            const UniqueHandle file(
                NullIfInvalid(CreateFileW(good.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)));
            Require(file && SetFileTime(file.Get(), nullptr, nullptr, &found.ftLastWriteTime),
                    "dating a file");
        }
        if (replacement.size() == 6) {
            Require(MoveFileExW(good.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING), "replacing a file");
        } else {
            Require(CopyFileW(good.c_str(), path.c_str(), FALSE), "copying a file");
        }
        config->SetInt(L"Options", L"TabSize", 6);
        EXPECT_EQ(config->Save(), CP_E_SAVE) << kind;
        EXPECT_EQ(ReadBytes(path), replacement) << kind;
        EXPECT_FALSE(Exists(path + L".bad")) << kind;
    }
}

// The copy of a value that the master configuration cannot keep leaves the value as it is, and says why.
TEST_F(BuiltConfigLib, AFolderListTooLargeToKeepIsNotReplaced)
{
    const std::wstring key = L"Software\\Veltrane\\Tobrisk\\Core";
    std::wstring text =
        LR"(<cfg ver="2"><section name="FOLDERS"><ConfigFile t="3">d:\config\</ConfigFile><Pad t="3">)";
    text.append(34'600'000, L'x');
    text += L"</Pad></section></cfg>";
    LoadBuiltDll();
    // Once the log is set up, it tells why.
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);
    SetRegistryText(HKEY_CURRENT_USER, key, L"Folders", text);
    const auto before = GetRegistryValue(HKEY_CURRENT_USER, key, L"Folders");
    ASSERT_TRUE(before && before->bytes.size() > std::size_t{64} * 1024 * 1024);
    EXPECT_EQ(LoadMain()->GetPath(), MainFile());
    EXPECT_EQ(GetRegistryValue(HKEY_CURRENT_USER, key, L"Folders"), before);
    EXPECT_EQ(GetRegistryValue(HKEY_CURRENT_USER, key, L"Folders.bad"), std::nullopt);
    EXPECT_THAT(AppLog(), HasSubstr(R"(could not be kept as: Software\Veltrane\Tobrisk\Core\Folders.bad)"));
    // Tried again at the next start, not at each request for a folder.
    const int tries = Count(AppLog(), "could not be kept as: ");
    for (int request = 0; request < 3; ++request) {
        EXPECT_EQ(LoadMain()->GetPath(), MainFile());
    }
    EXPECT_EQ(Count(AppLog(), "could not be kept as: "), tries);
}

// A text that does not load changes nothing, so that the next save loses no setting.
TEST(BuiltDocuments, AReplaceThatFailsChangesNothing)
{
    const std::wstring path = WriteBytes(InSandbox(L"settings.xml"), kTabSize8);
    LoadBuiltDll();
    Config config;
    EXPECT_EQ(EXPORTED(CreateBlankConfigDataMgr)(&config), S_OK);
    EXPECT_EQ(config->LoadFile(path), S_OK);
    config->SetInt(L"Options", L"Other", 1);
    EXPECT_EQ(config->ReplaceXmlW(L"<broken"), CP_E_INVALID_DATA);
    EXPECT_TRUE(config->IsModified());
    config->SetInt(L"Options", L"More", 2);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(TabSize(config), 8);
    EXPECT_THAT(ReadBytes(path), HasSubstr(R"(<TabSize n="8"/>)"));

    std::shared_ptr<INTERNAL_IFC::IConfigMultipleDataMgr> multiple;
    EXPECT_EQ(EXPORTED(CreateMultiConfigDataMgr)(&multiple), S_OK);
    multiple->AddConfig({L"Options"}, config);
    const auto asDocument = std::dynamic_pointer_cast<INTERNAL_IFC::IConfigDataMgr>(multiple);
    EXPECT_EQ(asDocument->ReplaceXmlW(L"<broken"), CP_E_INVALID_DATA);
    EXPECT_EQ(TabSize(config), 8);
    EXPECT_EQ(asDocument->GetInt(L"Options", L"More", 0), 2);
}

// Whether another holds the named mutex.
bool IsHeld(const std::wstring& mutexName)
{
    const UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str()));
    if (!mutex || WaitForSingleObject(mutex.Get(), 0) == WAIT_TIMEOUT) {
        return static_cast<bool>(mutex);
    }
    ReleaseMutex(mutex.Get());
    return false;
}

// The name of the mutex that guards the file under that spelling.
std::wstring FileMutexName(std::wstring path)
{
    std::ranges::replace(path, L'\\', L'*');
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    return L"Global\\" + path;
}

// A moment's hold on the file by another program, as the program starts, is waited out: the load reads it.
TEST_F(BuiltConfigLib, ALoadWaitsOutAMomentsHoldOnItsFile)
{
    LoadBuiltDll();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, kTabSize8);
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        // The load holds the file's mutex while it waits.
        const std::wstring mutexName = FileMutexName(config->GetPath());

        auto holder = HoldFile(path);
        std::atomic<bool> done = false;
        std::jthread loader([&, loader = load] {
            EXPECT_EQ(loader(&config), S_OK);
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done || IsHeld(mutexName); })) << name;
        holder.Reset();
        loader.join();
        EXPECT_EQ(TabSize(config), 8) << name;
        config->SetInt(L"Options", L"Other", 1);
        EXPECT_EQ(config->Save(), S_OK) << name;
    }
}

// So is a moment's hold on a damaged file as a save looks for a copy of it and copies it.
TEST_F(BuiltConfigLib, ASaveWaitsOutAMomentsHoldOnTheDamagedFileThatItKeeps)
{
    LoadBuiltDll();
    const std::wstring path = HistoryFile();
    const auto saveWhileHeld = [&] {
        Config config;
        ASSERT_EQ(EXPORTED(LoadHistoryConfiguration)(&config), S_OK);
        config->SetInt(L"Options", L"TabSize", 6);
        const std::wstring mutexName = FileMutexName(config->GetPath());
        auto holder = HoldFile(path);
        std::atomic<bool> done = false;
        std::jthread saver([&] {
            EXPECT_EQ(config->Save(), S_OK);
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done || IsHeld(mutexName); }));
        Sleep(100); // The save reaches the copy meanwhile.
        holder.Reset();
        saver.join();
        EXPECT_EQ(ReadBytes(path), config->GetXml());
    };
    WriteBytes(path, "<html");
    saveWhileHeld();
    EXPECT_EQ(ReadBytes(path + L".bad"), "<html");

    // Where the usual name is a folder, the copy kept under a name of its own is found, and no other is made.
    Require(DeleteFileW((path + L".bad").c_str()), "deleting a file");
    MakeFolder(path + L".bad");
    WriteBytes(path + L".0123456789abcdef.bad", "<html<");
    WriteBytes(path, "<html<");
    saveWhileHeld();
    EXPECT_THAT(ListFolder(InProfile(L"config")),
                testing::UnorderedElementsAre(L"config_v9.xml", L"history.xml", L"history.xml.bad",
                                              L"history.xml.0123456789abcdef.bad"));
}

// The configuration folder under names that lead to it, each with a file mutex of its own.
std::wstring ConfigFolderSpelling(int spelling)
{
    const std::wstring profile = InProfile(L"");
    switch (spelling) {
    case 0:
        return profile + L"config";
    case 1:
        return L"\\\\?\\" + profile + L"config";
    case 2:
        return profile + L".\\config";
    case 3:
        return profile + L"logs\\..\\config";
    case 4:
        return profile + L"config\\.";
    default: {
        std::wstring forward = profile + L"config";
        std::ranges::replace(forward, L'\\', L'/');
        return forward;
    }
    }
}

const ChildRole kSpellingSaver(L"spelling-saver", [](const std::wstring& spelling) {
    LoadBuiltDll();
    const std::wstring folder = ConfigFolderSpelling(std::stoi(spelling));
    for (int save = 0; save < 40; ++save) {
        Config config;
        EXPECT_EQ(EXPORTED(LoadMainConfigurationPath)(folder, &config), S_OK);
        config->SetInt(L"Options", L"Saver" + spelling, save);
        config->Save();
    }
});

// Programs that save one file under names that do not share a mutex hold it from each other for moments: no
// load takes such a moment for a file that cannot be read.
TEST_F(BuiltConfigLib, ProcessesSavingOneFileUnderManyNamesNeverLoseTheirSavesToAMomentsHold)
{
    LoadBuiltDll();
    EXPECT_EQ(DefaultLog()->Log(L"alive"), S_OK);
    ASSERT_TRUE(kSpellingSaver.RunMany(6));
    const std::string log = AppLog();
    EXPECT_EQ(Count(log, "could not be read"), 0) << log;
    EXPECT_EQ(Count(log, "Configuration file could not be loaded"), 0) << log;
}

// A load reads a file that a save's handle holds, as every save's does once it has renamed its new file over
// the old one.
TEST_F(BuiltConfigLib, ALoadReadsAFileThatASavesHandleHolds)
{
    LoadBuiltDll();
    const std::wstring path = WriteBytes(MainFile(), kTabSize8);
    const UniqueHandle saving(NullIfInvalid(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                                        nullptr, OPEN_EXISTING, 0, nullptr)));
    Require(static_cast<bool>(saving), "holding a file as a save does");
    const Config config = LoadMain();
    EXPECT_EQ(TabSize(config), 8);
    EXPECT_EQ(Count(AppLog(), "could not be loaded"), 0);
}

// A load, which shares all that a save's handles ask, is never shut out while the file is saved.
TEST_F(BuiltConfigLib, SavesNeverShutOutALoad)
{
    LoadBuiltDll();
    const std::wstring path = WriteBytes(MainFile(), kTabSize8);
    const Config config = LoadMain();
    std::atomic<bool> isSaving = true;
    std::atomic<int> reads = 0;
    std::atomic<int> refusals = 0;
    std::thread reader([&] {
        while (isSaving) {
            const bool isRead = static_cast<bool>(UniqueHandle(NullIfInvalid(CreateFileW(
                path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                OPEN_EXISTING, 0, nullptr))));
            ++(isRead ? reads : refusals);
            Sleep(1); // A load that held the file all the time would keep any save from renaming over it.
        }
    });
    EXPECT_TRUE(WaitUntil([&] { return reads + refusals > 0; }));
    for (int save = 0; save < 100; ++save) {
        config->SetInt(L"Options", L"TabSize", save);
        EXPECT_EQ(config->Save(), S_OK);
    }
    isSaving = false;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(refusals, 0) << "of " << reads + refusals;
}

// A refusal ends with its cause: a file held shut at the load, then let go and written anew, is found damaged
// by a reload, whose bytes the next save keeps.
TEST_F(BuiltConfigLib, AStandInRefusedForAFileHeldShutSavesOnceAReloadFindsItDamaged)
{
    LoadBuiltDll();
    for (const auto& [load, name] : MainAndHistory()) {
        const std::wstring path = WriteBytes(InProfile(L"config\\") + name, "<html");
        Backdate(path);
        auto holder = HoldFile(path);
        Config config;
        EXPECT_EQ(load(&config), S_OK) << name;
        holder.Reset();
        WriteBytes(path, "<html><");
        config->SetInt(L"Options", L"TabSize", 6);
        EXPECT_EQ(config->Save(), CP_E_SAVE) << name;
        EXPECT_EQ(config->Reload(), CP_E_INVALID_DATA) << name;
        EXPECT_FALSE(config->HasChangedOnDisk()) << name; // It stands in for what the reload saw.
        config->SetInt(L"Options", L"TabSize", 6);
        EXPECT_EQ(config->Save(), S_OK) << name;
        EXPECT_EQ(ReadBytes(path + L".bad"), "<html><") << name;
        EXPECT_EQ(ReadBytes(path), config->GetXml()) << name;
    }
}

// A log of the calling thread that, as the load reports a file too large to read, renames another file of the
// same size and write time over it, as a copy with its times kept would arrive.
class RenamingAtTheSizeReport final : public ReactingLog {
public:
    RenamingAtTheSizeReport(std::wstring path, std::wstring other)
        : m_path(std::move(path)), m_other(std::move(other))
    {}

private:
    HRESULT Take(const std::wstring& text) override
    {
        if (text.find(L"Invalid config file size") != std::wstring::npos && !m_other.empty()) {
            Require(MoveFileExW(m_other.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING),
                    "replacing a file");
            m_other.clear();
        }
        return S_OK;
    }

    std::wstring m_path;
    std::wstring m_other;
};

// The file that a load found is told from one that takes its name at once, however alike the two look.
TEST_F(BuiltConfigLib, AFileThatTakesTheNameAsTheLoadEndsIsNotTakenForTheOneFound)
{
    const auto tooLarge = [](char byte) {
        std::string bytes;
        bytes.resize(10'600'000, byte);
        return bytes;
    };
    LoadBuiltDll();
    const std::wstring path = WriteBytes(InProfile(L"config\\history.xml"), tooLarge('A'));
    const std::wstring other = WriteBytes(InSandbox(L"other.xml"), tooLarge('B'));
    WIN32_FILE_ATTRIBUTE_DATA found{};
    Require(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &found), "reading a file's times");
    {
        const UniqueHandle file(NullIfInvalid(CreateFileW(other.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
        Require(file && SetFileTime(file.Get(), nullptr, nullptr, &found.ftLastWriteTime), "dating a file");
    }
    const auto logs = LogMgr();
    logs->PushTempLog(std::make_shared<RenamingAtTheSizeReport>(path, other));
    Config config;
    EXPECT_EQ(EXPORTED(LoadHistoryConfiguration)(&config), S_OK);
    logs->PopTempLog(false);
    EXPECT_FALSE(Exists(other));
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(ReadBytes(path), tooLarge('B'));
    EXPECT_FALSE(Exists(path + L".bad"));
}

} // namespace
