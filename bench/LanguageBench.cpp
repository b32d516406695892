#include "Goals.h"
#include "language/LanguageMgr.h"
#include "language/RegexCompiler.h"
#include "runtime/ScopeExit.h"
#include "support/Allocations.h"
#include "support/Sandbox.h"

#include <tinyxml2.h>

#include <vector>

namespace {

constexpr int kTexts = 5000;
constexpr int kTableTexts = 2000;
constexpr int kTextsPerDialog = 30;

// Labels and sentences; one in ten has a letter beyond ASCII.
std::string TextFor(int id)
{
    constexpr const char* kSamples[] = {
        "&amp;Open", "Match whole words only",
        "Containing text:", "The folder could not be searched. Check that it exists and try again."};
    return kSamples[id % 4] + std::string(id % 10 == 0 ? " \xc3\xa9 " : " ") + std::to_string(id);
}

std::string Entries(int count, const char* lastSuffix)
{
    std::string xml;
    for (int id = 1; id <= count; ++id) {
        const char* suffix = id == count ? lastSuffix : "";
        xml += "    <res id=\"" + std::to_string(id) + "\" text=\"" + TextFor(id) + suffix + "\"/>\r\n";
    }
    return xml;
}

std::string LanguageDocument()
{
    std::string xml = "<translation helplang=\"en\">\r\n";
    for (int id = 1; id <= (kTexts - kTableTexts) / kTextsPerDialog; ++id) {
        xml += "  <dialog id=\"" + std::to_string(id) + "\">\r\n" +
               Entries(kTextsPerDialog, "\\n%APP_NAME%") + "  </dialog>\r\n";
    }
    return xml + "  <string id=\"2\">\r\n" + Entries(kTableTexts, "") + "  </string>\r\n</translation>\r\n";
}

std::unique_ptr<RES::ILanguageMgr> LoadedLanguage()
{
    auto language = std::make_unique<CLanguageMgr>();
    Require(SUCCEEDED(language->LoadXml(LanguageDocument())), "loading the language");
    return language;
}

int NextId(int id)
{
    return id < kTableTexts ? id + 1 : 1;
}

void StringById(benchmark::State& state)
{
    const auto language = LoadedLanguage();
    int id = 1;
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(language->GetStringById(id));
        id = NextId(id);
    }
}

void LockedVectorIndex(benchmark::State& state)
{
    const std::vector<std::wstring> texts(kTableTexts + 1, L"Match whole words only");
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    const ScopeExit deleteSection([&] { DeleteCriticalSection(&section); });
    int id = 1;
    for ([[maybe_unused]] const auto iteration : state) {
        EnterCriticalSection(&section);
        benchmark::DoNotOptimize(texts[static_cast<std::size_t>(id)].c_str());
        LeaveCriticalSection(&section);
        id = NextId(id);
    }
}

double AllocationsOfStringById()
{
    const auto language = LoadedLanguage();
    const AllocationWatch watch;
    for (int id = 1; id <= kTableTexts; ++id) {
        benchmark::DoNotOptimize(language->GetStringById(id));
    }
    return static_cast<double>(watch.Count());
}

// Each load also frees the language before it.
void LoadLanguageFile(benchmark::State& state)
{
    const std::wstring path = WriteBytes(InSandbox(L"language.xml"), LanguageDocument());
    const auto language = LoadedLanguage();
    for ([[maybe_unused]] const auto iteration : state) {
        Require(SUCCEEDED(language->LoadFromFile(path)), "loading the language file");
    }
}

void BareParse(benchmark::State& state)
{
    const std::string xml = LanguageDocument();
    for ([[maybe_unused]] const auto iteration : state) {
        tinyxml2::XMLDocument document;
        Require(document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS, "parsing the language");
    }
}

// A pattern that quotes 10,000 marks of group names, each open to the end of the pattern, and one that quotes
// as many other marks. The guard reads the names that a pattern may give its groups before Boost parses it.
template <const wchar_t* Mark>
void GuardedCompileOfQuotedMarks(benchmark::State& state)
{
    std::wstring pattern = L"\\Q";
    for (int i = 0; i < 10'000; ++i) {
        pattern += Mark;
    }
    pattern += L"\\E";
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(CompileRegex(pattern, /*caseSensitive=*/false));
    }
}

constexpr wchar_t kMarkOfName[] = L"(?<";
constexpr wchar_t kOtherMark[] = L"(?:";

const TimeRatio kLookup({"GetStringById", StringById},
                        {"a vector index under a critical section", LockedVectorIndex}, 2);
const Figure kLookupAllocations("GetStringById of each unmarked text", "allocations", 0,
                                AllocationsOfStringById);
const TimeRatio kLoad({"loading a language file of 5,000 texts", LoadLanguageFile},
                      {"tinyxml2 parsing that language", BareParse}, 3);
const TimeRatio kQuotedNames(
    {"a guarded compile of 10,000 quoted marks of names", GuardedCompileOfQuotedMarks<kMarkOfName>},
    {"the same of 10,000 other quoted marks", GuardedCompileOfQuotedMarks<kOtherMark>}, 2);

} // namespace
