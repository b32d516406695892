#include "runtime/Paths.h"

#include "support/CapturedLog.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <gtest/gtest.h>

namespace {

TEST(Paths, RootsOfEveryForm)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {LR"(C:\dir\file)", LR"(C:\)"},
        {L"C:", LR"(C:\)"},
        {LR"(\\server\share\dir)", LR"(\\server\share\)"},
        {LR"(\\server\share)", LR"(\\server\share\)"},
        {LR"(\\server)", LR"(\\server\)"},
        {LR"(\\?\C:\dir)", LR"(\\?\C:\)"},
        {LR"(\\?\UNC\server\share\dir)", LR"(\\?\UNC\server\share\)"},
        {LR"(a\bc\d)", LR"(a\bc\)"},
        {L"", LR"(\)"},
    };
    for (const auto& [path, root] : cases) {
        EXPECT_EQ(GetPathRoot(path), root);
    }
}

TEST(Paths, SplitsAndJoins)
{
    const auto split = [](const wchar_t* path) {
        std::wstring folder;
        std::wstring name;
        return SplitPath(path, &folder, &name) ? folder + L"|" + name : L"none";
    };
    EXPECT_EQ(split(LR"(C:\dir)"), LR"(C:\|dir)");
    EXPECT_EQ(split(LR"(C:\dir\file\\)"), LR"(C:\dir|file)");
    EXPECT_EQ(split(LR"(C:\)"), L"none");

    EXPECT_EQ(CombinePath(LR"( C:\x )", L"y"), LR"(C:\x\y)");
    EXPECT_EQ(CombinePath(LR"(C:\x\)", L"y"), LR"(C:\x\y)");
    EXPECT_EQ(CombinePath(L" ", L"y"), L"y");

    EXPECT_EQ(GetLowerCaseExtension(LR"(C:\dir\File.a.TXT)"), L"txt");
    EXPECT_EQ(GetLowerCaseExtension(LR"(C:\dir.d\file)"), L"");
    EXPECT_EQ(RemoveExtension(L"a.b.exe"), L"a.b");
}

TEST(Paths, CreatesEveryMissingLevelOrNamesTheOneThatFails)
{
    const CapturedLog log;
    EXPECT_EQ(CreateFolderPath(InSandbox(LR"(a\\b\c)")), S_OK);
    EXPECT_TRUE(PathExists(InSandbox(LR"(a\b\c\\\)")));
    EXPECT_TRUE(PathExists(LR"(C:\)"));

    WriteBytes(InSandbox(L"file"), "");
    EXPECT_EQ(CreateFolderPath(InSandbox(LR"(file\x\y)")), E_FAIL);
    EXPECT_EQ(log.Count(L"Creating directory: " + InSandbox(LR"(file\x)") + L" failed"), 1);
    EXPECT_EQ(CreateFolderPath(L""), CP_E_INVALID_DATA);
    EXPECT_EQ(CreateFolderPath(LR"(Q:\)"), E_FAIL);
}

TEST(Paths, AModulesLongPathComesBackWhole)
{
    const std::wstring folder =
        LR"(\\?\)" + InSandbox(std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b'));
    const UniqueModule module(
        LoadLibraryW(CopyFileTo(BuiltFile(L"empty.dll"), folder + L"\\long.dll").c_str()));
    ASSERT_TRUE(module);

    EXPECT_TRUE(GetModuleFolder(module.Get()).ends_with(folder.substr(4)));
    EXPECT_EQ(GetProcessExeFileName(), L"runtime_tests.exe");
}

} // namespace
