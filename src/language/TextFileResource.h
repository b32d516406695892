#pragma once

#include <windows.h>

#include <string>

/// The language document that a build may carry in its module; E_FAIL when this one carries none. A resource
/// that cannot be loaded gives S_OK and leaves `out` as it was.
HRESULT LoadTextFileResource(std::string* out);
