#pragma once

#include "language/LanguageMgr.h"
#include "support/CapturedLog.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

inline std::string Document(const std::string& elements)
{
    return "<translation>" + elements + "</translation>";
}

inline std::string MainTable(const std::string& entries)
{
    return "<string id='2'>" + entries + "</string>";
}

/// The text with each of its bytes replaced in turn by each of a few that matter to a parser. A NUL cuts it
/// short.
inline std::vector<std::string> DamagedCopies(const std::string& xml)
{
    std::vector<std::string> copies;
    for (std::size_t at = 0; at < xml.size(); ++at) {
        for (const char damage : {'\0', '<', '\'', '&', '(', '9', '\\', '\xff'}) {
            copies.emplace_back(xml)[at] = damage;
        }
    }
    return copies;
}

/// An empty language manager, registered as start-up does it, and the log.
class LanguageFixture : public testing::Test {
protected:
    LanguageFixture()
    {
        g_GlobalMgr.Get()->SetMgr(GLOBALMGR_LANGUAGE, language);
        g_LanguageMgr.Replace(language);
    }

    void Load(const std::string& elements) { EXPECT_EQ(language->LoadXml(Document(elements)), S_OK); }

    std::wstring Text(int resId, int strId, int overrideTable = RES::kNoOverrideTable)
    {
        return language->GetString(resId, strId, overrideTable);
    }

    CapturedLog log;
    const std::shared_ptr<CLanguageMgr> language = std::make_shared<CLanguageMgr>();
};
