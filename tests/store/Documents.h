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

/// Occupies the name under which a save would write beside the file, and gives the path back.
inline std::wstring BlockSideFile(const std::wstring& path)
{
    MakeFolder(path + L".saving");
    return path;
}
