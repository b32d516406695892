/*
 * Drives the built DLL's context menu handler as the shell would and checks what reaches the
 * searched application. Search makes a new handler, initialises it with a background folder, a
 * selection or both, chooses the menu item, and takes the parameters that m_application received.
 * Most tests compare those parameters with text built by FolderSwitch, plus kFileSwitch where a
 * selected file is not searched inside. The others look at the handler itself: how it checks a
 * huge selection, and the look and lifetime of its menu bitmap.
 */
#include "support/BuiltDll.h"
#include "support/DataBlocks.h"
#include "system/ShellFixture.h"

#include <fennick/ResultCodes.h>

#include <algorithm>
#include <array>
#include <span>

using testing::ElementsAre;

namespace {

class ShellMenu : public BuiltShellTest {
protected:
    std::vector<std::wstring> Search(PCIDLIST_ABSOLUTE background, IDataObject* selection) const
    {
        const ComPtr<IContextMenu> handler = CreateMenuHandler();
        // EXPECT, not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns one.
        EXPECT_EQ(InitializeHandler(handler.Get(), background, selection), S_OK);
        ChooseItem(handler.Get());
        return m_application.TakeParameters();
    }

    std::vector<std::wstring> SearchAsIdLists(IDataObject* selection) const
    {
        // Repacks the shell's own block of id lists into a new data object under that one format.
        // The object lives on the stack, which is enough because Search lets go of its handler
        // before it returns.
        BlockDataObject idListsOnly(IdListFormat(), GetBlock(selection, IdListFormat()));
        return Search(nullptr, &idListsOnly);
    }
};

HBITMAP GetItemBitmap(const PopupMenu& menu)
{
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    // MIIM_CHECKMARKS fills both bitmap handles, and TRUE in the call below selects the item by
    // position, here the first. If the call fails, the zeroed structure gives a null bitmap.
    item.fMask = MIIM_CHECKMARKS;
    GetMenuItemInfoW(menu.Get(), 0, TRUE, &item);
    EXPECT_EQ(item.hbmpChecked, item.hbmpUnchecked);
    return item.hbmpUnchecked;
}

TEST_F(ShellMenu, DeliversTheShellsSelectionInEitherFormat)
{
    const std::wstring blanks = MakeFolder(InSandbox(L"data\\two  blanks"));
    const std::wstring semicolon = MakeFolder(InSandbox(L"data\\this; that"));
    const std::wstring foreign = WriteBytes(InSandbox(L"data\\r\u00e9sum\u00e9 \u65e5\u672c.txt"), "");
    // Semicolons separate the paths, so only the path that has one in its name stands between
    // escaped quotes; two blanks in a row need none and must survive unchanged.
    const std::wstring expected =
        FolderSwitch(blanks + LR"(;\")" + semicolon + LR"(\";)" + foreign) + kFileSwitch;

    const ComPtr<IDataObject> selection = SelectItems({blanks, semicolon, foreign});
    // A background folder is passed as well, and the selection must win over it.
    EXPECT_THAT(Search(ParseIdList(InSandbox()).get(), selection.Get()), ElementsAre(expected));
    EXPECT_THAT(SearchAsIdLists(selection.Get()), ElementsAre(expected));
}

TEST_F(ShellMenu, SearchesInsideWhatTheUsersChoicesSwitchOnAmongThousandsOfIFilterTypes)
{
    WriteBytes(InSandbox(LR"(app\plugin_cfg\zip.xml)"),
               "<InterpreterConfig><uniquename>zip</uniquename><filetypes>zip</filetypes>"
               "<interpretertype>compositefile</interpretertype><active>yes</active></InterpreterConfig>");
    WriteBytes(InSandbox(LR"(app\plugin_cfg\mail.xml)"),
               "<InterpreterConfig><uniquename>mail</uniquename><filetypes>mbx</filetypes>"
               "<interpretertype>emailrepository</interpretertype></InterpreterConfig>");
    LoadBuiltDll();
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    ASSERT_EQ(EXPORTED(LoadMainConfiguration)(&config), S_OK);

    // The user switched the IFilter interpreter for xyz on, and gave it mail stores too. Where no interpreter
    // of that name is made any more, its choice goes to the mail stores' own interpreter.
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList> choices;
    EXPORTED(CreateBlankConfigInterpreterList)(&choices);
    choices->AddIFilterInterpreter(L"xyz", true);
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreter> xyz;
    ASSERT_TRUE(choices->FindByFileType(L"xyz", &xyz));
    // From here .mbx has two claimants, so its result shows whether the xyz interpreter was made.
    xyz->SetFileTypes(L"xyz,mbx");
    ASSERT_EQ(EXPORTED(SaveConfigInterpreterList)(config, choices, true), S_OK);

    // Twenty thousand other IFilter types, and as many pieces that name none.
    std::wstring types = L"?";
    for (int i = 0; i < 20000; ++i) {
        // The list starts as ?,?e0,?,e1,?,?e2,? and so on: even numbers carry a question mark, odd
        // ones do not, and each lone question mark is a piece without a type.
        types.append(i % 2 == 0 ? L",?e" : L",e").append(std::to_wstring(i)).append(L",?");
    }
    const std::wstring mail = WriteBytes(InSandbox(L"data\\a.mbx"), "");
    const std::wstring archive = WriteBytes(InSandbox(L"data\\a.zip"), "");
    const std::wstring other = WriteBytes(InSandbox(L"data\\a.e1"), "");
    const std::wstring archiveAndMail = FolderSwitch(archive + L';' + mail);
    const std::wstring archiveAndOther = FolderSwitch(archive + L';' + other) + kFileSwitch;
    // The cases put xyz last, leave it out, or put it first, and spell it in other letter cases
    // than the saved choice. Where it is listed, .mbx counts as a plain file and the file switch
    // is expected.
    const struct {
        std::wstring types;
        bool searchesMailInside;
    } cases[] = {
        {types + L",?XYZ", false},
        {types, true},
        {L"?Xyz," + types, false},
        {L"", true},
    };
    for (const auto& [regFileTypes, searchesMailInside] : cases) {
        // Ten characters are enough for the trace; a whole list runs to well over a hundred
        // thousand.
        SCOPED_TRACE(regFileTypes.substr(0, 10));
        config->SetString(L"Filters", L"RegFileTypes", regFileTypes);
        ASSERT_EQ(config->Save(), S_OK);
        EXPECT_THAT(Search(nullptr, SelectItems({archive, mail}).Get()),
                    ElementsAre(searchesMailInside ? archiveAndMail : archiveAndMail + kFileSwitch));
        // The type e1 is never searched inside, so this result must stay the same in all the
        // cases.
        EXPECT_THAT(Search(nullptr, SelectItems({archive, other}).Get()), ElementsAre(archiveAndOther));
    }
}

TEST_F(ShellMenu, NamesTheComputerInTheUsersLanguage)
{
    // The computer is a virtual folder with no file system path, so its id list is what identifies
    // it.
    EXPECT_THAT(SearchAsIdLists(SelectItems({kComputerFolder}).Get()),
                ElementsAre(FolderSwitch(kComputerText)));
}

TEST_F(ShellMenu, SearchesTheFolderWhoseBackgroundWasClicked)
{
    const std::wstring folder = MakeFolder(InSandbox(L"\u00dcber \u65e5\u672c"));
    EXPECT_THAT(Search(ParseIdList(folder).get(), nullptr), ElementsAre(FolderSwitch(folder)));
    // A drive's root is passed without its trailing backslash.
    EXPECT_THAT(Search(ParseIdList(L"C:\\").get(), nullptr), ElementsAre(FolderSwitch(L"C:")));
    EXPECT_THAT(Search(ParseIdList(kComputerFolder).get(), nullptr), ElementsAre(L""));
}

TEST_F(ShellMenu, ChecksItemsThatShareOneLongListInOneWalk)
{
    // Half a million items whose lists are one list of a million levels, and a last item outside the block.
    // Half of them start where the list starts, the other half at each of its levels in turn. Walking each
    // item's list whole, or to the nearest start or end of a list already walked, would take hours.
    constexpr UINT kItems = 500'000;
    constexpr std::size_t kLevels = 1'000'000;
    // The smallest possible item: two bytes that hold nothing but its own size.
    constexpr auto kItemSize = static_cast<UINT>(sizeof(USHORT));
    // An empty list at offset 0 serves as the parent folder, which is the first entry of the
    // offsets, so the long list starts at offset 2.
    std::string lists = BytesOf(USHORT{0});
    for (std::size_t level = 0; level < kLevels; ++level) {
        lists += BytesOf(USHORT{kItemSize});
    }
    lists += BytesOf(USHORT{0});
    std::vector<UINT> offsets = {0};
    for (UINT level = 0; level < kItems / 2; ++level) {
        offsets.push_back(kItemSize);
        // Level 0 gives offset 2 and level 249,999 gives 500,000, all inside the long list.
        // Walking each list to its end would take about 470 billion steps.
        offsets.push_back(kItemSize + level * kItemSize);
    }
    // This offset is one past the last byte, which makes the whole selection invalid. It comes
    // last, so a check in order has to get through all the others first.
    offsets.push_back(static_cast<UINT>(lists.size()));
    BlockDataObject selection(IdListFormat(), MakeIdListBlock(offsets, lists));
    EXPECT_EQ(InitializeHandler(CreateMenuHandler().Get(), nullptr, &selection), CP_E_INVALID_DATA);
}

TEST_F(ShellMenu, ShowsTheIconWithItsTransparency)
{
    const ComPtr<IContextMenu> handler = CreateMenuHandler();
    const PopupMenu menu;
    menu.Fill(handler.Get());

    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so this also ensures that the
    // pixels can be read through bmBits below.
    ASSERT_EQ(GetObjectW(GetItemBitmap(menu), sizeof(section), &section), static_cast<int>(sizeof(section)));
    const int size = GetSystemMetrics(SM_CYMENUCHECK);
    ASSERT_THAT((std::array<LONG, 3>{section.dsBm.bmWidth, section.dsBm.bmHeight, section.dsBm.bmBitsPixel}),
                ElementsAre(size, size, 32));

    // The icon is an orange tile with round corners. The fourth byte of a pixel is its alpha.
    const std::span pixels(static_cast<const RGBQUAD*>(section.dsBm.bmBits),
                           static_cast<std::size_t>(size * size));
    EXPECT_LT(pixels.front().rgbReserved, 128);
    // The middle of the first row in memory, such as index 8 at size 16. That row is an outer edge
    // whether the bitmap is stored top-down or bottom-up.
    const RGBQUAD edge = pixels[static_cast<std::size_t>(size / 2)];
    EXPECT_EQ(edge.rgbReserved, 255);
    EXPECT_GT(edge.rgbRed, 2 * edge.rgbBlue);
    // Premultiplied colour never exceeds its alpha: a pixel with alpha 100 may have red up to 100,
    // and a fully transparent one must be black.
    EXPECT_TRUE(std::ranges::all_of(pixels, [](RGBQUAD pixel) {
        return std::max({pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue}) <= pixel.rgbReserved;
    }));
}

TEST_F(ShellMenu, MakesOneBitmapAndDeletesItWithTheObject)
{
    ComPtr<IContextMenu> handler = CreateMenuHandler();
    const PopupMenu first;
    const PopupMenu second;
    first.Fill(handler.Get());
    second.Fill(handler.Get());
    HBITMAP bitmap = GetItemBitmap(first);
    EXPECT_EQ(GetItemBitmap(second), bitmap);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));

    // This drops the test's reference while both menus still exist. The bitmap belongs to the
    // handler, so its handle must stop being valid here, and GetObjectType then returns 0.
    handler.Reset();
    EXPECT_EQ(GetObjectType(bitmap), 0U);
}

} // namespace
