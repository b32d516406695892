#include "Goals.h"
#include "runtime/Handles.h"
#include "runtime/Xml.h"
#include "store/DataMgr.h"
#include "support/Allocations.h"
#include "support/BuiltDll.h"
#include "support/Sandbox.h"

#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <unordered_map>

namespace {

constexpr int kItems = 10000;
constexpr int kItemsPerSection = 100;
constexpr std::size_t kLargestFile = 0x9FFFFF;

std::wstring SectionName(int item)
{
    return L"Section" + std::to_wstring(item / kItemsPerSection);
}

std::wstring ItemName(int item)
{
    return L"SettingName" + std::to_wstring(item % kItemsPerSection);
}

std::wstring ShortName(int item)
{
    return L"i" + std::to_wstring(item % kItemsPerSection);
}

// Sets one item of a mix.
using Fill = void (*)(INTERNAL_IFC::IConfigDataMgr& document, int item);

// Every other item is a number, the rest are paths.
void SetNumberOrPath(INTERNAL_IFC::IConfigDataMgr& document, int item)
{
    if (item % 2 == 0) {
        document.SetInt(SectionName(item), ItemName(item), item);
    } else {
        document.SetString(SectionName(item), ItemName(item),
                           LR"(C:\Users\Someone\Documents\Project )" + std::to_wstring(item));
    }
}

void SetShortNumber(INTERNAL_IFC::IConfigDataMgr& document, int item)
{
    document.SetInt(SectionName(item), ShortName(item), item);
}

void SetShortText(INTERNAL_IFC::IConfigDataMgr& document, int item)
{
    document.SetString(SectionName(item), ShortName(item), L"Value " + std::to_wstring(item));
}

std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> MakeDocument(int items, Fill fill = SetNumberOrPath)
{
    auto document = std::make_shared<CDataMgr>();
    for (int i = 0; i < items; ++i) {
        fill(*document, i);
    }
    return document;
}

// Each side of a comparison pays for freeing what it built.

template <int Items>
void LoadXml(benchmark::State& state)
{
    const std::string xml = MakeDocument(Items)->GetXml();
    for ([[maybe_unused]] const auto iteration : state) {
        Require(CDataMgr().LoadXml(xml) == S_OK, "loading");
    }
}

void BareParse(benchmark::State& state)
{
    const std::string xml = MakeDocument(kItems)->GetXml();
    for ([[maybe_unused]] const auto iteration : state) {
        Require(tinyxml2::XMLDocument().Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS, "parsing");
    }
}

boost::property_tree::ptree ReadTree(const std::string& xml)
{
    std::istringstream in(xml);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

void PropertyTreeRead(benchmark::State& state)
{
    const std::string xml = MakeDocument(kItems)->GetXml();
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(ReadTree(xml));
    }
}

template <int Items>
void GetXml(benchmark::State& state)
{
    const auto document = MakeDocument(Items);
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(document->GetXml());
    }
}

// A text of megabytes comes fresh from the system, page by page, however it is made; one a tenth the size
// does not.
void CopyLargeText(benchmark::State& state)
{
    const std::string xml = MakeDocument(10 * kItems)->GetXml();
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(std::string(xml));
    }
}

template <int Items>
void PropertyTreeWrite(benchmark::State& state)
{
    const auto tree = ReadTree(MakeDocument(Items)->GetXml());
    for ([[maybe_unused]] const auto iteration : state) {
        std::ostringstream out;
        boost::property_tree::write_xml(out, tree);
        benchmark::DoNotOptimize(out.str());
    }
}

// The names of the numbers, section by section, or each from another section than the one before.
enum class Order {
    BySection,
    AcrossSections,
};

// Calls `lookUp` with one pair of names after the other, over and over.
template <typename LookUp>
void TimeLookUps(benchmark::State& state, const ConfigItemList& names, const LookUp& lookUp)
{
    std::size_t next = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(lookUp(names[next].first, names[next].second));
        next = next + 1 < names.size() ? next + 1 : 0;
    }
}

// Looks `names` up in turn in two hash maps under a lock, which hold the items that `held` names.
void TimeTwoHashLookUps(benchmark::State& state, const ConfigItemList& held, const ConfigItemList& names)
{
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, int>> sections;
    for (std::size_t i = 0; i < held.size(); ++i) {
        sections[held[i].first][held[i].second] = static_cast<int>(i);
    }
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    TimeLookUps(state, names, [&](const auto& section, const auto& item) {
        EnterCriticalSection(&lock);
        const int value = sections.find(section)->second.find(item)->second;
        LeaveCriticalSection(&lock);
        return value;
    });
    DeleteCriticalSection(&lock);
}

