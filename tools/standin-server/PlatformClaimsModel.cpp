/*
 * Lists and hands out the scenario's welfare vouchers, packs and coupons. Stock lives in the
 * model's own catalogues, while what a player has claimed lives in the player's record under
 * "claims", so a claim changes both. The index paths only read, and accept a player who is not
 * known; the take paths need a signed-in one and make their checks before they change stock or
 * record a claim. For an order, usableCouponMoney tells what a held coupon is worth, and useCoupon
 * then marks it used.
 */
#include "tools/standin-server/PlatformClaimsModel.h"

#include "tools/standin-server/PlatformGameRecords.h"
#include "tools/standin-server/PlatformLoginModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace standin {

namespace {

// data defaults to an empty object, so refusals carry {} and not null.
nlohmann::json claimReply(int code, const std::string& msg, nlohmann::json data = nlohmann::json::object())
{
    return { { "code", code }, { "msg", msg }, { "data", std::move(data) } };
}

// A value as text: strings as they are, numbers as written; "" for null.
std::string textOf(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// A missing parameter and a null one both read as "", which recordWithId never matches.
std::string parameter(const nlohmann::ordered_json& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found == parameters.end() ? std::string() : textOf(*found);
}

// Reads numbers that a scenario may write in several ways: 5, "5" and true give 5, 5 and 1. A
// missing key, null or text with no leading number gives 0.
double numberOf(const nlohmann::json& record, const char* key)
{
    const auto found = record.find(key);
    if (found == record.end())
        return 0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_boolean())
        return found->get<bool>() ? 1 : 0;
    return found->is_string() ? std::strtod(found->get<std::string>().c_str(), nullptr) : 0;
}

// Returns a copy, so the stock changes made by claims do not reach the scenario passed in.
nlohmann::json catalogueAt(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_array() ? *found : nlohmann::json::array();
}

// The record of that id in a catalogue; null when there is none.
nlohmann::json* recordWithId(nlohmann::json& records, const std::string& id)
{
    for (auto& record : records) {
        // Ids are compared as text, so the record id 7 matches the parameter "7". A record without
        // an id reads as "" and is never found.
        if (!id.empty() && record.is_object() && textOf(record.value("id", nlohmann::json())) == id)
            return &record;
    }
    return nullptr;
}

// The user's claims of a kind, made when missing; an array for vouchers, an
// object for packs and coupons.
nlohmann::json& claimsOf(nlohmann::json& user, const char* kind, bool isArray)
{
    // The result is a reference into the player's record, and writing through it is what stores a
    // claim. A value of the wrong type is replaced by an empty container.
    nlohmann::json& claims = user["claims"];
    if (!claims.is_object())
        claims = nlohmann::json::object();
    nlohmann::json& ofKind = claims[kind];
    if (isArray ? !ofKind.is_array() : !ofKind.is_object())
        ofKind = isArray ? nlohmann::json::array() : nlohmann::json::object();
    return ofKind;
}

// What the user holds of a kind; empty for no user or no claims.
nlohmann::json heldOf(const nlohmann::json* user, const char* kind)
{
    // Unlike claimsOf this returns a copy and adds nothing to the player's record. No user or no
    // claims gives JSON null, which hasVoucher, couponState and packList treat as nothing held.
    if (!user)
        return nullptr;
    const auto claims = user->find("claims");
    if (claims == user->end() || !claims->is_object())
        return nullptr;
    const auto held = claims->find(kind);
    return held == claims->end() ? nlohmann::json() : *held;
}

// Held vouchers are a plain array of ids, compared as text so that numeric ids match too.
bool hasVoucher(const nlohmann::json& vouchers, const std::string& id)
{
    return vouchers.is_array() && std::any_of(vouchers.begin(), vouchers.end(),
        [&](const nlohmann::json& held) { return textOf(held) == id; });
}

// A coupon's state for the user: "held", "used" or "" when not claimed.
std::string couponState(const nlohmann::json& coupons, const std::string& id)
{
    if (!coupons.is_object())
        return {};
    const auto found = coupons.find(id);
    return found == coupons.end() ? std::string() : textOf(*found);
}

// The flag may be a boolean, a number or a numeric string; a missing one means no member.
bool isMonthCardMember(const nlohmann::json& user)
{
    const auto found = user.find("isMonthcard_vip");
    return found != user.end() && (found->is_boolean() ? found->get<bool>() : numberOf(user, "isMonthcard_vip") != 0);
}

// A coupon applies to an order of amount yuan when it has no minimum or the
// amount reaches it.
bool couponApplies(const nlohmann::json& coupon, double amount)
{
    // The half cent of slack absorbs floating-point error: with a minimum of 30, an amount of
    // 29.999 passes and 29.99 does not.
    return numberOf(coupon, "satisfy_type") == 0 || amount + 0.005 >= numberOf(coupon, "satisfy");
}

// The record as listed to players: without what only the stand-in reads.
nlohmann::json listed(nlohmann::json record)
{
    // The parameter is a copy, so the catalogue keeps the codes that claimPack hands out. Left in,
    // they would give every code away in the list.
    record.erase("codes");
    return record;
}

} // namespace

