#pragma once

#include <windows.h>

/// Records the library's module and starts its managers. Call it once, before anything else.
void InitConfigLibModule(HINSTANCE module);
