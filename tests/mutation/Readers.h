#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

/// One of the library's readers of outside data.
struct Reader {
    const char* name;
    /// Small valid inputs, which `read` must accept.
    std::vector<std::string> (*samples)();
    /// Reads the input and uses what it got. False when it was refused.
    bool (*read)(const std::string& input);
};

std::span<const Reader> AllReaders();

inline void PrintTo(const Reader& reader, std::ostream* out)
{
    *out << reader.name;
}
