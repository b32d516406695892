// Checks the regex guard against Boost on this machine: each costly family of patterns grows step by step,
// and each row gives the guard's estimate, Boost's own compile time and stack, what the guard's own reading
// and analysis are estimated at and take alone, the time of the guarded compile and its verdict. Ordinary
// patterns follow, then a document of many costly patterns against its budget.

#include "language/RegexCompiler.h"
#include "language/RegexCost.h"
#include "language/RegexMachine.h"
#include "support/OrdinaryPatterns.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Boost is not run where the estimate says it would take longer than this.
constexpr double kLongestMeasuredMs = 6000;

std::wstring Repeated(const std::wstring& text, int count)
{
    std::wstring result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// Words of one length, as a look-behind needs them.
std::wstring Words(int count, const std::wstring& before = L"", const std::wstring& after = L"")
{
    std::wstring result;
    for (int i = 100; i < 100 + count; ++i) {
        result.append(i > 100 ? L"|" : L"")
            .append(before)
            .append(L"word")
            .append(std::to_wstring(i))
            .append(after);
    }
    return result;
}

double NowMs()
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The median of several runs when they are quick, one run otherwise.
double TimeMs(const std::function<void()>& work)
{
    std::vector<double> runs;
    double total = 0;
    while (runs.size() < 7 && (runs.empty() || total < 200)) {
        const double start = NowMs();
        work();
        runs.push_back(NowMs() - start);
        total += runs.back();
    }
    std::ranges::sort(runs);
    return runs[runs.size() / 2];
}

// The deepest that `work` goes into the stack, on a thread whose stack below this frame is painted first.
std::size_t StackBytes(const std::function<void()>& work)
{
    struct Context {
        const std::function<void()>* work;
        std::size_t used;
    } context{&work, 0};
    const auto run = [](void* argument) -> DWORD {
        auto& probe = *static_cast<Context*>(argument);
        constexpr std::size_t kSpan = std::size_t{6} << 20;
        constexpr std::size_t kOwnFrame = std::size_t{16} * 1024;
        volatile char* top = static_cast<volatile char*>(__builtin_frame_address(0));
        for (std::size_t offset = 4096; offset < kSpan; offset += 4096) {
            top[-static_cast<std::ptrdiff_t>(offset)] = 0; // page by page, past the guard page
        }
        char* low = const_cast<char*>(top) - kSpan + 4096;
        std::memset(low, 0xcd, kSpan - 4096 - kOwnFrame);
        try {
            (*probe.work)();
        } catch (...) {
        }
        const char* touched = low;
        while (touched < top && *touched == static_cast<char>(0xcd)) {
            ++touched;
        }
        probe.used = static_cast<std::size_t>(const_cast<const char*>(top) - touched);
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, std::size_t{16} << 20, run, &context,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return context.used;
}

struct Estimate {
    double ms = 0;
    double guardMs = 0;
    std::size_t stackBytes = 0;
    const char* note = "";
};

// Counted well past the limits, on a stack large enough for that.
Estimate EstimateOf(const std::wstring& pattern)
{
    constexpr double kUncapped = 60e9;
    constexpr std::size_t kUncappedStack = std::size_t{4} << 20;
    Estimate estimate;
    StackBytes([&] {
        try {
            const RegexMachine machine = ReadRegexMachine(
                pattern, boost::wregex::perl | boost::wregex::collate | boost::wregex::icase);
            const RegexCost cost = EstimateRegexCost(machine, kUncapped, kUncappedStack);
            estimate.ms = cost.nanoseconds / 1e6;
            estimate.guardMs = cost.guardNanoseconds / 1e6;
            estimate.stackBytes = cost.stackBytes;
            estimate.note = cost.fails                                                         ? "fails"
                            : cost.nanoseconds > kUncapped || cost.stackBytes > kUncappedStack ? "capped"
                                                                                               : "";
        } catch (const boost::regex_error& error) {
            estimate.note =
                error.code() == boost::regex_constants::error_complexity ? "parse refused" : "malformed";
        }
    });
    return estimate;
}

void Row(const char* family, int size, const std::wstring& pattern)
{
    const Estimate estimate = EstimateOf(pattern);
    const auto compile = [&] {
        const boost::wregex compiled(pattern,
                                     boost::wregex::perl | boost::wregex::collate | boost::wregex::icase);
    };
    std::string boostMs = "not run";
    std::string boostStack;
    if (estimate.ms < kLongestMeasuredMs && std::strcmp(estimate.note, "capped") != 0) {
        char text[32];
        double ms = 0;
        StackBytes([&] {
            ms = TimeMs([&] {
                try {
                    compile();
                } catch (const boost::regex_error&) {
                }
            });
        });
        std::snprintf(text, sizeof text, "%.3f", ms);
        boostMs = text;
        std::snprintf(text, sizeof text, "%zu", StackBytes(compile) / 1024);
        boostStack = text;
    }
    // The guard's own reading and analysis alone, within the limits that a compile has.
    const double guardMs = TimeMs([&] {
        try {
            const RegexMachine machine = ReadRegexMachine(
                pattern, boost::wregex::perl | boost::wregex::collate | boost::wregex::icase);
            EstimateRegexCost(machine, kMaxRegexNanoseconds, kMaxRegexStackBytes);
        } catch (const boost::regex_error&) {
        }
    });
    const char* verdict = "accepted";
    const double guardedMs = TimeMs([&] {
        try {
            CompileRegex(pattern, /*caseSensitive=*/false);
        } catch (const boost::regex_error& error) {
            verdict = error.code() == boost::regex_constants::error_complexity ? "refused" : "malformed";
        }
    });
    const std::size_t guardedStack = StackBytes([&] { CompileRegex(pattern, /*caseSensitive=*/false); });
    // What a document is charged for it, where it is accepted.
    std::string chargedMs = "-";
    try {
        CRegexBudget budget;
        const double whole = budget.LeftNanoseconds();
        CompileRegex(pattern, /*caseSensitive=*/false, &budget);
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", (whole - budget.LeftNanoseconds()) / 1e6);
        chargedMs = text;
    } catch (const boost::regex_error&) {
    }
    std::printf("| %-44s | %6d | %10.3f | %10s | %7zu | %7s | %9.3f | %9.3f | %9.3f | %9s | %7zu | %-9s %s\n",
                family, size, estimate.ms, boostMs.c_str(), estimate.stackBytes / 1024, boostStack.c_str(),
                estimate.guardMs, guardMs, guardedMs, chargedMs.c_str(), guardedStack / 1024, verdict,
                estimate.note);
}

struct Family {
    const char* name;
    std::vector<int> sizes;
    std::function<std::wstring(int)> make;
};

void Header(const char* title)
{
    std::printf("\n%s\n\n", title);
    std::printf("| %-44s | %6s | %10s | %10s | %7s | %7s | %9s | %9s | %9s | %9s | %7s | verdict\n",
                "pattern", "size", "estimate ms", "Boost ms", "est. KB", "stack KB", "guard est.", "guard ms",
                "guarded ms", "charged", "its KB");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|---\n", std::string(46, '-').c_str(),
                std::string(8, '-').c_str(), std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str());
}

// Only the rows whose name holds this text, when one is given.
std::string g_only;

bool Chosen(const std::string& name)
{
    return g_only.empty() || name.find(g_only) != std::string::npos;
}

void CostlyFamilies()
{
    const Family families[] = {
        {"nested groups (?:(?:...a...))",
         {25, 50, 75, 100, 150, 200, 399},
         [](int n) { return Repeated(L"(?:", n) + L"a" + Repeated(L")", n); }},
        {"nested capturing groups ((...a...))",
         {25, 50, 100, 200},
         [](int n) { return Repeated(L"(", n) + L"a" + Repeated(L")", n); }},
        {"$ repeated", {100, 300, 1000, 3000, 10000}, [](int n) { return Repeated(L"$", n); }},
        {"\\< repeated", {100, 300, 1000, 3000}, [](int n) { return Repeated(L"\\<", n); }},
        {"(?:(||)...)+",
         {8, 10, 12, 14, 16, 18},
         [](int n) { return L"(?:" + Repeated(L"(||)", n) + L")+"; }},
        {"(?:(|)...)*", {10, 14, 18, 22, 26, 40}, [](int n) { return L"(?:" + Repeated(L"(|)", n) + L")*"; }},
        {"(?:(a|)...)*",
         {25, 50, 100, 200, 400},
         [](int n) { return L"(?:" + Repeated(L"(a|)", n) + L")*"; }},
        {"(?<=(a|b|c|d)...)",
         {6, 8, 10, 12, 14},
         [](int n) { return L"(?<=" + Repeated(L"(a|b|c|d)", n) + L")"; }},
        {"(?<=a|a|...a)",
         {1000, 3000, 10000, 30000},
         [](int n) { return L"(?<=" + Repeated(L"a|", n) + L"a)"; }},
        {"(?<=word|...) look-behind over words",
         {100, 300, 1000, 3000},
         [](int n) { return L"(?<=" + Words(n) + L")x"; }},
        {"()... then (?1)",
         {1000, 3000, 10000, 20000, 40000},
         [](int n) { return Repeated(L"()", n) + L"(?1)"; }},
        {"(a)(?1)(?1)... subroutine calls",
         {100, 1000, 3000, 10000},
         [](int n) { return L"(a)" + Repeated(L"(?1)", n); }},
        {"(?:[a-z]x|...)+ sets with a range",
         {100, 300, 700, 1000, 2000},
         [](int n) {
             std::wstring result = L"(?:";
             for (int i = 0; i < n; ++i) {
                 result += (i ? L"|[a-" : L"[a-") + std::wstring(1, static_cast<wchar_t>(L'b' + i % 24)) +
                           L"]" + std::to_wstring(i);
             }
             return result + L")+";
         }},
        {"[a-b...] one set of many ranges, repeated",
         {100, 1000, 10000},
         [](int n) { return L"(?:" + Repeated(L"[" + Repeated(L"a-b", n) + L"]x|", 10) + L"y)+"; }},
        {"(?<n>a)... one name repeated", {1000, 14000}, [](int n) { return Repeated(L"(?<n>a)", n); }},
        {"(?<nK>a)... named groups",
         {1000, 3000, 10000},
         [](int n) {
             std::wstring result;
             for (int i = 0; i < n; ++i) {
                 result += L"(?<n" + std::to_wstring(i) + L">a)";
             }
             return result;
         }},
        {"words repeated after \\s*: (?:(?:w|...)\\s*)+",
         {200, 500, 1000, 3000},
         [](int n) { return L"(?:(?:" + Words(n) + L")\\s*)+"; }},
        {"(?-i) word list, [-,;]\\s*, list: case kept",
         {500, 3000},
         [](int n) { return L"(?-i)^\\s*(?:" + Words(n) + L")(?:[-,;]\\s*(?:" + Words(n) + L"))*$"; }},
        {"word list, then [-,;]\\s* and the list again",
         {100, 500, 1000, 3000},
         [](int n) { return L"^\\s*(?:" + Words(n) + L")(?:[-,;]\\s*(?:" + Words(n) + L"))*$"; }},
        {"optional groups (?:\\s*,\\s*[A-Za-z]+)?",
         {40, 100, 200, 400},
         [](int n) { return Repeated(L"(?:\\s*,\\s*[A-Za-z]+)?", n); }},
        {"(?<=a|...|a then ^...) look-behind, long tail",
         {1000, 3000, 9000},
         [](int n) {
             return L"(?<=(?:" + Repeated(L"a|", n - 1) + L"a)" + Repeated(L"^", 80'000 / n * 100) + L")";
         }},
        {"(?<=\\d{2^32}) then (?:(||)...)+",
         {8, 10, 12, 14},
         [](int n) { return L"(?<=\\d{4294967296})(?:" + Repeated(L"(||)", n) + L")+"; }},
        {"(?:...(?: .* ... )*+...)*+ repeated nested groups",
         {50, 100, 200, 397},
         [](int n) { return Repeated(L"(?:", n) + Repeated(L".*", 48'000) + Repeated(L")*+", n); }},
        {"((?:x)*y.....) then (?1)... recursions",
         {1000, 3000, 12000},
         [](int n) { return L"((?:x)*y" + Repeated(L".", 50'000) + L")" + Repeated(L"(?1)", n); }},
        {"(.....) then (?1)... into one long group",
         {500, 1000, 1720, 2000, 2400, 2500},
         [](int n) { return L"(" + Repeated(L".", 20'000) + L")" + Repeated(L"(?1)", n); }},
        {"(?<g>.....) then (?&g)... into one named group",
         {1720, 2500},
         [](int n) { return L"(?<g>" + Repeated(L".", 20'000) + L")" + Repeated(L"(?&g)", n); }},
        {"(.....)(?:(?1)|...) alternative recursions",
         {1720, 2500},
         [](int n) {
             return L"(" + Repeated(L".", 20'000) + L")(?:(?1)" + Repeated(L"|(?1)", n - 1) + L")";
         }},
        {"(?1)...(.....) recursions first",
         {1720, 2500},
         [](int n) { return Repeated(L"(?1)", n) + L"(" + Repeated(L".", 20'000) + L")"; }},
        {"\\Q(?<(?<...\\E marks of names quoted, never closed",
         {10000, 33000},
         [](int n) { return L"\\Q" + Repeated(L"(?<", n) + L"\\E"; }},
        {"(?#(?<(?<...) marks of names in a comment, never closed",
         {10000, 33000},
         [](int n) { return L"(?#" + Repeated(L"(?<", n) + L")x"; }},
        {"[(?<]...> marks of names in sets, closed once",
         {5000, 20000},
         [](int n) { return Repeated(L"[(?<]", n) + L">"; }},
        {"\\Q(?'a'...\\E then (?<nK>a)... quoted names alike before named groups",
         {1000, 3000},
         [](int n) {
             std::wstring result = L"\\Q" + Repeated(L"(?'a'", 3 * n) + L"\\E";
             for (int i = 0; i < n; ++i) {
                 result += L"(?<n" + std::to_wstring(i) + L">a)";
             }
             return result;
         }},
        {"(?|(?<nK>)|...) names in a branch reset",
         {1000, 3000, 9000},
         [](int n) {
             std::wstring result = L"(?|";
             for (int i = 0; i < n; ++i) {
                 result += (i ? L"|(?<n" : L"(?<n") + std::to_wstring(i) + L">)";
             }
             return result + L")";
         }},
        {"x[a-b...] one set of many ranges",
         {1000, 10000, 33000},
         [](int n) { return L"x[" + Repeated(L"a-b", n) + L"]"; }},
        {"x[[=a=]...] one set of many equivalents",
         {1000, 10000, 19000},
         [](int n) { return L"x[" + Repeated(L"[=a=]", n) + L"]"; }},
        {"x[[=\u00e9=]...] one set of many equivalents of \u00e9",
         {1000, 10000, 19000},
         [](int n) { return L"x[" + Repeated(L"[=\u00e9=]", n) + L"]"; }},
        {"x[[=\u0436=]...] one set of many equivalents of \u0436",
         {1000, 19000},
         [](int n) { return L"x[" + Repeated(L"[=\u0436=]", n) + L"]"; }},
        {"x[[=a=][=\u00e9=]...] one set of many equivalents, two of each",
         {1000, 19000},
         [](int n) { return L"x[" + Repeated(L"[=a=][=\u00e9=]", n / 2) + L"]"; }},
        {"x[[.hyphen.]...] one set of many collating names",
         {1000, 10000},
         [](int n) { return L"x[" + Repeated(L"[.hyphen.]", n) + L"]"; }},
        {"(?:...(?:5,000 letters)*...)* nested repeats",
         {50, 100, 200, 399},
         [](int n) { return Repeated(L"(?:", n) + std::wstring(5000, L'a') + Repeated(L")*", n); }},
        {"(?:...(?:a 20,000-letter word list)...) nested",
         {25, 50, 100, 200},
         [](int n) { return Repeated(L"(?:", n) + Words(2500) + Repeated(L")", n); }},
        {"\\b(?:[Ww]ord|...)\\b words led by both cases",
         {500, 1000, 2000},
         [](int n) {
             std::wstring words;
             for (int i = 100; i < 100 + n; ++i) {
                 words += (i > 100 ? L"|[Ww]ord" : L"[Ww]ord") + std::to_wstring(i);
             }
             return L"\\b(?:" + words + L")\\b";
         }},
        {"(?:[a\u00e0]|[b\u00e1]|...)+ sets of two letters",
         {500, 1000, 2000},
         [](int n) {
             std::wstring result = L"(?:";
             for (int i = 0; i < n; ++i) {
                 result += std::wstring(i ? L"|[" : L"[") + static_cast<wchar_t>(L'a' + i % 26) +
                           static_cast<wchar_t>(0xe0 + i % 32) + L"]";
             }
             return result + L")+";
         }},
        {"\\R repeated", {200, 800}, [](int n) { return Repeated(L"\\R", n); }},
        {"\\b(?:word|...)\\b whole words",
         {100, 300, 1000},
         [](int n) { return L"\\b(?:" + Words(n) + L")\\b"; }},
        {". alone, what every pattern costs", {1}, [](int n) { return Repeated(L".", n); }},
        {"\\d\\W repeated", {1000, 10000, 24990}, [](int n) { return Repeated(L"\\d\\W", n); }},
        {"\\h repeated", {10000, 49990}, [](int n) { return Repeated(L"\\h", n); }},
        {"\\w repeated", {49990}, [](int n) { return Repeated(L"\\w", n); }},
        {"\\p{L} repeated", {20000}, [](int n) { return Repeated(L"\\p{L}", n); }},
        {"[[:alpha:]] repeated", {9000}, [](int n) { return Repeated(L"[[:alpha:]]", n); }},
        {"[\\d\\w] repeated", {16000}, [](int n) { return Repeated(L"[\\d\\w]", n); }},
        {"\\\u00e9 repeated", {10000, 49000}, [](int n) { return Repeated(L"\\\u00e9", n); }},
        {"\\x{e9} repeated", {16000}, [](int n) { return Repeated(L"\\x{e9}", n); }},
        {R"(\t\n\e repeated)", {16000}, [](int n) { return Repeated(LR"(\t\n\e)", n); }},
        {"\\Qa\\E repeated", {20000}, [](int n) { return Repeated(L"\\Qa\\E", n); }},
        {"(a)\\1... back-references", {30000}, [](int n) { return L"(a)" + Repeated(L"\\1", n); }},
        {"(?<=\\S...) look-behind of class escapes",
         {10000, 49990},
         [](int n) { return L"(?<=" + Repeated(L"\\S", n) + L")"; }},
        {"(?<=\\D...) look-behind of class escapes",
         {49990},
         [](int n) { return L"(?<=" + Repeated(L"\\D", n) + L")"; }},
        {"(?<=\\W...) look-behind of class escapes",
         {49990},
         [](int n) { return L"(?<=" + Repeated(L"\\W", n) + L")"; }},
        {".... wild cards", {99990}, [](int n) { return Repeated(L".", n); }},
        {"(?<=....) look-behind of wild cards",
         {49990, 99990},
         [](int n) { return L"(?<=" + Repeated(L".", n) + L")"; }},
        {"(?=a) repeated", {10000, 16000}, [](int n) { return Repeated(L"(?=a)", n); }},
        {"() repeated", {10000, 49990}, [](int n) { return Repeated(L"()", n); }},
        {"a pattern of plain letters",
         {10000, 30000, 100000, 100001},
         [](int n) { return std::wstring(static_cast<std::size_t>(n), L'a'); }},
    };
    Header("Costly families");
    for (const Family& family : families) {
        for (const int size : Chosen(family.name) ? family.sizes : std::vector<int>{}) {
            Row(family.name, size, family.make(size));
        }
    }
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

std::vector<std::wstring> Ordinary()
{
    std::vector<std::wstring> patterns;
    for (const std::string& pattern : OrdinaryPatterns()) {
        patterns.push_back(Wide(pattern));
    }
    return patterns;
}

void OrdinaryRows()
{
    if (!Chosen("ordinary")) {
        return;
    }
    Header("Ordinary patterns");
    const std::vector<std::wstring> patterns = Ordinary();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        Row(("#" + std::to_string(i + 1)).c_str(), static_cast<int>(patterns[i].size()), patterns[i]);
    }
}

double ThreadTimeNs()
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;
}

// The patterns of one document, compiled against one budget as a document's are, until it is spent: how many
// compiled, what they were charged (the guard's estimate of Boost and of its own reading) and how long it
// took. Where the document loads whole, also how many times slower a thread would have to be for the clock to
// stop it: at each pattern, its rule against the processor time taken so far times that factor.
void Document(const char* what, const std::vector<std::wstring>& patterns)
{
    if (!Chosen("documents") && !Chosen(what)) {
        return;
    }
    CRegexBudget budget;
    std::size_t compiled = 0;
    const double whole = budget.LeftNanoseconds();
    double left = whole;
    bool byClock = false;
    double slowest = 1e9;
    double chargedAtRead = 0;
    int sinceRead = 0;
    const double start = NowMs();
    const double threadStart = ThreadTimeNs();
    try {
        for (; compiled < patterns.size(); ++compiled) {
            CompileRegex(patterns[compiled], /*caseSensitive=*/false, &budget);
            // Once the clock stops the document, nothing is left.
            const double now = budget.LeftNanoseconds();
            byClock = now <= 0;
            left = byClock ? left : now;
            // The thread's time is read about as often as the clock reads it, as each read takes long.
            const double charged = whole - left;
            if (charged >= whole / 3 && (charged - chargedAtRead >= 1e6 || ++sinceRead >= 64)) {
                chargedAtRead = charged;
                sinceRead = 0;
                const double taken = ThreadTimeNs() - threadStart;
                slowest = taken > 0
                              ? std::min(slowest,
                                         std::max(800e6, CRegexBudget::kClockOverEstimates * charged) / taken)
                              : slowest;
            }
        }
    } catch (const boost::regex_error&) {
    }
    std::printf("%-60s %6zu of %6zu compiled, charged %7.1f ms, %7.1f ms in all%s", what, compiled,
                patterns.size(), (whole - left) / 1e6, NowMs() - start,
                byClock ? ", stopped by the clock" : "");
    if (compiled == patterns.size() && slowest < 1e9) {
        std::printf(", the clock stops it only on a thread %.1f times slower", slowest);
    }
    std::printf("\n");
}

void Documents()
{
    std::printf("\nDocuments\n\n");
    std::wstring costly = L"(?:";
    for (int i = 0; i < 400; ++i) {
        costly += (i ? L"|[a-" : L"[a-") + std::wstring(1, static_cast<wchar_t>(L'b' + i % 24)) + L"]" +
                  std::to_wstring(i);
    }
    costly += L")+";
    Document("copies of (?:[a-z]x|...)+ of 400 sets with a range", std::vector<std::wstring>(100, costly));
    Document("77 sets of 19,000 equivalents of \u00e9",
             std::vector<std::wstring>(77, L"x[" + Repeated(L"[=\u00e9=]", 19000) + L"]"));
    Document("77 sets of 19,000 equivalents of a",
             std::vector<std::wstring>(77, L"x[" + Repeated(L"[=a=]", 19000) + L"]"));
    std::vector<std::wstring> lists;
    for (int id = 1; id <= 130; ++id) {
        std::wstring words;
        for (int word = 0; word < 300; ++word) {
            words += (word ? L"|term" : L"term") + std::to_wstring(id * 1000 + word);
        }
        lists.push_back(L"\\b(?:" + words + L")\\b");
    }
    Document("130 lists of 300 whole words", lists);
    for (int id = 131; id <= 170; ++id) {
        std::wstring words;
        for (int word = 0; word < 300; ++word) {
            words += (word ? L"|term" : L"term") + std::to_wstring(id * 1000 + word);
        }
        lists.push_back(L"\\b(?:" + words + L")\\b");
    }
    std::vector<std::wstring> translation = Ordinary();
    translation.insert(translation.end(), lists.begin(), lists.end());
    Document("the 60 ordinary patterns and 170 lists of 300 whole words", translation);
    Document("385,000 patterns .", std::vector<std::wstring>(385'000, L"."));
    Document("30 look-behinds of 49,990 \\W",
             std::vector<std::wstring>(30, L"(?<=" + Repeated(L"\\W", 49'990) + L")"));
}

} // namespace

int main(int argc, char** argv)
{
    g_only = argc > 1 ? argv[1] : "";
    try {
        CostlyFamilies();
        OrdinaryRows();
        Documents();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
