/*
 * Fills the two balances from a JSON reply and passes them on to a user record, each judged on its
 * own.
 */
#include "platform/core/HVPersonalAsset.h"

#include "platform/core/HVModelMapper.h"
#include "platform/core/HVUserInfo.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

void from_json(const nlohmann::json& json, HVPersonalAsset& asset)
{
    asset = {};
    hvMapText(json, "djq", asset.djq);
    hvMapText(json, "ptb", asset.ptb);
}

void hv_copyPersonalAsset(const HVPersonalAsset& asset, HVUserInfo& user)
{
    // A negative text such as "-1" leaves the user's earlier value standing.
    if (std::strtoll(asset.ptb.c_str(), nullptr, 10) >= 0)
        user.ptb = asset.ptb;
    if (std::strtod(asset.djq.c_str(), nullptr) >= 0)
        user.djq = asset.djq;
}
