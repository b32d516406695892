#pragma once

// Where the main application is, and the command line that it is started with.

#include <fennick/ConfigData.h>

#include <windows.h>

#include <string>

/// The main executable of whichever edition is installed. `out` is unchanged after a failure.
HRESULT GetAppFullPath(std::wstring* out);

/// 0, 1 or 2; any other stored value counts as 0.
int GetSingleInstanceMode(INTERNAL_IFC::IConfigDataMgr& config);

/// The switches that ask for a search of `text`. Less its trailing backslashes and blanks, the text arrives
/// as one argument whatever it holds.
std::wstring BuildSearchParameters(int singleInstanceMode, const std::wstring& text, bool addFile);

/// What a command line too long for the system to start fails with.
inline const HRESULT kCommandLineTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

/// Throws kCommandLineTooLong unless the line that starts the program with the parameters can be started.
void CheckCommandLineLength(const std::wstring& program, const std::wstring& parameters);

/// Has the shell start the program, and throws when it did not. Messages may be dispatched meanwhile.
void StartThroughShell(const std::wstring& program, const std::wstring& parameters);
