#pragma once

// The classes that this library serves, which are the free edition's; resources/TypeLibrary.idl names them
// too. The registrar compares the texts byte for byte with what is stored, so their letter case must stay.

#include <windows.h>

inline constexpr CLSID CLSID_TobriskContextMenu{
    0x2AE9D6D8, 0xE348, 0x4853, {0xB2, 0x66, 0xC7, 0x88, 0x44, 0xD3, 0x1B, 0x97}};
inline constexpr wchar_t kContextMenuClsidText[] = L"{2AE9D6D8-E348-4853-B266-C78844D31B97}";

inline constexpr CLSID CLSID_TobriskSearchF3{
    0x85C9DB16, 0x26D3, 0x404c, {0xB7, 0x20, 0x3E, 0x40, 0xCC, 0x32, 0x23, 0x8C}};
inline constexpr wchar_t kSearchF3ClsidText[] = L"{85C9DB16-26D3-404c-B720-3E40CC32238C}";
