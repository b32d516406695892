#pragma once

#include <vector>

/// A growable array of bytes.
class CT_BYTELIST : public std::vector<unsigned char> {
public:
    using std::vector<unsigned char>::vector;
};
