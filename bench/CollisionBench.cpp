// Names that anyone can write so that they share one hash, against random names of the same length.
//
// libstdc++ hashes a text with MurmurHash64A under a fixed seed. Each 8-byte word w of it enters the state h
// as h = (h ^ d(w)) * m, where d(w) = Mix(w * m) * m. Two blocks of two words whose d differ, word by word,
// in the top bit alone leave the same state: the first difference passes the multiplication unchanged and
// the second cancels it. So n positions that each hold one of two such blocks give 2^n names of one hash.

#include "Goals.h"
#include "runtime/Encoding.h"
#include "store/DataMgr.h"
#include "support/Sandbox.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kPositions = 14;
constexpr int kNames = 1 << kPositions;
constexpr std::size_t kUnitsPerWord = 4;
// Whole words, so that every block meets the hash's state on its own.
constexpr std::wstring_view kPrefix = L"Item";

constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t kTopBit = 1ULL << 63U;

// The inverse of multiplying by kMultiplier, modulo 2^64, by Newton's iteration.
constexpr std::uint64_t InverseOfMultiplier()
{
    std::uint64_t inverse = kMultiplier;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - kMultiplier * inverse;
    }
    return inverse;
}

// Its own inverse, since the shift is more than half the width.
constexpr std::uint64_t Mix(std::uint64_t v)
{
    return v ^ (v >> 47U);
}

constexpr std::uint64_t Spread(std::uint64_t word)
{
    return Mix(word * kMultiplier) * kMultiplier;
}

constexpr std::uint64_t Unspread(std::uint64_t spread)
{
    return Mix(spread * InverseOfMultiplier()) * InverseOfMultiplier();
}

static_assert(Unspread(Spread(0x0123456789abcdefULL)) == 0x0123456789abcdefULL);

using Word = std::array<wchar_t, kUnitsPerWord>;

// Whatever a tag may hold and UTF-8 keeps as it is: no ASCII, no surrogate, no non-character.
bool IsNameUnit(std::uint64_t unit)
{
    return (unit >= 0x100 && unit < 0xd800) || (unit >= 0xe000 && unit <= 0xfffd);
}

std::uint64_t ToInteger(const Word& word)
{
    std::uint64_t value = 0;
    std::memcpy(&value, word.data(), sizeof(value));
    return value;
}

bool IsNameWord(std::uint64_t value)
{
    for (std::size_t i = 0; i < kUnitsPerWord; ++i) {
        if (!IsNameUnit((value >> (16 * i)) & 0xffffU)) {
            return false;
        }
    }
    return true;
}

Word ToWord(std::uint64_t value)
{
    Word word{};
    std::memcpy(word.data(), &value, sizeof(value));
    return word;
}

Word RandomWord(std::mt19937_64& random)
{
    std::uniform_int_distribution<std::uint64_t> unit(0x100, 0xfffd);
    Word word{};
    for (wchar_t& c : word) {
        do {
            c = static_cast<wchar_t>(unit(random));
        } while (!IsNameUnit(static_cast<std::uint64_t>(c)));
    }
    return word;
}

// A random word, and the one whose spread differs from its own in the top bit alone.
std::pair<Word, Word> TwinWords(std::mt19937_64& random)
{
    for (;;) {
        const Word word = RandomWord(random);
        if (const std::uint64_t twin = Unspread(Spread(ToInteger(word)) ^ kTopBit); IsNameWord(twin)) {
            return {word, ToWord(twin)};
        }
    }
}

std::vector<std::wstring> CollidingNames()
{
    std::mt19937_64 random(1);
    std::vector<std::array<std::wstring, 2>> blocks;
    for (int i = 0; i < kPositions; ++i) {
        const auto [first, firstTwin] = TwinWords(random);
        const auto [second, secondTwin] = TwinWords(random);
        std::array<std::wstring, 2>& block = blocks.emplace_back();
        block[0].append(first.begin(), first.end()).append(second.begin(), second.end());
        block[1].append(firstTwin.begin(), firstTwin.end()).append(secondTwin.begin(), secondTwin.end());
    }
    std::vector<std::wstring> names;
    for (int i = 0; i < kNames; ++i) {
        std::wstring& name = names.emplace_back(kPrefix);
        for (std::size_t position = 0; position < blocks.size(); ++position) {
            name += blocks[position][(static_cast<unsigned>(i) >> position) & 1U];
        }
        Require(std::hash<std::wstring>()(name) == std::hash<std::wstring>()(names.front()),
                "crafting names");
    }
    return names;
}

std::vector<std::wstring> RandomNames()
{
    std::mt19937_64 random(2);
    std::vector<std::wstring> names;
    for (int i = 0; i < kNames; ++i) {
        std::wstring& name = names.emplace_back(kPrefix);
        for (int word = 0; word < 2 * kPositions; ++word) {
            const Word units = RandomWord(random);
            name.append(units.begin(), units.end());
        }
    }
    return names;
}

std::string ItemsOfOneSection(const std::vector<std::wstring>& names)
{
    std::string xml = R"(<cfg ver="2"><section name="s">)";
    for (const std::wstring& name : names) {
        xml += '<';
        AppendUtf8(xml, name);
        xml += R"( n="1"/>)";
    }
    return xml + "</section></cfg>";
}

std::string SectionsOfOneItem(const std::vector<std::wstring>& names)
{
    std::string xml = R"(<cfg ver="2">)";
    for (const std::wstring& name : names) {
        xml += R"(<section name=")";
        AppendUtf8(xml, name);
        xml += R"("><a n="1"/></section>)";
    }
    return xml + "</cfg>";
}

template <auto Names, auto Layout>
void Load(benchmark::State& state)
{
    const std::vector<std::wstring> names = Names();
    const std::string xml = Layout(names);
    for ([[maybe_unused]] const auto iteration : state) {
        CDataMgr document;
        Require(document.LoadXml(xml) == S_OK &&
                    (document.ItemExists(L"s", names.back()) || document.SectionExists(names.back())),
                "loading");
    }
}

const TimeRatio
    kCollidingItems({"LoadXml, 16,384 item names of one std::hash", Load<CollidingNames, ItemsOfOneSection>},
                    {"LoadXml, 16,384 random item names", Load<RandomNames, ItemsOfOneSection>}, 1.2);
const TimeRatio kCollidingSections(
    {"LoadXml, 16,384 section names of one std::hash", Load<CollidingNames, SectionsOfOneItem>},
    {"LoadXml, 16,384 random section names", Load<RandomNames, SectionsOfOneItem>}, 1.2);

} // namespace
