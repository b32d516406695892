#include "store/Base64.h"

#include "runtime/Errors.h"
#include "stream/MemStream.h"
#include "stream/StringStream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

using INTERNAL_IFC::IQXStream;

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupsPerLine = 19;

constexpr unsigned char kPad = 64;
constexpr unsigned char kSkipped = 65;

// What each byte of a text stands for: six bits, or one of the two marks above.
constexpr auto kValues = [] {
    std::array<unsigned char, 256> values{};
    values.fill(kSkipped);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
    values['='] = kPad;
    return values;
}();

// Decodes the `length` bytes that `next` hands out one by one, handing `write` each group's bytes: fewer than
// 3 for a padded group, after which it stops.
template <typename Next, typename Write>
HRESULT Decode(int length, const Next& next, const Write& write)
{
    return CatchAndReport([&] {
        constexpr const wchar_t* kValidating = L"Validating BASE64 data processed correctly";

        std::array<unsigned char, 4> group{};
        std::size_t filled = 0;
        bool skipped = false;
        for (int taken = 0; taken < length; ++taken) {
            const unsigned char value = kValues[next()];
            skipped = value == kSkipped;
            if (skipped) {
                continue;
            }
            group[filled++] = value;
            if (filled == group.size()) {
                ThrowUnless(group[0] != kPad && group[1] != kPad, E_FAIL, kValidating);
                std::uint32_t bits = 0;
                for (const unsigned char sixBits : group) {
                    bits = bits << 6U | (sixBits & 0x3FU);
                }
                const std::array bytes{static_cast<unsigned char>(bits >> 16U),
                                       static_cast<unsigned char>(bits >> 8U),
                                       static_cast<unsigned char>(bits)};
                const int count = group[2] == kPad ? 1 : group[3] == kPad ? 2 : 3;
                write(bytes.data(), count);
                if (count < 3) {
                    return S_OK;
                }
                filled = 0;
            }
        }
        ThrowUnless(filled == 0, E_FAIL, kValidating);
        return skipped ? S_FALSE : S_OK;
    });
}

CMemStream StreamOver(const void* data, int length)
{
    CMemStream stream;
    stream.Write(data, length, nullptr);
    stream.Rewind();
    return stream;
}

// A lack of memory must not pass for bad data, which callers skip.
bool Succeeded(HRESULT hr)
{
    if (hr == CP_E_STD_EXCEPTION) {
        throw std::bad_alloc();
    }
    return SUCCEEDED(hr);
}

} // namespace

HRESULT Base64EncodeStream(IQXStream* in, int length, IQXStream* out)
{
    return CatchAndReport([&] {
        for (int remaining = length, groups = 1; remaining > 0; ++groups) {
            const int count = std::min(remaining, 3);
            std::array<unsigned char, 3> bytes{};
            ThrowIfFailed(in->Read(bytes.data(), count, nullptr), L"Reading input chars");
            remaining -= count;

            const auto bits = static_cast<std::uint32_t>(bytes[0] << 16U | bytes[1] << 8U | bytes[2]);
            const auto digit = [&](int i) {
                return i <= count ? kAlphabet[bits >> (18 - 6 * i) & 0x3FU] : '=';
            };
            const std::array text{digit(0), digit(1), digit(2), digit(3), '\r', '\n'};
            const bool endsLine = groups % kGroupsPerLine == 0 || remaining == 0;
            ThrowIfFailed(out->Write(text.data(), endsLine ? 6 : 4, nullptr), L"Writing output chars");
        }
    });
}

HRESULT Base64DecodeStream(IQXStream* in, int length, IQXStream* out)
{
    const auto next = [&] {
        unsigned char character = 0;
        ThrowIfFailed(in->Read(&character, 1, nullptr), L"Reading 64bit chunk");
        return character;
    };
    const auto write = [&](const unsigned char* bytes, int count) {
        ThrowIfFailed(out->Write(bytes, count, nullptr), L"Writing output to stream");
    };
    return Decode(length, next, write);
}

std::string BytesToBase64(const void* data, int length)
{
    CMemStream in = StreamOver(data, length);
    CStdStringStream out;
    return Succeeded(Base64EncodeStream(&in, in.GetSize(), &out)) ? out.GetText() : "";
}

std::string ByteListToBase64(const CT_BYTELIST& bytes)
{
    return BytesToBase64(bytes.data(), static_cast<int>(bytes.size()));
}

std::shared_ptr<CT_BYTELIST> Base64ToBytes(std::string_view text)
{
    // Straight from the text: through streams, a byte at a time, a setting of some megabytes took a tenth
    // of a second.
    auto bytes = std::make_shared<CT_BYTELIST>();
    bytes->reserve(text.size() / 4 * 3);
    std::size_t at = 0;
    const auto next = [&] { return static_cast<unsigned char>(text[at++]); };
    const auto write = [&](const unsigned char* group, int count) {
        bytes->insert(bytes->end(), group, group + count);
    };
    return Succeeded(Decode(static_cast<int>(text.size()), next, write)) ? bytes : nullptr;
}
