#pragma once

#include <string>

// One text section of the gift detail page and its row height, computed
// once (0 until then) and kept for the life of the data.
struct HVGiftSubDetailCellData {
    std::string content;
    double cellHeight = 0;
};
