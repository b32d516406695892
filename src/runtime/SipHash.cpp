#include "runtime/SipHash.h"

SipKey DrawTableKey() noexcept
{
    return {DrawProcessSeed(SeedPurpose::TableKey), DrawProcessSeed(SeedPurpose::TableKeySecondHalf)};
}
