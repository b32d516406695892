#pragma once

// The library's own result codes. System codes pass through unchanged, and some operations succeed with a
// code other than S_OK: test results with SUCCEEDED and FAILED.

#include <windows.h>

constexpr HRESULT MakeLibraryError(WORD code)
{
    return static_cast<HRESULT>(0x80040000U | code);
}

/// Success: no master configuration was stored, so it was made from the defaults.
inline constexpr HRESULT CP_S_DEFAULTS_USED = 0x00040601;

/// A configuration was found corrupt.
inline constexpr HRESULT CP_E_CORRUPT = MakeLibraryError(0x0602);
/// A standard-library exception was caught.
inline constexpr HRESULT CP_E_STD_EXCEPTION = MakeLibraryError(0x0604);
/// An exception of unknown type was caught.
inline constexpr HRESULT CP_E_UNKNOWN_EXCEPTION = MakeLibraryError(0x0605);
/// An entry of the shell registration could not be opened, written or removed.
inline constexpr HRESULT CP_E_REGISTRATION = MakeLibraryError(0x0606);
/// A required stream, output or path is missing, or a text could not be converted to UTF-8.
inline constexpr HRESULT CP_E_BAD_ARGUMENT = MakeLibraryError(0x0608);
/// The thread-local storage slot could not be allocated or read.
inline constexpr HRESULT CP_E_THREAD_STORAGE = MakeLibraryError(0x060c);
/// An expected XML element, registry value or temporary folder is missing or cannot be written.
inline constexpr HRESULT CP_E_MISSING = MakeLibraryError(0x060d);
/// A read returned less data than required.
inline constexpr HRESULT CP_E_SHORT_READ = MakeLibraryError(0x060e);
/// Data does not parse, lacks an expected entry or fails a size check.
inline constexpr HRESULT CP_E_INVALID_DATA = MakeLibraryError(0x0612);
/// No language is loaded.
inline constexpr HRESULT CP_E_NO_LANGUAGE = MakeLibraryError(0x0613);
/// A folder or a file in it could not be deleted.
inline constexpr HRESULT CP_E_DELETE = MakeLibraryError(0x0617);
/// A file or kernel object could not be opened or created.
inline constexpr HRESULT CP_E_OPEN = MakeLibraryError(0x0618);
/// A configuration could not be saved.
inline constexpr HRESULT CP_E_SAVE = MakeLibraryError(0x0620);
/// A log file has no folder or no name.
inline constexpr HRESULT CP_E_NO_LOG_PATH = MakeLibraryError(0x0621);
/// An initialisation was asked for from inside itself.
inline constexpr HRESULT CP_E_REENTERED = MakeLibraryError(0x062a);

// File streams: the stream is not open, or the named system call failed.
inline constexpr HRESULT CP_E_FILE_NOT_OPEN = MakeLibraryError(0x0c01);
inline constexpr HRESULT CP_E_FILE_READ = MakeLibraryError(0x0c02);
inline constexpr HRESULT CP_E_FILE_WRITE = MakeLibraryError(0x0c03);
inline constexpr HRESULT CP_E_FILE_SEEK = MakeLibraryError(0x0c04);
inline constexpr HRESULT CP_E_FILE_SET_END = MakeLibraryError(0x0c05);
inline constexpr HRESULT CP_E_FILE_SIZE = MakeLibraryError(0x0c06);
inline constexpr HRESULT CP_E_FILE_OPEN = MakeLibraryError(0x0c07);
inline constexpr HRESULT CP_E_FILE_POSITION = MakeLibraryError(0x0c08);