PlatformClaimsModel::PlatformClaimsModel(const nlohmann::json& scenario)
{
    const auto section = scenario.is_object() ? scenario.find("welfare") : scenario.end();
    if (!scenario.is_object() || section == scenario.end() || !section->is_object())
        return;
    m_active = true;
    m_vouchers = catalogueAt(*section, "vouchers");
    m_packs = catalogueAt(*section, "packs");
    m_coupons = catalogueAt(*section, "coupons");
    // A page size that is missing, no integer or not positive leaves m_pageSize at its initial
    // value.
    if (const auto size = section->find("pageSize"); size != section->end() && size->is_number_integer()
        && size->get<int64_t>() > 0)
        m_pageSize = static_cast<size_t>(size->get<int64_t>());
}

std::optional<nlohmann::json> PlatformClaimsModel::answer(const std::string& path,
    const nlohmann::ordered_json& parameters, PlatformLoginModel& players)
{
    // Without a welfare section even the paths below get no answer here.
    if (!m_active)
        return std::nullopt;
    if (path == "v1/Coupon/index")
        return voucherList(parameters, players);
    if (path == "v1/Coupon/take")
        return claimVoucher(parameters, players);
    if (path == "v1/Gift/index")
        return packList(parameters, players);
    if (path == "v1/Gift/take")
        return claimPack(parameters, players);
    if (path == "v1/Remission/index")
        return couponList(parameters, players);
    if (path == "v1/Remission/take")
        return claimCoupon(parameters, players);
    return std::nullopt;
}

// The callers filter their records first, so the pages count only what is shown.
nlohmann::json PlatformClaimsModel::page(const nlohmann::json& records, const nlohmann::ordered_json& parameters) const
{
    return PlatformGameRecords::pageOf(records, parameters, m_pageSize);
}

nlohmann::json PlatformClaimsModel::voucherList(const nlohmann::ordered_json& parameters,
    PlatformLoginModel& players) const
{
    // knownUser may return null; heldOf then reports nothing held, and every voucher is listed as
    // not received.
    const nlohmann::json held = heldOf(players.knownUser(parameter(parameters, "userId")), "vouchers");
    nlohmann::json records = nlohmann::json::array();
    for (const nlohmann::json& voucher : m_vouchers) {
        nlohmann::json shown = listed(voucher);
        shown["is_receive"] = hasVoucher(held, textOf(voucher.value("id", nlohmann::json())));
        records.push_back(std::move(shown));
    }
    return page(records, parameters);
}

