#pragma once

// Standard base64 in lines of 76 characters, each ended by CR LF, the last one too.

#include <fennick/ByteList.h>
#include <fennick/Stream.h>

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

HRESULT Base64EncodeStream(INTERNAL_IFC::IQXStream* in, int length, INTERNAL_IFC::IQXStream* out);

/// Skips whatever is outside the alphabet, and stops after a padded group. S_FALSE when the text ends in
/// skipped bytes; E_FAIL when it ends inside a group or a group starts with padding.
HRESULT Base64DecodeStream(INTERNAL_IFC::IQXStream* in, int length, INTERNAL_IFC::IQXStream* out);

/// Empty for no bytes. These three throw when memory runs out.
std::string BytesToBase64(const void* data, int length);
std::string ByteListToBase64(const CT_BYTELIST& bytes);

/// An empty pointer for a text that does not decode, which is reported.
std::shared_ptr<CT_BYTELIST> Base64ToBytes(std::string_view text);
