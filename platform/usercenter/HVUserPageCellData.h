#pragma once

#include "platform/core/HVFeature.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of the user page's grid: its caption, its cell colour ("#"
// and six hexadecimal digits), the name of its icon in the SDK bundle and
// what a tap on it does (cellType).
struct HVUserPageCellData {
    std::string title;
    std::string colorHex;
    std::string imageName;
    int64_t cellType = 0;

    // What a tap on an entry does.
    static constexpr int64_t kAccountManagement = 0;
    static constexpr int64_t kRealName = 3;
    static constexpr int64_t kMoreGame = 4;
    static constexpr int64_t kActivityNotice = 5;
    static constexpr int64_t kOpenApp = 6;
    static constexpr int64_t kContinuousClick = 7;

    // The grid in its fixed order, one entry per switch that is on.
    static std::vector<std::shared_ptr<HVUserPageCellData>> menusForFeature(const HVFeature& feature);
};
