#pragma once

#include <filesystem>
#include <string>
#include <vector>

/// Where a copy of the stand-in records its command lines: in UTF-16, each with its NUL.
inline std::filesystem::path GetLaunchRecordPath(std::filesystem::path program)
{
    return program.replace_extension(L".launches");
}

/// Waits until no run of that copy is left, then gives the command lines recorded since the last call; so an
/// empty list proves that nothing was started. Nobody may be starting the program meanwhile.
std::vector<std::wstring> TakeLaunches(const std::filesystem::path& program);
