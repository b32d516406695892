#include "shell/ExtensionFixture.h"
#include "shell/QXProContextMenu.h"
#include "support/DataBlocks.h"
#include "support/Sandbox.h"

#include <fennick/Configuration.h>
#include <fennick/ResultCodes.h>

#include <chrono>
#include <filesystem>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ContextMenu : public ExtensionTest {
protected:
    // The data object lives only for this call, so the handler has to copy the names out while it
    // is being initialised.
    void Select(const std::vector<std::wstring>& paths) const
    {
        BlockDataObject data(CF_HDROP, MakeDropBlock(paths));
        ASSERT_EQ(InitializeHandler(m_handler.Get(), nullptr, &data), S_OK);
    }

    // Gives the parameters of the launches since the last call and takes them away, so one choice
    // normally yields one entry.
    std::vector<std::wstring> Choose() const
    {
        ChooseItem(m_handler.Get());
        return m_application.TakeParameters();
    }

    // The extension also serves as file name and unique name. It is widened character by
    // character, so it has to be ASCII.
    void AddInterpreter(const std::string& extension, const std::string& type,
                        const std::string& active) const
    {
        WriteBytes(m_installation + L"\\plugin_cfg\\" + std::wstring(extension.begin(), extension.end()) +
                       L".xml",
                   "<InterpreterConfig><uniquename>" + extension + "</uniquename><filetypes>" + extension +
                       "</filetypes><interpretertype>" + type + "</interpretertype><active>" + active +
                       "</active></InterpreterConfig>");
    }

    ComPtr<IContextMenu> m_handler = Create<CQXProContextMenu, IContextMenu>();
};

TEST_F(ContextMenu, InsertsOneItemWhereItIsToldUnlessOnlyTheDefaultIsWanted)
{
    const PopupMenu menu;
    AppendMenuW(menu.Get(), MF_STRING, 1, L"Open");
    AppendMenuW(menu.Get(), MF_STRING, 2, L"Properties");
    // With CMF_DEFAULTONLY nothing may be added, and the result S_OK says that no command ids were
    // used.
    EXPECT_EQ(m_handler->QueryContextMenu(menu.Get(), 1, 40, 50, CMF_DEFAULTONLY | CMF_EXPLORE), S_OK);
    EXPECT_EQ(GetMenuItemCount(menu.Get()), 2);

    // The result is the highest id offset used plus one, so a single item gives 1. The shell
    // relies on it when it hands out ids to the next handler.
    EXPECT_EQ(m_handler->QueryContextMenu(menu.Get(), 1, 40, 50, CMF_EXPLORE), 1);
    EXPECT_EQ(GetMenuItemCount(menu.Get()), 3);
    EXPECT_EQ(menu.GetText(1), L"&Tobrisk...");
    EXPECT_EQ(GetMenuItemID(menu.Get(), 1), 40U);

    EXPECT_TRUE(FAILED(m_handler->QueryContextMenu(nullptr, 0, 40, 50, CMF_NORMAL)));
}

TEST_F(ContextMenu, LeavesTheConfigurationAloneUntilTheItemIsChosen)
{
    Select({WriteBytes(InSandbox(L"a.zip"), "")});
    // Filling the menu must not create anything in the settings folder; the first write is allowed
    // when the item is chosen.
    PopupMenu().Fill(m_handler.Get());
    EXPECT_THAT(ListFolder(InSandbox(L"appdata")), IsEmpty());
    Choose();
    EXPECT_THAT(ListFolder(InSandbox(L"appdata")), testing::Not(IsEmpty()));
}

TEST_F(ContextMenu, TellsItsVerbAndHelpTextWithinTheBuffer)
{
    // Sizes are in characters and include the terminator: "tobrisk" has 7 letters, so 8 is just
    // enough and 7 fails.
    const struct {
        UINT_PTR offset;
        UINT type;
        UINT size;
        HRESULT result;
        std::string written;
    } cases[] = {
        {0, GCS_VERBA, 8, S_OK, BytesOf("tobrisk")},
        {0, GCS_HELPTEXTA, 8, S_OK, BytesOf("Tobrisk")},
        {0, GCS_VERBW, 8, S_OK, BytesOf(L"tobrisk")},
        {0, GCS_HELPTEXTW, 8, S_OK, BytesOf(L"Tobrisk")},
        {0, GCS_VERBW, 7, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), ""},
        {0, GCS_VALIDATEW, 8, S_OK, ""},
        {1, GCS_VERBW, 8, E_INVALIDARG, ""},
    };
    for (const auto& [offset, type, size, result, written] : cases) {
        std::string buffer(32, '#');
        EXPECT_EQ(m_handler->GetCommandString(offset, type, nullptr, buffer.data(), size), result);
        // The untouched # signs prove that nothing is written behind the text, and nothing at all
        // on failure or for a validation request.
        EXPECT_EQ(buffer, written + std::string(32 - written.size(), '#'));
    }
}

