#include "interpreters/LibraryMgr.h"

#include "support/CapturedLog.h"
#include "support/Installation.h"
#include "support/Sandbox.h"

#include <fennick/FilterMgr.h>

#include <wrl/client.h>

#include <gmock/gmock.h>

#include <bit>

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kExtension[] = L"addenda.dll";
constexpr wchar_t kTester[] = L"Addenda.ExternalIFilterMgr";
constexpr wchar_t kLoadFailed[] = L"Loading library from install location";

bool IsLoaded(const wchar_t* library)
{
    return GetModuleHandleW(library) != nullptr;
}

class LibraryMgr : public testing::Test {
protected:
    void Install(const wchar_t* builtFile, const std::wstring& name)
    {
        CopyFileTo(BuiltFile(builtFile), m_folder + L"\\" + name);
    }

    CapturedLog m_log;
    std::wstring m_folder = InstallInSandbox();
};

TEST_F(LibraryMgr, KeepsLibrariesLoadedAsLongAsItself)
{
    Install(kExtension, L"Addenda.dll");
    Install(L"empty.dll", L"plain.dll");
    ASSERT_FALSE(IsLoaded(L"wtsapi32.dll"))
        << "The extension must need a system library that is not loaded yet.";
    {
        CLibraryMgr libraries;
        ComPtr<IUnknown> object;
        EXPECT_EQ(libraries.CreateFromLibrary(L"Addenda.dll", kTester, &object), S_OK);
        EXPECT_NE(object.Get(), nullptr);

        EXPECT_EQ(libraries.CreateFromLibrary(kExtension, L"Unknown", &object), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(m_log.Count(L"Creating extension directly from library"), 1);
        EXPECT_EQ(libraries.CreateFromLibrary(L"plain.dll", kTester, &object), E_FAIL);
        EXPECT_EQ(m_log.Count(L"Getting proc address for create instance"), 1);
        EXPECT_TRUE(IsLoaded(kExtension) && IsLoaded(L"plain.dll"));
    }
    EXPECT_FALSE(IsLoaded(kExtension) || IsLoaded(L"plain.dll"));
}

TEST_F(LibraryMgr, TriesALibraryOnceWhateverTheLetterCase)
{
    // It is missing from the installation folder only: the program's own folder has one.
    ComPtr<IUnknown> object;
    EXPECT_EQ(g_LibraryMgr.CreateFromLibrary(kExtension, kTester, &object), E_FAIL);
    Install(kExtension, kExtension);
    EXPECT_EQ(g_LibraryMgr.CreateFromLibrary(L"ADDENDA.DLL", kTester, &object), E_FAIL);

    EXPECT_EQ(m_log.Count(kLoadFailed), 1);
    EXPECT_EQ(m_log.Count(std::wstring(kLoadFailed) + L" . 0x80004005 (0x7e)"), 1);
    EXPECT_EQ(m_log.Count(L"Getting library"), 2);
}

TEST_F(LibraryMgr, ServesTheFilterManagerOneTesterForItsLifetime)
{
    Install(kExtension, kExtension);
    std::shared_ptr<INTERNAL_IFC::IFilterMgr> filters;
    ASSERT_EQ(CONFIGLIB::CreateFilterMgr(&filters, nullptr), S_OK);

    std::wstring verdict;
    EXPECT_EQ(filters->TestFilter(L"readable.doc", &verdict), S_OK);
    EXPECT_EQ(verdict, L"OK");
    EXPECT_EQ(filters->TestFilter(L"unreadable.doc", &verdict), S_FALSE);
    EXPECT_EQ(verdict, L"Fail");
    verdict.clear();
    EXPECT_EQ(filters->TestFilter(L"locked.doc", &verdict), E_ACCESSDENIED);
    EXPECT_EQ(verdict, L"");
    EXPECT_EQ(m_log.Count(L"Testing filter"), 1);

    // The extension hands out the same object each time, so its count shows what the manager holds.
    ComPtr<IUnknown> tester;
    ASSERT_EQ(g_LibraryMgr.CreateFromLibrary(kExtension, kTester, &tester), S_OK);
    tester.Get()->AddRef();
    EXPECT_EQ(tester.Get()->Release(), 2U);
    filters.reset();
    EXPECT_EQ(tester.Reset(), 0U);
}

TEST_F(LibraryMgr, FailsAFilterTestWithoutTheExtension)
{
    std::shared_ptr<INTERNAL_IFC::IFilterMgr> filters;
    ASSERT_EQ(CONFIGLIB::CreateFilterMgr(&filters, nullptr), S_OK);

    std::wstring verdict = L"untouched";
    EXPECT_EQ(filters->TestFilter(L"readable.doc", &verdict), E_FAIL);
    EXPECT_EQ(verdict, L"untouched");
    EXPECT_EQ(m_log.Count(L"Loading ExternalIFilterMgr"), 1);
}

TEST(BuiltLibrary, UnloadsTheExtensionWithItself)
{
    UniqueModule library(LoadLibraryW(BuiltFile(L"fennick.dll").c_str()));
    const auto createFilterMgr = std::bit_cast<decltype(&CONFIGLIB::CreateFilterMgr)>(
        GetProcAddress(library.Get(), "_ZN9CONFIGLIB15CreateFilterMgrEPSt10shared_ptrIN12INTERNAL_"
                                      "IFC10IFilterMgrEERKS0_INS1_14IConfigDataMgrEE"));
    ASSERT_NE(createFilterMgr, nullptr);
    {
        std::shared_ptr<INTERNAL_IFC::IFilterMgr> filters;
        ASSERT_EQ(createFilterMgr(&filters, nullptr), S_OK);
        std::wstring verdict;
        EXPECT_EQ(filters->TestFilter(L"readable.doc", &verdict), S_OK);
    }
    EXPECT_TRUE(IsLoaded(kExtension));
    library.Reset();
    EXPECT_FALSE(IsLoaded(kExtension));
}

} // namespace
