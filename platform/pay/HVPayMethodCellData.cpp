/*
 * Builds the list of pay channels from a fixed table, with new records at each call, so a
 * selection changed in one list leaves others alone.
 */
#include "platform/pay/HVPayMethodCellData.h"

std::vector<std::shared_ptr<HVPayMethodCellData>> hv_payMethodRows()
{
    struct Row {
        int64_t payType;
        const char* payTypeString;
        const char* name;
        const char* icon;
    };
    static const Row kRows[] = {
        { 0, "zfb", "支付宝", "aliPay" },
        { 1, "wx", "微信", "wePay" },
        { 3, "yl", "银联支付", "unionPay" },
        { 4, "djq", "代金券", "couponPay" },
        { 5, "ptb", "平台币", "coinPay" },
    };
    std::vector<std::shared_ptr<HVPayMethodCellData>> rows;
    for (const Row& row : kRows) {
        auto data = std::make_shared<HVPayMethodCellData>();
        data->payType = row.payType;
        data->payTypeString = row.payTypeString;
        data->name = row.name;
        data->icon = row.icon;
        // The list is empty only for the first table row. That row's code 0 is also the header
        // view's starting pay type.
        data->selected = rows.empty();
        data->recommend = rows.empty();
        rows.push_back(std::move(data));
    }
    return rows;
}