TEST_F(ContextMenu, AnswersItsOwnCommandOnly)
{
    constexpr DWORD kShort = sizeof(CMINVOKECOMMANDINFO);
    constexpr DWORD kLong = sizeof(CMINVOKECOMMANDINFOEX);
    // A verb is either a name, compared without regard to case, or an offset packed into the
    // pointer. The wide verb counts if the record is long enough and the Unicode flag is set, and
    // it then takes precedence; if it is null, the narrow verb decides.
    const struct {
        DWORD size;
        DWORD mask;
        const char* verb;
        const wchar_t* wideVerb;
        bool ours;
    } cases[] = {
        {kShort, 0, MAKEINTRESOURCEA(0), nullptr, true},
        {kShort, 0, MAKEINTRESOURCEA(1), nullptr, false},
        {kShort, 0, "Tobrisk", nullptr, true},
        {kLong, 0, "open", L"tobrisk", false},
        {kLong, CMIC_MASK_UNICODE, "open", L"TOBRISK", true},
        {kLong, CMIC_MASK_UNICODE, MAKEINTRESOURCEA(0), L"open", false},
        {kLong, CMIC_MASK_UNICODE, MAKEINTRESOURCEA(0), nullptr, true},
        {kLong, CMIC_MASK_UNICODE, MAKEINTRESOURCEA(1), nullptr, false},
        // The wide verb lies beyond the record's end.
        {kShort, CMIC_MASK_UNICODE, "open", L"tobrisk", false},
        {kShort, CMIC_MASK_UNICODE, "tobrisk", L"open", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        CMINVOKECOMMANDINFOEX command{};
        command.cbSize = test.size;
        command.fMask = test.mask;
        command.lpVerb = test.verb;
        command.lpVerbW = test.wideVerb;
        // The long record begins with the fields of the short one, so the same variable serves for
        // both and cbSize tells the handler how far it may read.
        EXPECT_EQ(m_handler->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&command)),
                  test.ours ? S_OK : E_FAIL);
        EXPECT_EQ(m_application.TakeParameters().size(), test.ours ? 1U : 0U);
    }
}

TEST_F(ContextMenu, AddsTheFileSwitchForAnythingThatIsNotSearchedInside)
{
    AddInterpreter("zip", "compositefile", "yes");
    AddInterpreter("mbx", "emailrepository", "yes");
    AddInterpreter("pst", "emailrepository", "no");
    AddInterpreter("doc", "textconverter", "yes");
    // A folder named like a document must still be treated as a folder, whatever its extension
    // suggests.
    const std::wstring folder = MakeFolder(InSandbox(L"folder.doc"));
    const auto file = [](const wchar_t* name) { return WriteBytes(InSandbox(name), ""); };

    // An archive or mail store with an active interpreter is searched inside, so it needs no
    // switch. The inactive pst and the merely converted doc count as plain files, as does a name
    // without an extension.
    const std::pair<std::wstring, bool> cases[] = {
        {folder, false},
        {InSandbox(L"missing.txt"), false},
        {file(L"a.ZIP"), false},
        {file(L"a.mbx"), false},
        {file(L"a.pst"), true},
        {file(L"a.doc"), true},
        {file(L"a.txt"), true},
        {file(L"plain"), true},
        {file(L"a") + L'\\', true},
    };
    for (const auto& [path, addsSwitch] : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        // The path under test stands between two folders, so a handler that looked only at the
        // first or last name would miss it.
        Select({folder, path, folder});
        EXPECT_EQ(Choose().at(0).ends_with(kFileSwitch), addsSwitch);
    }
}

TEST_F(ContextMenu, TakesAnArchiveForAPlainFileWithoutAnInterpreterList)
{
    AddInterpreter("zip", "compositefile", "yes");
    WriteBytes(m_installation + L"\\plugin_cfg\\broken.xml", "<");
    const std::wstring archive = WriteBytes(InSandbox(L"a.zip"), "");
    Select({archive, archive});
    // Without the list no file is known to be an archive, so the switch is added. Two archives
    // cause one log line, so the failed load is not repeated for the second.
    EXPECT_THAT(Choose(), ElementsAre(FolderSwitch(archive + L";" + archive) + kFileSwitch));
    EXPECT_EQ(m_log.Count(L"Loading interpreter list failed"), 1);
}

