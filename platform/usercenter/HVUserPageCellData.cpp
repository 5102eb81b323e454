/*
 * Turns the feature switches into grid entries by walking a constant table that pairs each switch
 * with a ready-made entry. Table order is grid order, so moving a row moves its tile.
 */
#include "platform/usercenter/HVUserPageCellData.h"

namespace {

struct HVUserPageMenuRow {
    // A pointer to member, so one loop can test a different switch for each row.
    bool HVFeature::*feature;
    HVUserPageCellData data;
};

const HVUserPageMenuRow kUserPageMenuRows[] = {
    { &HVFeature::altAccountManage, { "小号管理", "#DA4276", "main_account", HVUserPageCellData::kAccountManagement } },
    { &HVFeature::continuousClick, { "连点器", "#DB7035", "main_touch", HVUserPageCellData::kContinuousClick } },
    { &HVFeature::openApp, { "打开盒子", "#CF5A5A", "main_appbox", HVUserPageCellData::kOpenApp } },
    { &HVFeature::RealName, { "实名认证", "#8766BF", "main_realname", HVUserPageCellData::kRealName } },
    { &HVFeature::activityNotice, { "活动公告", "#07C7B4", "main_notice", HVUserPageCellData::kActivityNotice } },
    { &HVFeature::moreGame, { "更多游戏", "#44A2E7", "main_game", HVUserPageCellData::kMoreGame } },
};

} // namespace

std::vector<std::shared_ptr<HVUserPageCellData>> HVUserPageCellData::menusForFeature(const HVFeature& feature)
{
    std::vector<std::shared_ptr<HVUserPageCellData>> menus;
    for (const auto& row : kUserPageMenuRows) {
        // The entry is copied out of the table, so a caller that changes it leaves the table as it
        // was.
        if (feature.*row.feature)
            menus.push_back(std::make_shared<HVUserPageCellData>(row.data));
    }
    return menus;
}
