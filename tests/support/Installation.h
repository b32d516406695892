#pragma once

#include <string>

/// Makes the linked library code believe that it lives in the sandbox's folder "app", by loading an empty DLL
/// from there and recording it as the library's module. Any other name than the usual one makes the copy
/// portable. Call it before anything asks for the installation folder, which it gives.
std::wstring InstallInSandbox(const std::wstring& libraryName = L"fennick.dll");