// The names of every item of the document that MakeDocument fills.
ConfigItemList NamesOfItems()
{
    ConfigItemList names;
    for (int i = 0; i < kItems; ++i) {
        names.emplace_back(SectionName(i), ItemName(i));
    }
    return names;
}

// The names of the numbers of that document, section by section or across them.
template <Order Order>
ConfigItemList NamesOfNumbers()
{
    constexpr int kSections = kItems / kItemsPerSection;
    ConfigItemList names;
    for (int i = 0; i < kItems; i += 2) {
        // The numbers are the even items.
        const int number = i / 2;
        const int item =
            Order == Order::BySection ? i : number % kSections * kItemsPerSection + number / kSections * 2;
        names.emplace_back(SectionName(item), ItemName(item));
    }
    return names;
}

template <Order Order>
void GetInt(benchmark::State& state)
{
    const auto document = MakeDocument(kItems);
    TimeLookUps(state, NamesOfNumbers<Order>(),
                [&](const auto& section, const auto& item) { return document->GetInt(section, item, 0); });
}

template <Order Order>
void TwoHashLookUps(benchmark::State& state)
{
    TimeTwoHashLookUps(state, NamesOfItems(), NamesOfNumbers<Order>());
}

// Sections of one size, read through the DLL as a program of the suite reads them: the names of their items
// share all but their last characters, as a program's often do, and each is looked up in turn, section by
// section.
constexpr int kItemsInSizedSections = 576;

ConfigItemList NamesInSectionsOf(int itemsPerSection)
{
    ConfigItemList names;
    for (int i = 0; i < kItemsInSizedSections; ++i) {
        names.emplace_back(L"Section" + std::to_wstring(i / itemsPerSection),
                           L"SettingName" + std::to_wstring(i % itemsPerSection));
    }
    return names;
}

std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> BlankDocumentOfTheDll()
{
    static const HMODULE library = [] {
        const HMODULE loaded =
            LoadLibraryW(CopyFileTo(BuiltFile(L"fennick.dll"), InSandbox(L"store\\fennick.dll")).c_str());
        Require(loaded != nullptr, "loading the DLL");
        return loaded;
    }();
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> document;
    const auto create = reinterpret_cast<decltype(&CONFIGLIB::CreateBlankConfigDataMgr)>(
        FindExport("CreateBlankConfigDataMgr", library));
    Require(create(&document) == S_OK, "making a document");
    return document;
}

template <int ItemsPerSection>
void GetFromSectionsOf(benchmark::State& state)
{
    const auto document = BlankDocumentOfTheDll();
    const ConfigItemList names = NamesInSectionsOf(ItemsPerSection);
    for (std::size_t i = 0; i < names.size(); ++i) {
        document->SetInt(names[i].first, names[i].second, static_cast<int>(i));
    }
    TimeLookUps(state, names,
                [&](const auto& section, const auto& item) { return document->GetInt(section, item, -1); });
}

template <int ItemsPerSection>
void TwoHashLookUpsInSectionsOf(benchmark::State& state)
{
    const ConfigItemList names = NamesInSectionsOf(ItemsPerSection);
    TimeTwoHashLookUps(state, names, names);
}

// Get in sections of `ItemsPerSection` items, against the same look-ups in two hash maps.
template <int ItemsPerSection>
TimeRatio InSectionsOf(const char* work, const char* baseline, double atMost)
{
    return TimeRatio({work, GetFromSectionsOf<ItemsPerSection>},
                     {baseline, TwoHashLookUpsInSectionsOf<ItemsPerSection>}, atMost);
}

double AllocationsOfGetInt()
{
    const auto document = MakeDocument(kItems);
    const std::wstring section = SectionName(42);
    const std::wstring item = ItemName(42);
    const AllocationWatch watch;
    Require(document->GetInt(section, item, 0) == 42, "reading");
    return static_cast<double>(watch.Count());
}

// The largest file that a configuration may have, filled with the items of a mix as far as they go.
std::string LargestFile(Fill fill)
{
    constexpr int kSampleItems = 1000;
    const std::size_t sampleSize = MakeDocument(kSampleItems, fill)->GetXml().size();
    const auto items = static_cast<int>(kLargestFile / sampleSize * kSampleItems * 11 / 10);
    std::string xml = MakeDocument(items, fill)->GetXml();
    const std::string end = "</section></cfg>";
    Require(xml.size() > kLargestFile, "filling the file");
    xml.replace(xml.rfind("</section>", kLargestFile - end.size()), std::string::npos, end);
    xml.resize(kLargestFile, ' ');
    return xml;
}

