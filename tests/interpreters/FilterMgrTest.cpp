#include "interpreters/Fixtures.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <fennick/FilterMgr.h>

#include <gmock/gmock.h>

namespace {

constexpr wchar_t kUntouched[] = L"untouched";

void SetDefault(const std::wstring& key, const std::wstring& text, DWORD type = REG_SZ)
{
    SetRegistryText(HKEY_CLASSES_ROOT, key, nullptr, text, type);
}

class FilterMgr : public testing::Test {
protected:
    FilterMgr()
    {
        RedirectRegistry(HKEY_CLASSES_ROOT);
        CONFIGLIB::CreateFilterMgr(&m_filters, nullptr);
    }

    std::wstring FilterOf(const std::wstring& extension, bool strict = false)
    {
        std::wstring filter = kUntouched;
        EXPECT_EQ(m_filters->GetFilterCLSID(extension, &filter, strict), S_OK);
        return filter;
    }

    std::wstring HandlerOf(const std::wstring& extension)
    {
        std::wstring description;
        EXPECT_EQ(m_filters->GetHandlerDescription(extension, &description), S_OK);
        return description;
    }

    std::shared_ptr<INTERNAL_IFC::IFilterMgr> m_filters;
};

TEST_F(FilterMgr, FindsAHandlerWithTheExtensionOrElseThroughItsProgId)
{
    RegisterFilter(L"own");
    SetDefault(L".own", L"Some.Document");
    SetDefault(L".inherited", L"Some.Document");
    EXPECT_EQ(FilterOf(L"inherited"), kUntouched);

    SetDefault(L"Some.Document\\CLSID", L"{document}");
    SetDefault(L"CLSID\\{document}\\PersistentHandler", L"{handler}");
    EXPECT_EQ(FilterOf(L"inherited"), L"");

    SetDefault(FilterKey(L"{handler}"), L"{filter}");
    EXPECT_EQ(FilterOf(L"inherited"), L"{filter}");
    EXPECT_EQ(FilterOf(L"own"), L"{filter-own}");
    EXPECT_EQ(FilterOf(L"unknown"), kUntouched);
}

TEST_F(FilterMgr, DiscountsSomeHandlersAlwaysAndSomeWhenStrict)
{
    const std::pair<const wchar_t*, bool> countsWhenLenient[] = {
        {L"{098F2470-BAE0-11CD-B579-08002B30BFEB}", false},
        {L"{5e941d80-bf96-11cd-b579-08002b30bfeb}", false},
        {L"{00021401-0000-0000-c000-000000000046}", false},
        {L"{7e9d8d44-6926-426f-aa2b-217a819a5cce}", true},
        {L"{EEC97550-47A9-11CF-B952-00AA0051FE20}", true},
        {L"{5645c8c1-e277-11cf-8fda-00aa00a14f93}", true}};
    for (const auto& [handler, counts] : countsWhenLenient) {
        RegisterFilter(L"ext", handler);
        EXPECT_EQ(FilterOf(L"ext", false), counts ? L"{filter-ext}" : kUntouched) << handler;
        EXPECT_EQ(FilterOf(L"ext", true), kUntouched) << handler;
    }
}

TEST_F(FilterMgr, HonoursTheIgnoreListsInAnyLetterCase)
{
    for (const wchar_t* extension : {L"one", L"two", L"three", L"AcrobatSecuritySettings"}) {
        RegisterFilter(extension);
    }
    EXPECT_EQ(FilterOf(L"AcrobatSecuritySettings"), kUntouched);

    const auto config = MakeConfig();
    config->SetStringList(L"IgnoreIFilterExt", {L"ONE"});
    config->SetStringList(L"IgnoreIFilterList", {L"{FILTER-TWO}"});
    ASSERT_EQ(CONFIGLIB::CreateFilterMgr(&m_filters, config), S_OK);
    EXPECT_EQ(FilterOf(L"one"), kUntouched);
    EXPECT_EQ(FilterOf(L"two"), L"");
    EXPECT_EQ(FilterOf(L"three"), L"{filter-three}");
    EXPECT_EQ(FilterOf(L"AcrobatSecuritySettings"), kUntouched);
}

TEST_F(FilterMgr, TakesAnUnreadableClassForTheFilterMinusOne)
{
    SetDefault(L".ext\\PersistentHandler", L"{handler}");
    const std::wstring key = FilterKey(L"{handler}");
    CreateKey(HKEY_CLASSES_ROOT, key);
    EXPECT_EQ(FilterOf(L"ext"), L"-1");
    SetRegistryBytes(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, {"n\0o\0", 4});
    EXPECT_EQ(FilterOf(L"ext"), L"-1");

    const struct {
        std::wstring text;
        DWORD type;
        std::wstring filter;
    } cases[] = {
        {std::wstring(99, L'x'), REG_SZ, std::wstring(99, L'x')},
        {std::wstring(100, L'x'), REG_SZ, L"-1"},
        {L"%TEMP%", REG_EXPAND_SZ, L"%TEMP%"},
        {L"{filter}", REG_BINARY, L"-1"},
        {{L"{filter}\0\0", 10}, REG_SZ, L"{filter}"},
        {L"", REG_SZ, L""},
    };
    for (const auto& [text, type, filter] : cases) {
        SetDefault(key, text, type);
        EXPECT_EQ(FilterOf(L"ext"), filter);
    }
}

TEST_F(FilterMgr, ListsAndKeepsOnlyExtensionsWithAFilter)
{
    for (const wchar_t* extension : {L"c", L"B", L"a", L""}) {
        RegisterFilter(extension);
    }
    RegisterFilter(L"htm", kTextLikeHandler);
    SetDefault(L".none", L"Some.Document");
    SetDefault(L"xa", L"No extension, for lack of a dot");

    Names strict{L"Given"};
    EXPECT_EQ(m_filters->ListFilteredExts(&strict, true), S_OK);
    EXPECT_EQ(strict, (Names{L"a", L"B", L"c", L"Given"}));
    Names lenient;
    EXPECT_EQ(m_filters->ListFilteredExts(&lenient, false), S_OK);
    EXPECT_EQ(lenient, (Names{L"a", L"B", L"c", L"htm"}));

    Names kept{L"htm", L"none", L"A", L"unknown"};
    EXPECT_EQ(m_filters->KeepFilteredExts(&kept), S_OK);
    EXPECT_EQ(kept, (Names{L"htm", L"A"}));
}

TEST_F(FilterMgr, DescribesAHandlerByItsNameOrElseItsClass)
{
    SetDefault(L".ext\\PersistentHandler", L"{handler}");
    EXPECT_EQ(HandlerOf(L"ext"), L"<not found>");
    CreateKey(HKEY_CLASSES_ROOT, L"CLSID\\{handler}");
    EXPECT_EQ(HandlerOf(L"ext"), L"{handler}");
    SetDefault(L"CLSID\\{handler}", L"Some handler");
    EXPECT_EQ(HandlerOf(L"ext"), L"Some handler");
    EXPECT_EQ(HandlerOf(L"unregistered"), L"<not found>");
}

} // namespace
