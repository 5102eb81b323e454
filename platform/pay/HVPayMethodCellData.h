#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One pay channel of the pay page.
struct HVPayMethodCellData {
    std::string icon; // image name in the SDK resource bundle
    std::string name;
    bool recommend = false;
    bool selected = false;
    int64_t payType = 0;        // 0 Alipay, 1 WeChat H5, 3 UnionPay, 4 voucher, 5 platform coin
    std::string payTypeString;  // the order's "payType"

    bool isRecommend() const { return recommend; }
    bool isSelected() const { return selected; }
};

// The five channels in the pay page's order, Alipay chosen and recommended.
std::vector<std::shared_ptr<HVPayMethodCellData>> hv_payMethodRows();
