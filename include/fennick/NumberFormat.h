#pragma once

#include <windows.h>

/// The user's way of writing whole numbers, ready for the system's GetNumberFormatW.
class CNumberFormatStruct {
public:
    /// For the library's own use; programs take the instance that CONFIGLIB::GetNumberFormatW hands out.
    CNumberFormatStruct();
    CNumberFormatStruct(const CNumberFormatStruct&) = delete;
    CNumberFormatStruct& operator=(const CNumberFormatStruct&) = delete;
    virtual ~CNumberFormatStruct() = default;

    wchar_t decimalSeparator[10]{};
    /// The locale's separator for money amounts.
    wchar_t thousandsSeparator[10]{};
    /// Points into the two buffers above.
    NUMBERFMTW format{};
};
