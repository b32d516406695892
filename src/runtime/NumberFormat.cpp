#include "runtime/Text.h"

#include <fennick/NumberFormat.h>

#include <array>
#include <iterator>

namespace {

std::wstring GetLocaleText(LCTYPE type)
{
    std::array<wchar_t, 100> text{};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text.data(), text.size()) > 0 ? text.data() : L"";
}

// "3;2;0" gives 32.
UINT ParseGrouping(const std::wstring& text)
{
    UINT grouping = 0;
    for (const wchar_t c : text) {
        if (c >= L'1' && c <= L'9') {
            grouping = grouping * 10 + static_cast<UINT>(c - L'0');
        }
    }
    return grouping;
}

} // namespace

CNumberFormatStruct::CNumberFormatStruct()
{
    GetLocaleText(LOCALE_SDECIMAL).copy(decimalSeparator, std::size(decimalSeparator) - 1);
    GetLocaleText(LOCALE_SMONTHOUSANDSEP).copy(thousandsSeparator, std::size(thousandsSeparator) - 1);
    format = {
        .NumDigits = 0,
        .LeadingZero = static_cast<UINT>(ParseDecimal(GetLocaleText(LOCALE_ILZERO))),
        .Grouping = ParseGrouping(GetLocaleText(LOCALE_SGROUPING)),
        .lpDecimalSep = decimalSeparator,
        .lpThousandSep = thousandsSeparator,
        .NegativeOrder = static_cast<UINT>(ParseDecimal(GetLocaleText(LOCALE_INEGNUMBER))),
    };
}
