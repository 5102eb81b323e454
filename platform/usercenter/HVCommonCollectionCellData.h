#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The kind of a row of the settings and agreement lists.
enum class HVCommonCellType : int64_t {
    Information = 0, // shows its content, does nothing
    WebPage = 1,     // opens urlPath below the platform's API base
    GameBox = 2,     // a feature of the companion game-box app
    PanelPage = 3,   // a page of this panel
};

// One row of the settings and agreement lists. The settings page also tells
// its rows apart by their names.
struct HVCommonCollectionCellData {
    std::string name;
    // The detail text at the right; none shows nothing.
    std::optional<std::string> content;
    HVCommonCellType type = HVCommonCellType::Information;
    // For a web page: its path, query included, below the API base.
    std::string urlPath;
    bool showArrow = false;

    bool isShowArrow() const { return showArrow; }
};
