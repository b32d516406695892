#pragma once

/// Sets a count or position that the caller may have declined by passing null.
template <typename Output, typename Value>
void SetIfWanted(Output* output, Value value)
{
    if (output) {
        *output = static_cast<Output>(value);
    }
}
