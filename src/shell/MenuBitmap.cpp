#include "shell/MenuBitmap.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/ScopeExit.h"
#include "shell/resources/ResourceIds.h"

#include <uxtheme.h>

namespace {

void DiscardPaint(HPAINTBUFFER paint)
{
    EndBufferedPaint(paint, FALSE);
}

using UniqueDC = Unique<HDC, DeleteDC>;
using UniqueIcon = Unique<HICON, DestroyIcon>;
using UniquePaint = Unique<HPAINTBUFFER, DiscardPaint>;

UniqueBitmap CreateAlphaBitmap(HDC dc, int width, int height)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    return UniqueBitmap(CreateDIBSection(dc, &format, DIB_RGB_COLORS, &pixels, nullptr, 0));
}

void PaintIcon(HDC target, HICON icon, int width, int height)
{
    const RECT area{0, 0, width, height};
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BP_PAINTPARAMS parameters{sizeof(parameters), BPPF_ERASE, nullptr, &blend};

    HDC buffer = nullptr;
    UniquePaint paint(BeginBufferedPaint(target, &area, BPBF_DIB, &parameters, &buffer));
    ThrowUnless(paint, E_FAIL, L"Starting paint");
    ThrowUnless(DrawIconEx(buffer, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL), E_FAIL,
                L"Drawing icon into buffer");
    EndBufferedPaint(paint.Detach(), TRUE);
}

} // namespace

UniqueBitmap CreateMenuBitmapFromIcon(HICON icon, int width, int height) noexcept
{
    UniqueBitmap finished;
    CatchAndReport([&] {
        ThrowUnless(icon, E_FAIL, L"Checking we have a valid icon");
        const UniqueDC dc(CreateCompatibleDC(nullptr));
        ThrowUnless(dc, E_FAIL, L"Create mem dc");
        UniqueBitmap bitmap = CreateAlphaBitmap(dc.Get(), width, height);
        ThrowUnless(bitmap, E_FAIL, L"Creating bitmap");

        HGDIOBJ previous = SelectObject(dc.Get(), bitmap.Get());
        const ScopeExit deselect([&] { SelectObject(dc.Get(), previous); });
        PaintIcon(dc.Get(), icon, width, height);
        finished = std::move(bitmap);
    });
    return finished;
}

UniqueBitmap LoadMenuBitmap() noexcept
{
    const int size = GetSystemMetrics(SM_CYMENUCHECK);
    const UniqueIcon icon(static_cast<HICON>(
        LoadImageW(g_ModuleInstance, MAKEINTRESOURCEW(IDI_MENU), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    return icon ? CreateMenuBitmapFromIcon(icon.Get(), size, size) : UniqueBitmap();
}
