#pragma once

#include <compare>
#include <cstddef>

namespace ui {

// The place of a row or item in a list: its section and its position in the
// section. Table views call the position a row, collection views an item.
struct IndexPath {
    size_t section = 0;
    size_t item = 0;

    size_t row() const { return item; }
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

} // namespace ui
