#pragma once

#include <fennick/LanguageRegex.h>

#include <memory>
#include <string_view>

/// Compiles Perl syntax with the user's collation. Throws boost::regex_error for a pattern that is malformed,
/// or so large or branching that compiling it could stall the thread or overflow its stack.
std::shared_ptr<boost::wregex> CompileRegex(std::wstring_view pattern, bool caseSensitive);
