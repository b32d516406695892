#pragma once

// A configuration whose content could not be loaded is about to be replaced. Its bytes are kept beside it
// first, under its name followed by ".bad", in place of the copy that an earlier reset kept, so that the
// user's settings can still be had by hand. Each function logs the copy, or why none could be made, and
// throws nothing.

#include "runtime/Files.h"
#include "runtime/Registry.h"

#include <cstddef>
#include <string>

/// Copies the file, unless it is no longer in the state `seen`: it is then no longer the file that was found
/// damaged. Where the name of the copy holds what may not be replaced (a folder, a read-only file), the copy
/// takes a name of its own beside it (see CopyConfigFile). True only when a copy of those bytes is there now;
/// otherwise the file must stay as it is. Takes the file's mutex.
bool KeepDamagedFile(const std::wstring& path, const FileState& seen);

/// The largest value that is kept: far beyond what a reader accepts, so that a value kept for being too large
/// is kept whole.
inline constexpr std::size_t kMaxKeptValueBytes = std::size_t{64} * 1024 * 1024;

/// Copies a value of a key under the current user into a value of the same key and type, unless it is no
/// longer in the state `seen`. True only when the copy was made; otherwise the value must stay as it is.
bool KeepDamagedRegistryValue(const std::wstring& subKey, const std::wstring& valueName,
                              const RegistryValueState& seen);
