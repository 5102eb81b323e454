/*
 * Maps a row's kind to its title and its icon name, one switch for each. A new kind needs a case
 * in both; a kind missing from one gets an empty string there, which the cell shows as blank.
 */
#include "platform/usercenter/HVServiceCellData.h"

std::string HVServiceCellData::titleForType(int64_t serviceType)
{
    switch (serviceType) {
    case HVServiceTypeQQ:
        return "QQ";
    case HVServiceTypeQQGroup:
        return "QQ群";
    case HVServiceTypeWeChat:
        return "微信";
    case HVServiceTypeComplaint:
        return "投诉反馈";
    default:
        return {};
    }
}

std::string HVServiceCellData::iconForType(int64_t serviceType)
{
    switch (serviceType) {
    case HVServiceTypeQQ:
        return "service_qq";
    case HVServiceTypeQQGroup:
        return "service_qqgroup";
    case HVServiceTypeWeChat:
        return "service_wechat";
    case HVServiceTypeComplaint:
        return "service_feedback";
    default:
        return {};
    }
}
