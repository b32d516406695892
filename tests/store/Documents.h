#pragma once

#include "store/DataMgr.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::shared_ptr<CDataMgr> Blank()
{
    return std::make_shared<CDataMgr>();
}

/// A document whose item "s"/"n" holds the number.
inline std::shared_ptr<CDataMgr> Holding(int number)
{
    auto document = Blank();
    document->SetInt(L"s", L"n", number);
    return document;
}

inline std::shared_ptr<CDataMgr> Reopen(const std::wstring& path)
{
    auto document = Blank();
    EXPECT_EQ(document->LoadFile(path), S_OK);
    return document;
}

/// The version-2 text of a document whose only section, "s", holds the given elements.
inline std::string InSection(const std::string& items)
{
    return R"(<cfg ver="2"><section name="s">)" + items + "</section></cfg>";
}

/// A file in the sandbox whose name leaves no room for a longer one beside it: it takes 237 of the 255 bytes
/// that the file system allows a name. A save of it must write in place.
inline std::wstring WithNoRoomBeside(wchar_t first)
{
    std::wstring name(1, first);
    for (int i = 0; i < 58; ++i) {
        name += L"\U0001F4C4"; // Four bytes of UTF-8.
    }
    return InSandbox(name + L".xml");
}
