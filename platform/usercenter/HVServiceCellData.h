#pragma once

#include <cstdint>
#include <string>

// The kinds of customer-service rows, in the order the page lists them.
enum HVServiceType : int64_t {
    HVServiceTypeQQ = 1,
    HVServiceTypeQQGroup = 2,
    HVServiceTypeWeChat = 3,
    HVServiceTypeComplaint = 4,
};

// One row of the customer-service page: its kind, the value it shows and
// acts on (empty for the complaint row) and the key a QQ group's link
// carries. No reply names a group key, so it stays empty.
struct HVServiceCellData {
    int64_t serviceType = 0;
    std::string service;
    std::string qunkeyios;

    // The row's title and the name of its icon in the SDK's resources; both
    // empty for a kind outside 1 to 4.
    static std::string titleForType(int64_t serviceType);
    static std::string iconForType(int64_t serviceType);
};
