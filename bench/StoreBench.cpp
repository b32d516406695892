#include "Goals.h"
#include "runtime/Handles.h"
#include "runtime/Xml.h"
#include "store/DataMgr.h"
#include "support/Allocations.h"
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

// Every other item is a number, the rest are paths.
std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> MakeDocument(int items)
{
    auto document = std::make_shared<CDataMgr>();
    for (int i = 0; i < items; ++i) {
        if (i % 2 == 0) {
            document->SetInt(SectionName(i), ItemName(i), i);
        } else {
            document->SetString(SectionName(i), ItemName(i),
                                LR"(C:\Users\Someone\Documents\Project )" + std::to_wstring(i));
        }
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

void PropertyTreeWrite(benchmark::State& state)
{
    const auto tree = ReadTree(MakeDocument(kItems)->GetXml());
    for ([[maybe_unused]] const auto iteration : state) {
        std::ostringstream out;
        boost::property_tree::write_xml(out, tree);
        benchmark::DoNotOptimize(out.str());
    }
}

// Calls `lookUp` with the names of one number after the other, all through the document.
template <typename LookUp>
void TimeLookUps(benchmark::State& state, const LookUp& lookUp)
{
    ConfigItemList names;
    for (int i = 0; i < kItems; i += 2) {
        names.emplace_back(SectionName(i), ItemName(i));
    }
    std::size_t next = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(lookUp(names[next].first, names[next].second));
        next = next + 1 < names.size() ? next + 1 : 0;
    }
}

void GetInt(benchmark::State& state)
{
    const auto document = MakeDocument(kItems);
    TimeLookUps(state,
                [&](const auto& section, const auto& item) { return document->GetInt(section, item, 0); });
}

void TwoHashLookUps(benchmark::State& state)
{
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, int>> sections;
    for (int i = 0; i < kItems; ++i) {
        sections[SectionName(i)][ItemName(i)] = i;
    }
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    TimeLookUps(state, [&](const auto& section, const auto& item) {
        EnterCriticalSection(&lock);
        const int value = sections.find(section)->second.find(item)->second;
        LeaveCriticalSection(&lock);
        return value;
    });
    DeleteCriticalSection(&lock);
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

double PeakMemoryOfLargestFile()
{
    std::string xml = MakeDocument(220000)->GetXml();
    const std::string end = "</section></cfg>";
    Require(xml.size() > kLargestFile, "filling the file");
    xml.replace(xml.rfind("</section>", kLargestFile - end.size()), std::string::npos, end);
    xml.resize(kLargestFile, ' ');
    const std::wstring path = WriteBytes(InSandbox(L"largest.xml"), xml);

    CDataMgr document;
    const AllocationWatch watch;
    Require(document.LoadFile(path) == S_OK && document.SectionExists(SectionName(kItems)), "loading");
    return static_cast<double>(watch.PeakBytes()) / kLargestFile;
}

constexpr Timed kLoad{"LoadXml, 10,000 items", LoadXml<kItems>};
constexpr Timed kWrite{"GetXml, 10,000 items", GetXml<kItems>};

const TimeRatio kLoadToParse(kLoad, {"bare tinyxml2 parse", BareParse}, 2);
const TimeRatio kLoadToTree(kLoad, {"PropertyTree read_xml", PropertyTreeRead}, 0.6);
const TimeRatio kWriteToTree(kWrite, {"PropertyTree write_xml", PropertyTreeWrite}, 1);
const TimeRatio kLoadGrowth({"LoadXml, 100,000 items", LoadXml<10 * kItems>}, kLoad, 15);
const TimeRatio kWriteGrowth({"GetXml, 100,000 items", GetXml<10 * kItems>}, kWrite, 15);
const TimeRatio kWriteFloor({"only copying the text of 100,000 items", CopyLargeText}, kWrite, std::nullopt);
const TimeRatio kRead({"GetInt", GetInt}, {"two hash look-ups, locked", TwoHashLookUps}, 1.5);
const Figure kReadAllocations("GetInt", "allocations", 0, AllocationsOfGetInt);
const Figure kPeakMemory("peak heap, loading the largest file", "its size", 25, PeakMemoryOfLargestFile);

} // namespace
