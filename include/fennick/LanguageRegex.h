#pragma once

// The regular expressions of the user's language. Include Boost.Regex through this header only: under GCC it
// would otherwise turn its Windows traits off, and with them case folding and collation beyond ASCII.

#include <windows.h>

#include <memory>
#include <type_traits>

#define BOOST_REGEX_USE_WIN32_LOCALE
#include <boost/regex/config.hpp>
#undef BOOST_REGEX_NO_W32
#include <boost/regex.hpp>

static_assert(std::is_base_of_v<boost::w32_regex_traits<wchar_t>, boost::wregex::traits_type>,
              "Boost.Regex was included before this header");

namespace RES {

/// Any thread may call it.
class ILanguageRegexMgr {
public:
    virtual ~ILanguageRegexMgr() = default;

    /// The document's "regex" entry `id`, or else text `id` of string table 2 as a case-insensitive
    /// expression, which for an id above 0 is then kept even when a later document changes the text. Never
    /// empty. Throws boost::regex_error for a text that is no expression, or one too complex to compile
    /// safely.
    virtual std::shared_ptr<boost::wregex> GetRegex(int id) = 0;
};

} // namespace RES
