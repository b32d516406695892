#include "Goals.h"
#include "language/LanguageMgr.h"
#include "runtime/Files.h"
#include "support/BuiltDll.h"
#include "support/CostlyLanguages.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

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

// A language of a thousand texts.
std::string UsualLanguage()
{
    std::string language = R"(<translation><string id="2">)";
    for (int id = 1; id <= 1000; ++id) {
        language += R"(<res id=")" + std::to_string(id) + R"(" text="A text of about the usual length"/>)";
    }
    return language + "</string></translation>";
}

// It reads the master and the main configuration, and the usual language.
void LoadShipped(benchmark::State& state)
{
    WriteBytes(InSandbox(L"loaded\\config\\lang-en.xml"), UsualLanguage());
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

double SecondsToLoad(const std::wstring& path)
{
    const auto start = std::chrono::steady_clock::now();
    Require(static_cast<bool>(UniqueModule(LoadLibraryW(path.c_str()))), "loading");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The clean file with the three items gone whose absence makes every load read the stored interpreter list,
// and that list made of as many entries of nine bytes that are not XML as the largest file can hold.
std::string WithBadInterpreterEntries(const std::string& clean)
{
    const std::string_view entry = "<bad xml>";
    const auto entrySize = static_cast<std::int32_t>(entry.size());
    const std::size_t stride = sizeof(entrySize) + entry.size();

    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    CONFIGLIB::CreateBlankConfigDataMgr(&config);
    Require(SUCCEEDED(config->LoadXml(clean)), "reading the clean file");
    for (const wchar_t* item : {L"ProcessDocExtensions", L"ProcessCompressedFiles", L"ProcessPSTFiles"}) {
        config->RemoveItem(L"Options", item);
    }
    config->SetBinary(L"Options", L"Interpreters", CT_BYTELIST());
    const std::size_t rest = config->GetXml().size();

    const auto withEntries = [&](std::size_t count) {
        CT_BYTELIST bytes(sizeof(std::int32_t) + count * stride);
        const auto stored = static_cast<std::int32_t>(count);
        std::memcpy(bytes.data(), &stored, sizeof(stored));
        for (std::size_t at = sizeof(stored); at < bytes.size(); at += stride) {
            std::memcpy(bytes.data() + at, &entrySize, sizeof(entrySize));
            std::memcpy(bytes.data() + at + sizeof(entrySize), entry.data(), entry.size());
        }
        config->SetBinary(L"Options", L"Interpreters", bytes);
        return config->GetXml();
    };
    // Base64 takes four characters for three bytes, and the line ends that it adds are taken off after.
    std::size_t count = (kMaxConfigFileSize - rest) / 4 * 3 / stride;
    std::string xml = withEntries(count);
    while (xml.size() > kMaxConfigFileSize) {
        count -= (xml.size() - kMaxConfigFileSize) / 4 * 3 / stride + 1;
        xml = withEntries(count);
    }
    return xml;
}

// What a load reads beside the master configuration.
struct LoadedFiles {
    std::string main;
    std::string language;
};

// The median of the differences between loads with the clean files and with the worst, each pair timed one
// right after the other. The application log that the worst files fill is emptied after each load, so that it
// does not fill the disk.
double SecondsBeyondACleanLoad(const std::wstring& folder, LoadedFiles (*worst)(const std::string& cleanMain))
{
    constexpr int kPairs = 5;
    const std::wstring path = CopyFileTo(ShippedDll(), InSandbox(folder + L"\\fennick.dll"));
    const std::wstring languageFile = InSandbox(folder + L"\\config\\lang-en.xml");
    WriteBytes(languageFile, UsualLanguage());
    std::wstring mainFile;
    std::wstring logFolder;
    {
        const UniqueModule library(LoadLibraryW(path.c_str()));
        Require(static_cast<bool>(library), "loading");
        std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
        const auto load = reinterpret_cast<decltype(&CONFIGLIB::LoadMainConfiguration)>(
            FindExport("LoadMainConfiguration", library.Get()));
        const auto logs = reinterpret_cast<decltype(&CONFIGLIB::GetLogFileLocation)>(
            FindExport("GetLogFileLocation", library.Get()));
        Require(load(&config) == S_OK && logs(&logFolder) == S_OK, "finding the files");
        mainFile = config->GetPath();
    }
    const LoadedFiles clean{ReadBytes(mainFile), UsualLanguage()};
    const LoadedFiles bad = worst(clean.main);
    Require(bad.main.size() <= kMaxConfigFileSize && bad.language.size() <= kMaxConfigFileSize,
            "keeping the files within their limit");

    std::vector<double> differences;
    for (int pair = 0; pair < kPairs; ++pair) {
        WriteBytes(mainFile, clean.main);
        WriteBytes(languageFile, clean.language);
        const double cleanSeconds = SecondsToLoad(path);
        WriteBytes(mainFile, bad.main);
        WriteBytes(languageFile, bad.language);
        const double badSeconds = SecondsToLoad(path);
        std::filesystem::remove_all(logFolder);
        differences.push_back(badSeconds - cleanSeconds);
    }
    WriteBytes(mainFile, clean.main);
    WriteBytes(languageFile, clean.language);
    std::ranges::sort(differences);
    return differences[differences.size() / 2];
}

// As many sections of one item as the largest main file holds, each a section of its own.
std::string MainOfTinySections()
{
    const std::string end = "</cfg>";
    std::string xml = R"(<cfg ver="2">)";
    for (int i = 0; xml.size() + end.size() + 48 <= kMaxConfigFileSize; ++i) {
        xml += R"(<section name="s)" + std::to_string(i) + R"("><a n="1"/></section>)";
    }
    return xml + end;
}

// As many texts as the largest language file holds, each a reference to a resource of its own.
std::string LanguageOfReferences()
{
    const std::string end = "</string></translation>";
    std::string xml = "<translation><string id='2'>";
    for (int i = 1; xml.size() + end.size() + 48 <= kMaxConfigFileSize; ++i) {
        xml += "<res id='" + std::to_string(i) + "' refid='" + std::to_string(1000 + i) + ":1'/>";
    }
    return xml + end;
}

LoadedFiles WithBadEntries(const std::string& cleanMain)
{
    return {WithBadInterpreterEntries(cleanMain), UsualLanguage()};
}

LoadedFiles WithTinySectionsAndReferences(const std::string& /*cleanMain*/)
{
    return {MainOfTinySections(), LanguageOfReferences()};
}

LoadedFiles WithTinySectionsAndEquivalenceSets(const std::string& /*cleanMain*/)
{
    constexpr int kSets = 16;
    return {MainOfTinySections(), LanguageOfEquivalenceSets(kSets)};
}

double SecondsWithBadEntries()
{
    return SecondsBeyondACleanLoad(L"bad entries", WithBadEntries);
}

double SecondsWithTinySectionsAndReferences()
{
    return SecondsBeyondACleanLoad(L"references", WithTinySectionsAndReferences);
}

double SecondsWithTinySectionsAndEquivalenceSets()
{
    return SecondsBeyondACleanLoad(L"equivalence sets", WithTinySectionsAndEquivalenceSets);
}

const TimeRatio kLoading({"loading and unloading the DLL", LoadShipped},
                         {"the same for an empty DLL", LoadEmpty}, 10);
const Figure kSize("the stripped DLL", "megabytes", 2, SizeInMegabytes);
const Figure kBadEntries("loading, largest main file of bad interpreter entries",
                         "seconds beyond a clean one", 1, SecondsWithBadEntries);
const Figure kBothLargest("loading, largest main file of sections, language of references",
                          "seconds beyond a clean one", 1, SecondsWithTinySectionsAndReferences);
const Figure kBothLargestWithSets("loading, largest main file of sections, 16 sets of equivalents",
                                  "seconds beyond a clean one", 1, SecondsWithTinySectionsAndEquivalenceSets);

// Documents whose patterns cost much or little, through LoadXml and as the language file at LoadLibrary; each
// says once how much of it loaded.
enum class Costly {
    Sets,
    Lists,
    Dots,
    DotsAsText,
    LookBehinds,
    LookBehindsAsText,
    Mix,
    MixAsText,
    Recursions,
    RecursionsAsText
};

constexpr int kRecursionPatterns = 11;

constexpr int kDots = 385'000;
constexpr int kLookBehinds = 30;

struct CostlyShape {
    int lookBehinds;
    int dots;
    bool asText;
};

CostlyShape ShapeOf(Costly which)
{
    switch (which) {
    case Costly::Dots:
    case Costly::DotsAsText:
        return {0, kDots, which == Costly::DotsAsText};
    case Costly::LookBehinds:
    case Costly::LookBehindsAsText:
        return {kLookBehinds, 0, which == Costly::LookBehindsAsText};
    default:
        return {kLookBehinds / 2, kDots / 2, which == Costly::MixAsText};
    }
}

std::string DocumentOf(Costly which)
{
    if (which == Costly::Sets || which == Costly::Lists) {
        return which == Costly::Lists ? LanguageOfWordLists() : LanguageOfEquivalenceSets();
    }
    if (which == Costly::Recursions || which == Costly::RecursionsAsText) {
        return LanguageOfRecursions(kRecursionPatterns, which == Costly::RecursionsAsText);
    }
    const CostlyShape shape = ShapeOf(which);
    return LanguageOfCheapPatterns(shape.lookBehinds, shape.dots, shape.asText);
}

std::string LoadedOf(RES::ILanguageMgr& language, Costly which)
{
    const auto count = [](int most, const std::function<bool(int)>& has) {
        int loaded = 0;
        while (loaded < most && has(loaded + 1)) {
            ++loaded;
        }
        return loaded;
    };
    if (which == Costly::Sets || which == Costly::Lists) {
        const bool lists = which == Costly::Lists;
        const int most = lists ? 130 : 77;
        const int loaded = count(most, [&](int id) {
            return (lists ? language.GetStringById(id) : language.GetString(id, 1, -99))[0] != L'\0';
        });
        return std::to_string(loaded) + " of " + std::to_string(most);
    }
    if (which == Costly::Recursions || which == Costly::RecursionsAsText) {
        const int loaded =
            count(kRecursionPatterns, [&](int id) { return language.GetString(id, 1, -99)[0] != L'\0'; });
        return std::to_string(loaded) + " of " + std::to_string(kRecursionPatterns);
    }
    const CostlyShape shape = ShapeOf(which);
    const int lookBehinds =
        count(shape.lookBehinds, [&](int id) { return language.GetString(id, 1, -99)[0] != L'\0'; });
    int dots = 0;
    for (int dialog = 0; dialog < 4; ++dialog) {
        dots +=
            count(shape.dots, [&](int id) { return language.GetString(1000 + dialog, id, -99)[0] != L'\0'; });
    }
    return std::to_string(lookBehinds) + " of " + std::to_string(shape.lookBehinds) + " look-behinds, " +
           std::to_string(dots) + " of " + std::to_string(shape.dots) + " dots";
}

template <Costly Which>
double LoadXmlOf()
{
    static const std::string document = DocumentOf(Which);
    static bool told = false;
    CLanguageMgr language;
    const double milliseconds = MillisecondsOf([&] { language.LoadXml(document); });
    if (!std::exchange(told, true)) {
        std::printf("(LoadXml of %.1f MB: %s loaded)\n", static_cast<double>(document.size()) / 1e6,
                    LoadedOf(language, Which).c_str());
    }
    return milliseconds;
}

// A copy of the DLL whose language file is the document.
template <Costly Which>
const std::wstring& LibraryWith()
{
    static const std::wstring path = [] {
        const std::wstring folder = L"costly" + std::to_wstring(static_cast<int>(Which)) + L"\\";
        WriteBytes(InSandbox(folder + L"config\\lang-en.xml"), DocumentOf(Which));
        return CopyFileTo(ShippedDll(), InSandbox(folder + L"fennick.dll"));
    }();
    return path;
}

template <Costly Which>
double LoadLibraryWith()
{
    const std::wstring& path = LibraryWith<Which>();
    static bool told = false;
    UniqueModule library;
    const double milliseconds = MillisecondsOf([&] { library = UniqueModule(LoadLibraryW(path.c_str())); });
    Require(static_cast<bool>(library), "loading");
    if (!std::exchange(told, true)) {
        std::shared_ptr<RES::ILanguageMgr> language;
        reinterpret_cast<decltype(&CONFIGLIB::GetLanguageMgr)>(FindExport("GetLanguageMgr", library.Get()))(
            &language);
        std::printf("(LoadLibrary: %s loaded)\n", language ? LoadedOf(*language, Which).c_str() : "none");
    }
    return milliseconds;
}

const Moment kEquivalenceSetsXml("LoadXml, 77 sets of 19,000 equivalents", LoadXmlOf<Costly::Sets>);
const Moment kWordListsXml("LoadXml, 130 lists of 300 words", LoadXmlOf<Costly::Lists>);
const Moment kEquivalenceSetsLoad("LoadLibrary, 77 sets of 19,000 equivalents",
                                  LoadLibraryWith<Costly::Sets>);
const Moment kWordListsLoad("LoadLibrary, 130 lists of 300 words", LoadLibraryWith<Costly::Lists>);
const Moment kDotsXml("LoadXml, 385,000 patterns .", LoadXmlOf<Costly::Dots>);
const Moment kDotTextsXml("LoadXml, 385,000 texts .", LoadXmlOf<Costly::DotsAsText>);
const Moment kDotsLoad("LoadLibrary, 385,000 patterns .", LoadLibraryWith<Costly::Dots>);
const Moment kDotTextsLoad("LoadLibrary, 385,000 texts .", LoadLibraryWith<Costly::DotsAsText>);
const Moment kLookBehindsXml("LoadXml, 30 look-behinds of 49,990 \\W", LoadXmlOf<Costly::LookBehinds>);
const Moment kLookBehindTextsXml("LoadXml, 30 look-behinds as texts", LoadXmlOf<Costly::LookBehindsAsText>);
const Moment kLookBehindsLoad("LoadLibrary, 30 look-behinds of 49,990 \\W",
                              LoadLibraryWith<Costly::LookBehinds>);
const Moment kLookBehindTextsLoad("LoadLibrary, 30 look-behinds as texts",
                                  LoadLibraryWith<Costly::LookBehindsAsText>);
const Moment kMixLoad("LoadLibrary, 15 look-behinds and 192,500 .", LoadLibraryWith<Costly::Mix>);
const Moment kMixTextsLoad("LoadLibrary, 15 look-behinds and 192,500 as texts",
                           LoadLibraryWith<Costly::MixAsText>);
const Moment kRecursionsLoad("LoadLibrary, 11 patterns of 1,720 recursions",
                             LoadLibraryWith<Costly::Recursions>);
const Moment kRecursionTextsLoad("LoadLibrary, 11 patterns of 1,720 recursions as texts",
                                 LoadLibraryWith<Costly::RecursionsAsText>);

// The median of the differences between loads of the DLL with the language of recursions and with the same
// file of texts, each pair timed one right after the other, while this process keeps `busyThreads` threads
// spinning: the processors are shared as on a busy machine, which the clock of the patterns does not see.
double SecondsBeyondTheTextsOfRecursions(int busyThreads)
{
    constexpr int kPairs = 7;
    const std::wstring& patterns = LibraryWith<Costly::Recursions>();
    const std::wstring& texts = LibraryWith<Costly::RecursionsAsText>();
    std::atomic<bool> done = false;
    std::vector<std::jthread> busy;
    busy.reserve(static_cast<std::size_t>(busyThreads));
    for (int thread = 0; thread < busyThreads; ++thread) {
        busy.emplace_back([&done] {
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    }
    std::vector<double> differences;
    for (int pair = 0; pair < kPairs; ++pair) {
        const double textSeconds = SecondsToLoad(texts);
        differences.push_back(SecondsToLoad(patterns) - textSeconds);
    }
    done = true;
    std::ranges::sort(differences);
    return differences[differences.size() / 2];
}

double SecondsBeyondTheTextsOfRecursionsQuietly()
{
    return SecondsBeyondTheTextsOfRecursions(0);
}

double SecondsBeyondTheTextsOfRecursionsBesideBusyThreads()
{
    constexpr int kBusyThreads = 15;
    return SecondsBeyondTheTextsOfRecursions(kBusyThreads);
}

const Figure kRecursionsBeyondTexts("loading, language of 11 patterns of 1,720 recursions",
                                    "seconds beyond its texts", 1, SecondsBeyondTheTextsOfRecursionsQuietly);
const Figure kRecursionsBeyondTextsBusy("loading, the 11 patterns of recursions beside 15 busy threads",
                                        "seconds beyond its texts", 1,
                                        SecondsBeyondTheTextsOfRecursionsBesideBusyThreads);

} // namespace