TEST_F(ContextMenu, LaunchesTheLongestSelectionAndRefusesALongerOneBeforeLookingAtIt)
{
    // Looking at the plain file loads the interpreter list, which then fails.
    WriteBytes(m_installation + L"\\plugin_cfg\\broken.xml", "<");
    const std::wstring file = WriteBytes(InSandbox(L"a.txt"), "");
    const std::wstring folder = MakeFolder(InSandbox(L"b"));
    // What is left of 32766 characters after the quoted application path, a space and the folder
    // switch with an empty text. If those took 66 characters, 32700 would remain for the joined
    // names.
    const std::size_t room = 32766 - (L'"' + m_application.Path() + L"\" " + FolderSwitch(L"")).size();
    const std::size_t fileSwitch = std::wstring_view(kFileSwitch).size();

    const struct {
        std::wstring first;
        std::size_t length;
        bool launches;
        bool looksAtFiles;
    } cases[] = {
        {folder, room, true, true},
        {file, room - fileSwitch, true, true},
        {file, room - fileSwitch + 1, false, true},
        {file, room + 1, false, false},
    };
    for (const auto& [first, length, launches, looksAtFiles] : cases) {
        SCOPED_TRACE(testing::Message() << first << " " << length);
        // The rest of the text names nothing.
        const std::wstring text = first + L';' + std::wstring(length - first.size() - 1, L'x');
        Select({first, text.substr(first.size() + 1)});
        m_log.Clear();

        CMINVOKECOMMANDINFO command{};
        command.cbSize = sizeof(command);
        EXPECT_EQ(m_handler->InvokeCommand(&command),
                  launches ? S_OK : HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
        const std::wstring expected = FolderSwitch(text) + (first == file ? kFileSwitch : L"");
        EXPECT_EQ(m_application.TakeParameters(),
                  launches ? std::vector{expected} : std::vector<std::wstring>{});
        EXPECT_EQ(m_log.Count(L"Checking command line length"), launches ? 0 : 1);
        // A folder never needs the interpreter list, so this line in the log shows that the plain
        // file was really looked at.
        EXPECT_EQ(m_log.Count(L"Loading interpreter list failed"), looksAtFiles && first == file ? 1 : 0);
    }
}

TEST_F(ContextMenu, FollowsTheSingleInstanceOptionAsItChanges)
{
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    ASSERT_HRESULT_SUCCEEDED(CONFIGLIB::LoadMainConfiguration(&config));
    // Every save is dated an hour before the previous one. A handler that reloaded only for a
    // newer file would miss the change, so any difference in time has to count.
    auto writeTime = std::filesystem::file_time_type::clock::now();
    for (const int mode : {2, 3, 2, -1, 1}) {
        config->SetInt(L"Options", L"SingleInstanceMode", mode);
        ASSERT_EQ(config->Save(), S_OK);
        // Set after saving, since the save itself gives the file a new time.
        std::filesystem::last_write_time(config->GetPath(), writeTime -= std::chrono::hours(1));
        // Mode 2 is the one that adds the switch; the other values, -1 included, start the
        // application without it.
        EXPECT_THAT(Choose(), ElementsAre(mode == 2 ? L" -sx " : L"")) << mode;
    }
}

TEST_F(ContextMenu, LaunchesWithoutAConfigurationAndTriesToLoadItAgainNextTime)
{
    // A file where the settings folder belongs makes the configuration impossible to load. The
    // launch still goes ahead, without parameters.
    const std::wstring obstacle = WriteBytes(InSandbox(L"appdata"), "a file in the place of the folder");
    EXPECT_THAT(Choose(), ElementsAre(L""));
    EXPECT_GT(m_log.Count(L"Loading main configuration"), 0);

    // With the obstacle gone, the same handler must pick up the new setting, so an earlier failure
    // may not be remembered.
    DeleteFileW(obstacle.c_str());
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    ASSERT_HRESULT_SUCCEEDED(CONFIGLIB::LoadMainConfiguration(&config));
    config->SetInt(L"Options", L"SingleInstanceMode", 2);
    ASSERT_EQ(config->Save(), S_OK);
    EXPECT_THAT(Choose(), ElementsAre(L" -sx "));
}

TEST_F(ContextMenu, ForgetsTheSelectionOnceUsedAndWhenTheNextCannotBeRead)
{
    Select({L"C:\\"});
    // The trailing backslash of a drive root is dropped. The second choice finds no selection, as
    // the first one used it up.
    EXPECT_THAT(Choose(), ElementsAre(FolderSwitch(L"C:")));
    EXPECT_THAT(Choose(), ElementsAre(L""));

    // Selected anew and not used, so the empty result below shows that the failed initialisation
    // discarded it.
    Select({L"C:\\"});
    BlockDataObject malformed(CF_HDROP, "short");
    EXPECT_EQ(InitializeHandler(m_handler.Get(), nullptr, &malformed), CP_E_INVALID_DATA);
    EXPECT_EQ(m_log.Count(L"Extracting files from DO"), 1);
    EXPECT_THAT(Choose(), ElementsAre(L""));
}

TEST_F(ContextMenu, OutlivesItsLastReferenceWhileALaunchFails)
{
    RemoveApplicationOnceFound();
    WithShellErrorBox([&] { ChooseItem(m_handler.Get()); },
                      [&] {
                          // Releases the test's reference while InvokeCommand is still running.
                          // The handler has to hold itself for that time, which keeps the module
                          // locked; once the launch has failed and returned, the lock must be
                          // gone.
                          m_handler.Reset();
                          EXPECT_TRUE(g_ShellExtModule.IsLocked());
                      });
    EXPECT_FALSE(g_ShellExtModule.IsLocked());
}

} // namespace
