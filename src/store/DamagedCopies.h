#pragma once

// A configuration whose content could not be loaded is about to be replaced. Its bytes are kept beside it
// first, under its name followed by ".bad", in place of the copy that an earlier reset kept, so that the
// user's settings can still be had by hand. Each function logs the copy, or why none could be made, and
// throws nothing.

#include <cstdint>
#include <string>

/// Copies the file, unless it has been written since its last-write time was `writeTimeSeen`: it is then no
/// longer the file that was found damaged. Where the name of the copy holds what may not be replaced (a
/// folder, a read-only file), the copy takes a name of its own beside it (see CopyConfigFile). False when no
/// copy could be made: the file must then stay as it is. Takes the file's mutex.
bool KeepDamagedFile(const std::wstring& path, std::uint64_t writeTimeSeen);

/// Copies a value of a key under the current user into a value of the same key and type. A missing value has
/// nothing to keep. The replacement goes ahead whatever happens here.
void KeepDamagedRegistryValue(const std::wstring& subKey, const std::wstring& valueName);
