#pragma once

#include "runtime/Handles.h"

#include <windows.h>

using UniqueBitmap = Unique<HBITMAP, DeleteObject>;

/// The icon as a 32-bit bitmap with premultiplied alpha, the form in which menus show transparency. Empty
/// after a failure, which is reported.
UniqueBitmap CreateMenuBitmapFromIcon(HICON icon, int width, int height) noexcept;

/// The library's icon at the size of a menu's check mark; empty when it cannot be had.
UniqueBitmap LoadMenuBitmap() noexcept;