// Adds the voucher's money to the player's "djq" balance. The checks run from the player to the
// voucher, then to an earlier claim and last to the stock, so a player who already has a sold-out
// voucher is told of the claim.
nlohmann::json PlatformClaimsModel::claimVoucher(const nlohmann::ordered_json& parameters, PlatformLoginModel& players)
{
    const std::string userId = parameter(parameters, "userId");
    nlohmann::json* user = players.signedInUser(userId);
    if (!user)
        return claimReply(400, "请先登录");
    const std::string id = parameter(parameters, "couponId");
    nlohmann::json* voucher = recordWithId(m_vouchers, id);
    if (!voucher)
        return claimReply(400, "代金券不存在");
    nlohmann::json& held = claimsOf(*user, "vouchers", true);
    if (hasVoucher(held, id))
        return claimReply(400, "您已领取该代金券！");
    if (numberOf(*voucher, "djq_num") <= 0)
        return claimReply(400, "代金券已领完！");
    // The balance goes first because it can still refuse; the voucher then stays unclaimed and its
    // stock untouched.
    if (!players.addToBalance(userId, "djq", numberOf(*voucher, "money")))
        return claimReply(400, "请先登录");
    // The id is stored as text, which hasVoucher looks for on the next claim. The stock is written
    // back as an integer: "5" becomes 4.
    held.push_back(id);
    (*voucher)["djq_num"] = static_cast<int64_t>(numberOf(*voucher, "djq_num")) - 1;
    return claimReply(200, "领取成功");
}

nlohmann::json PlatformClaimsModel::packList(const nlohmann::ordered_json& parameters, PlatformLoginModel& players) const
{
    const nlohmann::json held = heldOf(players.knownUser(parameter(parameters, "userId")), "packs");
    // Type "1" asks for the packs already claimed; anything else lists those still open to the
    // player. The list is not split into pages.
    const bool claimed = parameter(parameters, "type") == "1";
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& pack : m_packs) {
        const std::string id = textOf(pack.value("id", nlohmann::json()));
        const bool isHeld = held.is_object() && held.contains(id);
        if (isHeld != claimed)
            continue;
        nlohmann::json shown = listed(pack);
        // The claim holds the code handed out, so a claimed pack shows it again. The key is known
        // to exist here, as indexing a const object requires.
        if (isHeld)
            shown["card_info"] = held[id];
        list.push_back(std::move(shown));
    }
    return claimReply(200, "成功", { { "list", std::move(list) } });
}

// Hands the player one code of the pack and keeps it under the pack's id in the claims.
nlohmann::json PlatformClaimsModel::claimPack(const nlohmann::ordered_json& parameters, PlatformLoginModel& players)
{
    nlohmann::json* user = players.signedInUser(parameter(parameters, "userId"));
    if (!user)
        return claimReply(400, "请先登录");
    const std::string id = parameter(parameters, "giftId");
    nlohmann::json* pack = recordWithId(m_packs, id);
    if (!pack)
        return claimReply(400, "礼包不存在");
    nlohmann::json& held = claimsOf(*user, "packs", false);
    if (held.contains(id))
        return claimReply(400, "您已领取该礼包！");
    if (numberOf(*pack, "is_vip") != 0 && !isMonthCardMember(*user))
        return claimReply(400, "该礼包仅限月卡会员领取");
    // Indexing makes a null entry when the pack has no "codes", and the test below then refuses
    // the claim.
    nlohmann::json& codes = (*pack)["codes"];
    // Both limits count: with a "remain_num" of 5 but only 2 single-use codes left, two more
    // claims succeed.
    if (numberOf(*pack, "remain_num") <= 0 || !codes.is_array() || codes.empty())
        return claimReply(400, "礼包已领完！");
    // A general pack has one code for everybody; the others hand each code
    // out once.
    const std::string code = textOf(codes.front());
    if (numberOf(*pack, "card_general") == 0)
        codes.erase(codes.begin());
    // Storing the code blocks a second claim and feeds packList. A general pack keeps its code,
    // but its "remain_num" goes down all the same.
    held[id] = code;
    (*pack)["remain_num"] = static_cast<int64_t>(numberOf(*pack, "remain_num")) - 1;
    return claimReply(200, "领取成功", { { "giftCode", code } });
}

