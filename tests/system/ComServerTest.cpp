/*
 * Checks the built DLL as a COM server: when it may be unloaded, what it refuses, how its objects
 * answer for their identity and aggregation, and which resources and type library it carries. The
 * tests reach it through the module handle m_library. Several of them take references, drop them
 * and ask CanUnload after each step, so a reference leaked by one step shows up in the next check.
 */
#include "system/ShellFixture.h"

#include <comdef.h>

namespace {

class ComServer : public BuiltShellTest {
protected:
    bool CanUnload() const { return ENTRY_POINT(m_library.Get(), DllCanUnloadNow)() == S_OK; }
};

// COM requires an object to give the same pointer each time it is asked for IUnknown, so two
// interface pointers belong to one object exactly when these results match. Comparing the
// interface pointers themselves would not tell.
ComPtr<IUnknown> IdentityOf(IUnknown* object)
{
    ComPtr<IUnknown> identity;
    object->QueryInterface(IID_PPV_ARGS(&identity));
    return identity;
}

// A class's name, followed by those of its interfaces.
std::wstring DescribeClass(ITypeLib* library, const wchar_t* clsid)
{
    const auto nameOf = [](ITypeInfo* type) {
        _bstr_t name;
        // MEMBERID_NIL asks for the name of the type itself, not of one of its members.
        Check(type->GetDocumentation(MEMBERID_NIL, name.GetAddress(), nullptr, nullptr, nullptr),
              "naming a type");
        return std::wstring(name);
    };
    ComPtr<ITypeInfo> type;
    Check(library->GetTypeInfoOfGuid(ParseClsid(clsid), &type), "finding a class");
    std::wstring text = nameOf(type.Get());
    HREFTYPE reference = 0;
    // The count is not asked for: the first index past the last interface fails and ends the loop.
    for (UINT i = 0; SUCCEEDED(type->GetRefTypeOfImplType(i, &reference)); ++i) {
        ComPtr<ITypeInfo> implemented;
        Check(type->GetRefTypeInfo(reference, &implemented), "finding an interface");
        text += L" " + nameOf(implemented.Get());
    }
    return text;
}

TEST_F(ComServer, StaysLoadedForObjectsFactoriesAndLocks)
{
    EXPECT_TRUE(CanUnload());
    for (const wchar_t* clsid : {kMenuClass, kF3Class}) {
        auto object = CreateFromLibrary<IUnknown>(m_library.Get(), clsid);
        EXPECT_FALSE(CanUnload());
        object.Reset();
        EXPECT_TRUE(CanUnload());

        auto factory = GetClassFactory(m_library.Get(), clsid);
        EXPECT_FALSE(CanUnload());
        factory->LockServer(TRUE);
        // With the factory gone, the lock alone must keep the library loaded.
        factory.Reset();
        EXPECT_FALSE(CanUnload());
        // Another factory undoes the lock, so the count has to belong to the library and not to
        // the factory that locked it. This temporary one is gone by the next line.
        GetClassFactory(m_library.Get(), clsid)->LockServer(FALSE);
        EXPECT_TRUE(CanUnload());
    }
}

TEST_F(ComServer, RefusesWhatItDoesNotServeAndKeepsNothingOfIt)
{
    const auto getClassObject = ENTRY_POINT(m_library.Get(), DllGetClassObject);
    const CLSID menuClass = ParseClsid(kMenuClass);
    EXPECT_EQ(getClassObject(menuClass, IID_IClassFactory, nullptr), E_POINTER);

    // Any pointer that is not null will do: a refusal that leaves it untouched is then noticed.
    // Each exchange checks for null and sets it again for the next call.
    void* out = this;
    EXPECT_EQ(getClassObject(CLSID_ShellLink, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(std::exchange(out, this), nullptr);
    EXPECT_EQ(getClassObject(menuClass, IID_IContextMenu, &out), E_NOINTERFACE);
    EXPECT_EQ(std::exchange(out, this), nullptr);
    EXPECT_EQ(
        GetClassFactory(m_library.Get(), kMenuClass)->CreateInstance(nullptr, IID_IObjectWithSite, &out),
        E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(CanUnload());
}

TEST_F(ComServer, GivesAnObjectOneIdentity)
{
    const ComPtr<IContextMenu> menu = CreateMenuHandler();
    ComPtr<IShellExtInit> initialiser;
    ASSERT_EQ(menu.As(&initialiser), S_OK);
    EXPECT_EQ(IdentityOf(menu.Get()).Get(), IdentityOf(initialiser.Get()).Get());
}

TEST_F(ComServer, LetsOnlyTheF3ClassBeAggregated)
{
    // Plays the outer object, and its count shows which of the inner object's interfaces pass
    // their references on to it.
    ScopedObject<IUnknown> outer;
    const auto create = [&](const wchar_t* clsid, REFIID iid, void** out) {
        return GetClassFactory(m_library.Get(), clsid)->CreateInstance(&outer, iid, out);
    };
    ComPtr<IUnknown> inner;
    ComPtr<IObjectWithSite> helper;
    EXPECT_EQ(create(kMenuClass, IID_PPV_ARGS(&inner)), CLASS_E_NOAGGREGATION);
    // While being aggregated, an object may be asked for nothing but IUnknown, so this fails for
    // the F3 class too.
    EXPECT_EQ(create(kF3Class, IID_PPV_ARGS(&helper)), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(create(kF3Class, IID_PPV_ARGS(&inner)), S_OK);
    // The inner IUnknown counts for itself, as the outer object controls the inner one's life
    // through it.
    EXPECT_EQ(outer.References(), 0U);

    ASSERT_EQ(inner.As(&helper), S_OK);
    // The other interfaces delegate to the outer object: the reference is counted there, and
    // asking for IUnknown leads to it.
    EXPECT_EQ(outer.References(), 1U);
    EXPECT_EQ(IdentityOf(helper.Get()).Get(), &outer);

    helper.Reset();
    EXPECT_FALSE(CanUnload());
    inner.Reset();
    EXPECT_TRUE(CanUnload());
}

TEST_F(ComServer, CarriesItsResources)
{
    wchar_t name[32] = {};
    // If the string is missing, the name stays empty and the comparison fails.
    LoadStringW(m_library.Get(), 100, name, std::size(name));
    EXPECT_STREQ(name, L"QXProShellExt");
    EXPECT_NE(FindResourceW(m_library.Get(), ISOLATIONAWARE_MANIFEST_RESOURCE_ID, RT_MANIFEST), nullptr);

    ComPtr<ITypeLib> types;
    // REGKIND_NONE loads the type library without registering it.
    ASSERT_EQ(LoadTypeLibEx(InSandbox(L"app\\fennick.dll").c_str(), REGKIND_NONE, &types), S_OK);
    EXPECT_EQ(DescribeClass(types.Get(), kMenuClass), L"TobriskContextMenu IContextMenu IShellExtInit");
    EXPECT_EQ(DescribeClass(types.Get(), kF3Class), L"TobriskSearchF3 IObjectWithSite");
}

} // namespace
