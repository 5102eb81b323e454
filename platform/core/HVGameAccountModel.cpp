/*
 * Maps one alt account from JSON.
 */
#include "platform/core/HVGameAccountModel.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVGameAccountModel& model)
{
    // Cleared first so that nothing of the previous account stays in a reused model.
    model = {};
    hvMapText(json, "id", model.accountId);
    hvMapText(json, "username", model.username);
    hvMapText(json, "nickname", model.nickname);
    hvMapText(json, "show_username", model.show_username);
    hvMapText(json, "login_time", model.login_time);
    hvMapText(json, "sign", model.sign);
}