double PeakOfLoading(const std::string& xml)
{
    const std::wstring path = WriteBytes(InSandbox(L"largest.xml"), xml);
    CDataMgr document;
    const AllocationWatch watch;
    Require(document.LoadFile(path) == S_OK && document.SectionExists(SectionName(kItems)), "loading");
    return static_cast<double>(watch.PeakBytes());
}

double PeakOfParsing(const std::string& xml)
{
    const AllocationWatch watch;
    tinyxml2::XMLDocument document;
    Require(document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS, "parsing");
    return static_cast<double>(watch.PeakBytes());
}

constexpr double kPeakPerFileByte = 25;

double PeakMemoryOfLargestFile()
{
    return PeakOfLoading(LargestFile(SetNumberOrPath)) / kLargestFile;
}

// Where the parser alone needs more than the file's size allows, the document may add a share of that.
template <Fill Mix>
double PeakMemoryAgainstParse()
{
    constexpr double kPeakPerParseByte = 1.3;
    const std::string xml = LargestFile(Mix);
    return PeakOfLoading(xml) /
           std::max(kPeakPerFileByte * kLargestFile, kPeakPerParseByte * PeakOfParsing(xml));
}

constexpr Timed kLoad{"LoadXml, 10,000 items", LoadXml<kItems>};
constexpr Timed kWrite{"GetXml, 10,000 items", GetXml<kItems>};
constexpr Timed kLargeWrite{"GetXml, 100,000 items", GetXml<10 * kItems>};
constexpr char kLargerGoal[] = "25 x its size or 1.3 x the parse's";

const TimeRatio kLoadToParse(kLoad, {"bare tinyxml2 parse", BareParse}, 1.5);
const TimeRatio kLoadToTree(kLoad, {"PropertyTree read_xml", PropertyTreeRead}, 0.4);
const TimeRatio kWriteToTree(kWrite, {"PropertyTree write_xml", PropertyTreeWrite<kItems>}, 1);
const TimeRatio kLargeWriteToTree(kLargeWrite,
                                  {"PropertyTree write_xml, 100,000 items", PropertyTreeWrite<10 * kItems>},
                                  0.25);
const TimeRatio kLoadGrowth({"LoadXml, 100,000 items", LoadXml<10 * kItems>}, kLoad, 15);
const TimeRatio kWriteGrowth(kLargeWrite, kWrite, 15);
const TimeRatio kWriteFloor({"only copying the text of 100,000 items", CopyLargeText}, kWrite, std::nullopt);
const TimeRatio kRead({"GetInt", GetInt<Order::BySection>},
                      {"two hash look-ups, locked", TwoHashLookUps<Order::BySection>}, 1.5);
const TimeRatio kReadAcross({"GetInt, from another section each time", GetInt<Order::AcrossSections>},
                            {"two hash look-ups, locked, from another section each time",
                             TwoHashLookUps<Order::AcrossSections>},
                            std::nullopt);
const TimeRatio kReadIn1(InSectionsOf<1>("Get from the DLL, sections of 1 item",
                                         "two hash look-ups, locked, sections of 1 item", 2.1));
const TimeRatio kReadIn2(InSectionsOf<2>("Get from the DLL, sections of 2 items",
                                         "two hash look-ups, locked, sections of 2 items", 1.8));
const TimeRatio kReadIn8(InSectionsOf<8>("Get from the DLL, sections of 8 items",
                                         "two hash look-ups, locked, sections of 8 items", 1.2));
const TimeRatio kReadIn9(InSectionsOf<9>("Get from the DLL, sections of 9 items",
                                         "two hash look-ups, locked, sections of 9 items", 1.2));
const TimeRatio kReadIn64(InSectionsOf<64>("Get from the DLL, sections of 64 items",
                                           "two hash look-ups, locked, sections of 64 items", 1.2));
const Figure kReadAllocations("GetInt", "allocations", 0, AllocationsOfGetInt);
const Figure kPeakMemory("peak heap, loading the largest file", "its size", kPeakPerFileByte,
                         PeakMemoryOfLargestFile);
const Figure kPeakOfNumbers("peak heap, largest file of short-named numbers", kLargerGoal, 1,
                            PeakMemoryAgainstParse<SetShortNumber>);
const Figure kPeakOfTexts("peak heap, largest file of short texts", kLargerGoal, 1,
                          PeakMemoryAgainstParse<SetShortText>);

} // namespace
