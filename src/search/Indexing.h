/*
 * Looks up list items by int index, giving null for an index out of range.
 */
#pragma once

// For lists that callers index with an int.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <typename Item>
bool HasIndex(const std::vector<Item>& items, int index)
{
    // cmp_less compares by value, without converting the signed index to unsigned.
    return index >= 0 && std::cmp_less(index, items.size());
}

template <typename Item>
std::shared_ptr<Item> ItemOrNull(const std::vector<std::shared_ptr<Item>>& items, int index)
{
    return HasIndex(items, index) ? items[static_cast<std::size_t>(index)] : nullptr;
}
