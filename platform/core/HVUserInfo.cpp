/*
 * Fills the user record from a JSON object and answers questions derived from its raw text fields.
 * from_json resets the record, then maps flags, texts and the two nested records in turn. The
 * query methods compute their answers from the fields on each call, so they follow later changes
 * to the record.
 */
#include "platform/core/HVUserInfo.h"

#include "platform/core/HVDate.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVString.h"

#include "os/foundation/Clock.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace {

// Gives null both for a missing key and for a value that is not an object, such as null or a list,
// so get never runs on the wrong kind of value.
template<class Record>
std::shared_ptr<Record> mapRecord(const nlohmann::json& json, const char* key)
{
    auto found = json.find(key);
    if (found == json.end() || !found->is_object())
        return nullptr;
    return std::make_shared<Record>(found->template get<Record>());
}

} // namespace

bool HVUserInfo::isMonthcard_vip() const
{
    if (hv_isEmptyString(vip_expiry_time))
        return false;
    const double seconds = std::strtod(vip_expiry_time.c_str(), nullptr);
    // strtod accepts "inf" and "nan" and gives infinity on overflow; none of these can serve as a
    // date.
    if (!std::isfinite(seconds))
        return false;
    return hv_isEarlyThanDate(foundation::clock().wallNow(), hv_dateWithTimeInterval(seconds));
}

std::string HVUserInfo::safeNickName() const
{
    // A nickname of blanks alone falls through to the user name. The last branch is a temporary,
    // so the whole expression yields a new string, which the reference keeps alive.
    const std::string& name = !hv_isEmptyString(nicename) ? nicename : !hv_isEmptyString(username) ? username : std::string();
    return hv_isMobileLengh(name) ? hv_securityMobileString(name) : name;
}

bool HVUserInfo::isHasAltAccount() const
{
    return altaccount && !hv_isEmptyString(altaccount->username);
}

void from_json(const nlohmann::json& json, HVUserInfo& info)
{
    // Clears accountUserName too, which the JSON does not supply, so it has to be set after the
    // mapping.
    info = {};
    if (!json.is_object())
        return;
    hvMapBool(json, "isrealname", info.isrealname);
    hvMapBool(json, "noticeStatus", info.isNoticeStatus);
    hvMapBool(json, "isAdverts", info.isAdverts);
    hvMapBool(json, "isManager", info.isManager);
    // Pairs each JSON key with a pointer to its member, so one loop maps all the texts. A new text
    // field needs only a row here.
    const std::pair<const char*, std::string HVUserInfo::*> texts[] = {
        { "id", &HVUserInfo::userId }, { "username", &HVUserInfo::username }, { "avatar", &HVUserInfo::avatar },
        { "nicename", &HVUserInfo::nicename }, { "mobile", &HVUserInfo::mobile }, { "cpsName", &HVUserInfo::cpsName },
        { "vip_expiry_time", &HVUserInfo::vip_expiry_time }, { "userSig", &HVUserInfo::userSig },
        { "expire", &HVUserInfo::expire }, { "create_time", &HVUserInfo::create_time },
        { "realname", &HVUserInfo::realname }, { "id_card", &HVUserInfo::id_card }, { "djq", &HVUserInfo::djq },
        { "ptb", &HVUserInfo::ptb }, { "rLevel", &HVUserInfo::rLevel },
        { "rLevelBackground", &HVUserInfo::rLevelBackground }, { "noticeAdmin", &HVUserInfo::noticeAdmin },
        { "auto_token", &HVUserInfo::auto_token }, { "realType", &HVUserInfo::realType },
    };
    for (const auto& [key, field] : texts)
        hvMapText(json, key, info.*field);
    info.adverts = mapRecord<HVGameAdvert>(json, "adverts");
    info.altaccount = mapRecord<HVGameAccountModel>(json, "altaccount");
}
