#pragma once

/// Marks what fennick.dll exports. The exports pass standard-library types, so their callers must be built
/// with the same toolchain as the DLL.
#ifdef FENNICK_BUILDING
#define FENNICK_API __declspec(dllexport)
#else
#define FENNICK_API __declspec(dllimport)
#endif
