#pragma once

#include <string>
#include <string_view>

/// Gives a configuration file a new text. The caller holds the file's mutex. Throws CP_E_SAVE.
///
/// The text is written beside the file and then takes its name, its access list and its attributes, so that
/// after a failure, a full disk or a kill at any moment the file holds the whole old text or the whole new
/// one. Only where that cannot be done is the file written in place, which is still safe against a full disk.
void ReplaceConfigFile(const std::wstring& path, std::string_view text);
