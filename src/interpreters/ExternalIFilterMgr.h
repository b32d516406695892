#pragma once

#include <windows.h>

#include <oleauto.h>
#include <unknwn.h>

/// {1D632CBF-9D6A-40ED-A5EB-58D613803FF2}
inline constexpr IID IID_IExternalIFilterMgr{
    0x1D632CBF, 0x9D6A, 0x40ED, {0xA5, 0xEB, 0x58, 0xD6, 0x13, 0x80, 0x3F, 0xF2}};

/// The IFilter tester in the suite's extension library, as far as this library calls it.
struct IExternalIFilterMgr : IUnknown {
    /// `works` becomes non-zero when the file's filter works.
    virtual HRESULT STDMETHODCALLTYPE TestFilter(BSTR path, VARIANT_BOOL* works) = 0;
};