nlohmann::json PlatformClaimsModel::couponList(const nlohmann::ordered_json& parameters, PlatformLoginModel& players) const
{
    const nlohmann::json held = heldOf(players.knownUser(parameter(parameters, "userId")), "coupons");
    const std::string type = parameter(parameters, "type");
    // A missing amount reads as 0, so a coupon with a real minimum is not offered for it.
    const double amount = std::strtod(parameter(parameters, "amount").c_str(), nullptr);
    nlohmann::json records = nlohmann::json::array();
    for (const nlohmann::json& coupon : m_coupons) {
        const std::string state = couponState(held, textOf(coupon.value("id", nlohmann::json())));
        // An order is offered only what the player holds unused and may use
        // on it.
        if (type == "normal" && (state != "held" || !couponApplies(coupon, amount)))
            continue;
        // Only "normal" and "list" are served; another type gets an empty page.
        if (type != "normal" && type != "list")
            continue;
        nlohmann::json shown = listed(coupon);
        // A used coupon still counts as received, so the full list does not present it as open to
        // claim.
        shown["is_receive"] = !state.empty();
        records.push_back(std::move(shown));
    }
    return page(records, parameters);
}

nlohmann::json PlatformClaimsModel::claimCoupon(const nlohmann::ordered_json& parameters, PlatformLoginModel& players)
{
    nlohmann::json* user = players.signedInUser(parameter(parameters, "userId"));
    if (!user)
        return claimReply(400, "请先登录");
    const std::string id = parameter(parameters, "tid");
    nlohmann::json* coupon = recordWithId(m_coupons, id);
    if (!coupon)
        return claimReply(400, "优惠券不存在");
    nlohmann::json& held = claimsOf(*user, "coupons", false);
    // Held and used both refuse, so a coupon cannot be claimed again after it was spent.
    if (!couponState(held, id).empty())
        return claimReply(400, "您已领取该优惠券！");
    // Coupons count upwards, unlike the stock of vouchers and packs: with "num" 100 the claim at
    // "take_num" 99 succeeds and the next is refused. A "num_type" of 0 means no limit.
    const double taken = numberOf(*coupon, "take_num");
    if (numberOf(*coupon, "num_type") != 0 && taken >= numberOf(*coupon, "num"))
        return claimReply(400, "优惠券已领完！");
    // This state is what couponList and usableCouponMoney look for, until useCoupon turns it into
    // "used".
    held[id] = "held";
    (*coupon)["take_num"] = static_cast<int64_t>(taken) + 1;
    return claimReply(200, "领取成功");
}

// The coupon's money if the player may use it on an order of this amount. None means not held,
// already used, gone from the catalogue or below the minimum, which differs from a coupon worth 0.
// Nothing is marked here; useCoupon does that.
std::optional<double> PlatformClaimsModel::usableCouponMoney(const nlohmann::json& user, const std::string& couponId,
    double amount) const
{
    if (couponState(heldOf(&user, "coupons"), couponId) != "held")
        return std::nullopt;
    for (const nlohmann::json& coupon : m_coupons) {
        if (textOf(coupon.value("id", nlohmann::json())) == couponId)
            return couponApplies(coupon, amount) ? std::optional(numberOf(coupon, "money")) : std::nullopt;
    }
    return std::nullopt;
}

void PlatformClaimsModel::useCoupon(nlohmann::json& user, const std::string& couponId)
{
    nlohmann::json& held = claimsOf(user, "coupons", false);
    // Only a held coupon changes, so a repeated call or an unknown id does not add a coupon entry.
    if (couponState(held, couponId) == "held")
        held[couponId] = "used";
}

} // namespace standin
