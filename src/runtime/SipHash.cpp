#include "runtime/SipHash.h"

constinit SipKey g_TableKey{};

namespace {

// Among the constructors of the first rank, which come before every static object of ours.
[[gnu::constructor(101)]] void DrawTableKey() noexcept
{
    g_TableKey = {DrawProcessSeed(SeedPurpose::TableKey), DrawProcessSeed(SeedPurpose::TableKeySecondHalf)};
}

} // namespace
