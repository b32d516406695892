#pragma once

#include "runtime/FunctionRef.h"

#include <string>
#include <string_view>

/// Gives a configuration file a new text. The caller holds the file's mutex. Throws CP_E_SAVE.
///
/// The text is written beside the file and then takes its name, its access list and its attributes, so that
/// after a failure, a full disk or a kill at any moment the file holds the whole old text or the whole new
/// one. Only where that cannot be done is the file written in place, which is still safe against a full disk.
/// What stands beside the file is never deleted or followed, but for what a killed save of the same file
/// left behind, of which each save clears a few: the time that a save spends on them is bounded, however many
/// stand there. `checkFirst` runs once the new text is ready, just before the file is replaced, and may throw
/// to leave the file as it is.
void ReplaceConfigFile(const std::wstring& path, std::string_view text, FunctionRef<void()> checkFirst);

/// Copies a file, byte for byte, under the name `copy`, the way that a file is given a new text: whatever
/// that name stood for, a link or a hard link included, is replaced by the new file, never written through,
/// so that nothing outside the folder changes. A folder, a read-only file, or (where links report what they
/// lead to, as under Wine) a link to either is left as it is, and the copy then takes a name that nothing
/// has: `copy` with a dot and 16 hexadecimal digits put before its extension. Returns the name that the copy
/// took. The copy takes the source's attributes and access list. The caller holds the source's mutex. Throws
/// CP_E_SAVE when no copy could be made, and CP_E_OPEN or CP_E_SHORT_READ when the source cannot be read
/// whole; nothing is left behind then.
std::wstring CopyConfigFile(const std::wstring& source, const std::wstring& copy);
