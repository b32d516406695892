#include "Goals.h"
#include "support/Sandbox.h"

#include <filesystem>

namespace {

std::wstring ShippedDll()
{
    return BuiltFile(LR"(..\..\dist\bin\fennick.dll)");
}

void TimeLoading(benchmark::State& state, const std::wstring& source)
{
    const std::wstring path = CopyFileTo(source, InSandbox(L"loaded\\fennick.dll"));
    for ([[maybe_unused]] const auto iteration : state) {
        Require(static_cast<bool>(UniqueModule(LoadLibraryW(path.c_str()))), "loading");
    }
}

// It reads the master and the main configuration, and a language of a thousand texts.
void LoadShipped(benchmark::State& state)
{
    std::string language = R"(<translation><string id="2">)";
    for (int id = 1; id <= 1000; ++id) {
        language += R"(<res id=")" + std::to_string(id) + R"(" text="A text of about the usual length"/>)";
    }
    WriteBytes(InSandbox(L"loaded\\config\\lang-en.xml"), language + "</string></translation>");
    TimeLoading(state, ShippedDll());
}

void LoadEmpty(benchmark::State& state)
{
    TimeLoading(state, BuiltFile(L"empty.dll"));
}

double SizeInMegabytes()
{
    return static_cast<double>(std::filesystem::file_size(ShippedDll())) / 1e6;
}

const TimeRatio kLoading({"loading and unloading the DLL", LoadShipped},
                         {"the same for an empty DLL", LoadEmpty}, 10);
const Figure kSize("the stripped DLL", "megabytes", 2, SizeInMegabytes);

} // namespace
