#pragma once

#include <gmock/gmock.h>

#include <string>

/// Matches a wide text that holds `part`.
inline auto Mentions(const std::wstring& part)
{
    return testing::HasSubstr(part);
}
