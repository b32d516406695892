// Saves of a configuration file beside what killed saves, or anybody else, left under the names that saves
// write beside it. The host makes those entries: Wine looks through the whole folder for each name that it
// creates, and took 36 s to make 10,000 hard links in one.

#include "Goals.h"
#include "store/DataMgr.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSamples = 15;
constexpr double kLongestDelayMs = 100;
constexpr wchar_t kMeasured[] = L"saves\\milliseconds.txt";

// Runs a script of the host's shell in the folder "saves". It may hold no double quote.
void OnHost(const std::wstring& script)
{
    const std::wstring done = InSandbox(L"saves\\done");
    MakeFolder(InSandbox(L"saves"));
    RunOnHost(L"sh", L"-c \"cd saves && (" + script + L") && sync && touch done\"",
              [&] { return Exists(done); });
    Require(DeleteFileW(done.c_str()), "deleting a file");
}

// Fills the folder "saves\<folder>" with the host's script, run in it, and gives the path of a.xml there. The
// script finds in ../names the same 100,000 random names each time, of the form that a save gives the file
// that it writes beside a.xml.
std::wstring Beside(const std::wstring& folder, const std::wstring& script)
{
    static const bool named = [] {
        OnHost(L"head -c 800000 /dev/urandom | od -An -vtx8 -w8 | sed 's/^ */a.xml./;s/$/.saving/' > names");
        return true;
    }();
    static_cast<void>(named);
    MakeFolder(InSandbox(L"saves\\" + folder));
    OnHost(L"cd " + folder + L" && " + script);
    return InSandbox(L"saves\\" + folder + L"\\a.xml");
}

// A folder that holds a.xml and nothing else.
std::wstring CleanFile()
{
    static const std::wstring path = Beside(L"clean", L"true");
    return path;
}

// 10,000 of the names, each a second name of a file elsewhere, which no save may clear.
std::wstring BesideHardLinks()
{
    static const std::wstring path = Beside(
        L"links",
        L"mkdir ../linked && cd ../linked && head -n 10000 ../names | xargs touch && cp -al . ../links");
    return path;
}

// All of the names, for plain files that a save may clear. Those that saves cleared come back.
std::wstring BesideLeftovers()
{
    return Beside(L"leftovers", L"xargs touch < ../names");
}

std::wstring BesideReadOnlyFiles()
{
    static const std::wstring path =
        Beside(L"read-only", L"xargs touch < ../names && xargs chmod a-w < ../names");
    return path;
}

// As many files of other names, which cost Wine as much to look through as side names.
std::wstring BesideOtherFiles()
{
    static const std::wstring path =
        Beside(L"others", L"sed 's/^a.xml/other/;s/saving$/dat/' ../names | xargs touch");
    return path;
}

double MillisecondsOfSave(const std::wstring& path)
{
    CDataMgr document;
    for (int i = 0; i < 100; ++i) {
        document.SetInt(L"Section", L"Item" + std::to_wstring(i), i);
    }
    const auto start = std::chrono::steady_clock::now();
    Require(document.SaveToFile(path) == S_OK, "saving");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> samples)
{
    std::ranges::nth_element(samples, samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2));
    return samples[samples.size() / 2];
}

// The median of how much longer than a clean save a save takes beside what `besides` makes or restores.
template <std::wstring (*Besides)()>
double LongerThanACleanSave()
{
    std::vector<double> differences;
    for (int i = 0; i < kSamples; ++i) {
        const std::wstring path = Besides();
        const double clean = MillisecondsOfSave(CleanFile());
        differences.push_back(MillisecondsOfSave(path) - clean);
    }
    return MedianOf(std::move(differences));
}

template <std::wstring (*Besides)()>
double SaveBeside()
{
    return MillisecondsOfSave(Besides());
}

double CleanSave()
{
    return MillisecondsOfSave(CleanFile());
}

// A new process knows nothing yet of what stands beside the file.
const ChildRole kFirstSaver(L"first save", [](const std::wstring& path) {
    WriteBytes(InSandbox(kMeasured), std::to_string(MillisecondsOfSave(path)));
});

double FirstSaveOfAProcess()
{
    Require(kFirstSaver.Start(BesideLeftovers()).Wait() == 0, "timing a first save");
    const std::string text = ReadBytes(InSandbox(kMeasured));
    double milliseconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    return milliseconds;
}

double FirstSaveLongerThanACleanSave()
{
    std::vector<double> differences;
    for (int i = 0; i < kSamples; ++i) {
        const double clean = MillisecondsOfSave(CleanFile());
        differences.push_back(FirstSaveOfAProcess() - clean);
    }
    return MedianOf(std::move(differences));
}

constexpr char kLonger[] = "ms more than a clean save";

const Figure kBesideHardLinks("a save beside 10,000 hard links of side names", kLonger, kLongestDelayMs,
                              LongerThanACleanSave<BesideHardLinks>);
const Figure kBesideLeftovers("a save beside 100,000 leftovers of killed saves", kLonger, kLongestDelayMs,
                              LongerThanACleanSave<BesideLeftovers>);
const Figure kBesideReadOnly("a save beside 100,000 read-only files of side names", kLonger, kLongestDelayMs,
                             LongerThanACleanSave<BesideReadOnlyFiles>);
const Figure kFirstSaveBesideLeftovers("the first save of a process, beside 100,000 leftovers", kLonger,
                                       kLongestDelayMs, FirstSaveLongerThanACleanSave);
const Moment kCleanSave("a save of 100 items, nothing beside the file", CleanSave);
const Moment kSaveBesideHardLinks("a save beside 10,000 hard links of side names",
                                  SaveBeside<BesideHardLinks>);
const Moment kSaveBesideLeftovers("a save beside 100,000 leftovers of killed saves",
                                  SaveBeside<BesideLeftovers>);
const Moment kSaveBesideOtherFiles("a save beside 100,000 files of other names",
                                   SaveBeside<BesideOtherFiles>);
const Moment kFirstSave("the first save of a process, beside 100,000 leftovers", FirstSaveOfAProcess);

} // namespace
