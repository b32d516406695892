#pragma once

#include "language/LanguageMgr.h"
#include "support/CapturedLog.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

inline std::string Document(const std::string& elements)
{
    return "<translation>" + elements + "</translation>";
}

inline std::string MainTable(const std::string& entries)
{
    return "<string id='2'>" + entries + "</string>";
}

/// An empty language manager, registered as start-up does it, and the log.
class LanguageFixture : public testing::Test {
protected:
    LanguageFixture()
    {
        g_GlobalMgr.load()->SetMgr(GLOBALMGR_LANGUAGE, language);
        g_LanguageMgr.store(language);
    }

    void Load(const std::string& elements) { EXPECT_EQ(language->LoadXml(Document(elements)), S_OK); }

    std::wstring Text(int resId, int strId, int overrideTable = RES::kNoOverrideTable)
    {
        return language->GetString(resId, strId, overrideTable);
    }

    CapturedLog log;
    const std::shared_ptr<CLanguageMgr> language = std::make_shared<CLanguageMgr>();
};
