#pragma once

#include <string>

// One purchase as the game asks for it, handed to the pay page. All texts.
struct HVProductPayInfo {
    std::string roleId;
    std::string serviceId; // the game server's id
    std::string productName;
    std::string productDesc;
    std::string money;  // yuan, as decimal text
    std::string attach; // the channel's own order id, passed through to the order
};
