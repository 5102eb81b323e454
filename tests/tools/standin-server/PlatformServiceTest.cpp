/*
 * Drives the platform service in-process: each test builds a PlatformService from a JSON scenario,
 * hands it hand-made HTTP requests and checks the replies, with no socket in between. Bodies for
 * encrypted paths are sealed and replies opened with the key and IV the service was given; form
 * paths travel as plain text. The service keeps its log, reply positions, orders, balances and
 * claims between calls, so the calls within a test depend on their order. Control requests go
 * through a separate entry point, which loads scenarios, lists requests and orders, and confirms
 * payments.
 */
#include "tools/standin-server/PlatformService.h"

#include "tools/standin-server/Options.h"
#include "tools/standin-server/PlatformPaths.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace standin {
namespace {

// Both sides must use the same pair, or no body sealed here would decode in the service. The row
// with another key in the refusal test keeps this IV and changes the key alone.
const char* const kKey = "Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5";
const char* const kIv = "3a91c7e52b84f16d9e2c5a73b18f4d62";

PlatformCipher cipher()
{
    return PlatformCipher(kKey, kIv);
}

// The defaults describe a well-formed request to an encrypted path. Tests fill the fields by
// position, so a third value of false means a form request, and a new field belongs at the end.
struct Sent {
    std::string path;
    std::string body;
    bool encodeHeader = true;
    bool allHeaders = true;
};

// The path goes in twice: with its prefix in the request target, and without it as the argument
// the service looks it up by. std::get throws if the service answers with another kind of
// response, which fails the test.
StringResponse call(PlatformService& service, const Sent& sent)
{
    Request request { http::verb::post, "/sdk/" + sent.path, 11 };
    // A form request leaves the header out altogether rather than setting it to another value; the
    // log test checks that it is absent.
    if (sent.encodeHeader)
        request.set("encode", "1");
    request.set("OS", "iOS16.4.1");
    request.set("model", "iPhone15,2");
    request.set("Sdk-Version", "3.7.4");
    request.set("Game-Version", "1.0.0");
    if (sent.allHeaders)
        request.set("Device_OS", "iOS");
    request.body() = sent.body;
    // Must follow the body, because it sets Content-Length from the body's size at that moment.
    request.prepare_payload();
    return std::get<StringResponse>(service.handle(request, sent.path));
}

std::string sealed(const nlohmann::json& parameters)
{
    return cipher().seal(parameters.dump());
}

// The reply of an encrypted path: one JSON string holding the sealed reply.
nlohmann::json opened(const StringResponse& response)
{
    // With exceptions turned off, text that does not parse becomes a discarded value. That is no
    // string either, so it takes the same exit as JSON of the wrong type.
    const nlohmann::json text = nlohmann::json::parse(response.body(), nullptr, false);
    if (!text.is_string())
        return "not a JSON string: " + response.body();
    // Opening yields nothing when it fails, and the problem then comes back as a JSON string. A
    // caller that looks up a key in that string gets nlohmann's type error, so the test fails
    // rather than passing by accident.
    const auto plain = cipher().open(text.get<std::string>());
    return plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json("does not open");
}

TEST(PlatformService, KnowsEveryPathWithItsForm)
{
    // Both totals are fixed on purpose: a path added to or dropped from the table, or moved
    // between the forms, has to be matched here.
    EXPECT_EQ(platformPaths().size(), 71u);
    size_t forms = 0;
    for (const PlatformPath& path : platformPaths())
        forms += path.form == PlatformForm::Form ? 1 : 0;
    EXPECT_EQ(forms, 13u);
    EXPECT_EQ(findPlatformPath("v1/Login/getCpsName")->form, PlatformForm::Form);
    EXPECT_EQ(findPlatformPath("v1/Toolbox/setting")->form, PlatformForm::Encrypted);
    EXPECT_EQ(findPlatformPath("v1/Login/nothing"), nullptr);
}

TEST(PlatformService, DecodesBothFormsIntoTheRequestLog)
{
    PlatformService service({}, cipher());
    // The page is a number and the gameId a string; the log must give both back with their types,
    // as 2 and "123".
    const std::string body = sealed({ { "gameId", "123" }, { "page", 2 } });
    EXPECT_EQ(call(service, { "v1/Toolbox/setting", body }).result_int(), 200);
    // Splitting comes before unescaping: v arrives as a%26b%3Dc%2Bd%25 and becomes a&b=c+d%,
    // although it then holds both separators. The bare spaces in deviceOS survive, and the closing
    // ampersand adds no empty parameter.
    EXPECT_EQ(call(service, { "v1/Login/getCpsName", "gameId=123&deviceOS=iPhone OS 16_4_1&v=a%26b%3Dc%2Bd%25&", false })
                  .result_int(),
        200);

    // The ordered type keeps the parameters as they arrived. Plain nlohmann::json sorts its keys
    // and would put deviceOS before gameId, so the dump compared below would differ.
    const nlohmann::ordered_json log = service.receivedRequests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["path"], "v1/Toolbox/setting");
    EXPECT_EQ(log[0]["parameters"].dump(), R"({"gameId":"123","page":2})");
    // The log keeps the body as received, still sealed, beside the decoded parameters.
    EXPECT_EQ(log[0]["body"], body);
    EXPECT_EQ(log[0]["headers"]["encode"], "1");
    EXPECT_EQ(log[1]["parameters"].dump(), R"({"gameId":"123","deviceOS":"iPhone OS 16_4_1","v":"a&b=c+d%"})");
    EXPECT_FALSE(log[1]["headers"].contains("encode"));
    EXPECT_EQ(log[1]["headers"]["OS"], "iOS16.4.1");
}

TEST(PlatformService, RefusesWrongFormsMissingHeadersAndUndecodableBodies)
{
    PlatformService service({}, cipher());
    const std::string good = sealed({ { "gameId", "1" } });
    // The refused rows depart from a good request in one respect each. "[1]" opens and parses but
    // is an array, whereas "{}" passes: the parameters must be an object, though an empty one will
    // do. An empty form is accepted in the same way, and a path that is not in the table gives 404
    // rather than 400.
    const struct {
        const char* what;
        Sent sent;
        unsigned status;
    } cases[] = {
        { "encrypted path sent as a form", { "v1/Toolbox/setting", "gameId=1&", false }, 400 },
        { "form path sent sealed", { "v1/Login/getCpsName", good, true }, 400 },
        { "no Device_OS header", { "v1/Toolbox/setting", good, true, false }, 400 },
        { "not Base64", { "v1/Toolbox/setting", "%%%%", true }, 400 },
        { "sealed under another key", { "v1/Toolbox/setting", PlatformCipher("0123456789abcdef0123456789abcdef", kIv).seal("{}") }, 400 },
        { "sealed JSON that is no object", { "v1/Toolbox/setting", cipher().seal("[1]") }, 400 },
        { "bad escape in a form", { "v1/Login/getCpsName", "a=%zz&", false }, 400 },
        { "unknown path", { "v1/Login/nothing", good }, 404 },
        { "sealed empty object", { "v1/Toolbox/setting", cipher().seal("{}") }, 200 },
        { "empty form", { "v1/Login/getCpsName", "", false }, 200 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(call(service, row.sent).result_int(), row.status);
    }
    // All rows share one service, and just two of them are answered with 200. Refused requests,
    // the unknown path included, therefore leave no entry in the log.
    EXPECT_EQ(service.receivedRequests().size(), 2u);
}

TEST(PlatformService, RepliesInOrderWithMatchesAndTheLastRepeating)
{
    // nlohmann reads a braced list as an object when each element is a pair starting with a
    // string, and as an array otherwise. The extra braces around the replies are what make them a
    // list, so dropping one pair changes the meaning without a compile error.
    const nlohmann::json scenario = { { "replies",
        { { "v1/Toolbox/setting",
              { { { "match", { { "gameId", "9" } } }, { "json", { { "code", 209 } } } },
                  { { "json", { { "code", 201 } } } }, { { "json", { { "code", 202 } } }, { "status", 500 } } } },
            { "v1/Login/getCpsName", { { { "raw", "plain text" } } } } } } };
    PlatformService service(scenario, cipher());
    auto send = [&](const char* gameId) {
        const StringResponse response = call(service, { "v1/Toolbox/setting", sealed({ { "gameId", gameId } }) });
        // Status and code are joined so that one comparison checks both. A reply without a code
        // shows as null instead of throwing.
        return std::to_string(response.result_int()) + " " + opened(response).value("code", nlohmann::json()).dump();
    };
    // The list holds 209 for gameId 9 only, then 201, then 202 with status 500. Player 1 passes
    // over the 209 and uses up the 201, which leaves the 202 as the last reply, and that one
    // repeats.
    EXPECT_EQ(send("1"), "200 201"); // the matching reply is skipped
    EXPECT_EQ(send("9"), "500 202"); // a match earlier in the list is behind
    EXPECT_EQ(send("1"), "500 202");
    // A raw reply is sent exactly as written, neither wrapped as JSON nor sealed.
    EXPECT_EQ(call(service, { "v1/Login/getCpsName", "", false }).body(), "plain text");
    // A path without replies gets the success envelope; a form path unsealed.
    EXPECT_EQ(nlohmann::json::parse(call(service, { "v1/game/index", "page=1&", false }).body())["code"], 200);

    // A loaded scenario replaces the replies and starts from its own first one, so the old 202 no
    // longer repeats.
    service.loadScenario({ { "replies", { { "v1/Toolbox/setting", { { { "json", { { "code", 300 } } } } } } } } });
    EXPECT_EQ(send("9"), "200 300");
}

TEST(PlatformService, KeptRepliesAnswerEveryMatchingRequest)
{
    // Kept replies are not used up, so each request searches the list from the top and the first
    // match wins. The general reply without a match has to stand last, or it would hide those
    // after it.
    const nlohmann::json scenario = { { "replies",
        { { "v1/Remission/index",
            { { { "keep", true }, { "match", { { "type", "list" }, { "page", "1" } } }, { "json", { { "code", 201 } } } },
                { { "keep", true }, { "match", { { "type", "normal" } } }, { "json", { { "code", 202 } } } },
                { { "keep", true }, { "json", { { "code", 203 } } } } } } } } };
    PlatformService service(scenario, cipher());
    // The page is sent as a number while the scenario's match names it as the string "1". That
    // they match shows the comparison is by text, not by JSON type.
    auto send = [&](const char* type, int page) {
        const StringResponse response
            = call(service, { "v1/Remission/index", sealed({ { "type", type }, { "page", page } }) });
        return opened(response).value("code", 0);
    };
    EXPECT_EQ(send("normal", 1), 202);
    EXPECT_EQ(send("list", 1), 201); // an earlier kept reply still answers
    // Every field of a match must agree: the type is "list" but page 2 is not "1", so the first
    // reply is passed over, the second wants "normal", and the third answers.
    EXPECT_EQ(send("list", 2), 203);
    EXPECT_EQ(send("list", 1), 201);
    EXPECT_EQ(send("normal", 3), 202);
}

TEST(PlatformService, MarksADelayForTheSessionAndTheControlEndpointLoadsScenarios)
{
    PlatformService service({ { "replies", { { "v1/Voice/power", { { { "delayMs", 2500 } } } } } } }, cipher());
    const StringResponse delayed = call(service, { "v1/Voice/power", sealed({ { "userId", "1" } }) });
    // The delay travels as a field of the reply, in milliseconds written as text.
    EXPECT_EQ(std::string(delayed[kDelayField]), "2500");

    Request load { http::verb::post, "/channel-control/platform/scenario", 11 };
    load.body() = R"({"replies":{"v1/Voice/power":[{"json":{"code":205}}]}})";
    load.prepare_payload();
    EXPECT_EQ(std::get<StringResponse>(service.handleControl(load, "scenario")).result_int(), 200);
    // The empty object is spelled out because a default-constructed json dumps as null, which is
    // no object and would be refused like the "[1]" in the refusal test.
    EXPECT_EQ(opened(call(service, { "v1/Voice/power", sealed(nlohmann::json::object()) }))["code"], 205);

    Request list { http::verb::get, "/channel-control/platform/requests", 11 };
    const nlohmann::json requests
        = nlohmann::json::parse(std::get<StringResponse>(service.handleControl(list, "requests")).body());
    // Two entries for three requests so far: loading the scenario is not logged as a platform
    // request, nor does it clear the log, whose first entry still dates from before the load.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["parameters"]["userId"], "1");
}

// The operation is also passed to handleControl as its second argument, so callers name it twice
// and must keep the two the same.
Request controlRequest(http::verb verb, const std::string& operation, const std::string& body = {})
{
    Request request { verb, "/channel-control/platform/" + operation, 11 };
    request.body() = body;
    request.prepare_payload();
    return request;
}

// Follows an address from an order's reply as a browser would, but without a network: everything
// before "/sdk/" is cut off. An address without that part makes substr throw, so an empty one
// cannot pass unnoticed.
StringResponse openH5(PlatformService& service, const std::string& address, const std::string& referer)
{
    const size_t path = address.find("/sdk/");
    Request request { http::verb::get, address.substr(path), 11 };
    // An empty referer stands for a request without the header, not for a header with an empty
    // value.
    if (!referer.empty())
        request.set(http::field::referer, referer);
    const std::string target(request.target());
    // Cuts the prefix and the query from the target. In "/sdk/h5pay/wechat?tradeNo=..." the
    // question mark is at index 17, so 12 characters from index 5 give "h5pay/wechat". Without a
    // query the count is huge and substr takes the rest.
    const std::string sub = target.substr(5, target.find('?') - 5);
    return std::get<StringResponse>(service.handle(request, sub));
}

// An order is placed in the records with the scenario's pay status and the
// payload of its channel; WeChat's H5 page takes only the web domain's
// Referer and sends the player on to WeChat or, when the scenario says so,
// back home; the control endpoint marks an order paid.
TEST(PlatformService, OrdersArePlacedPaidAndPayableThroughTheH5Page)
{
    for (const char* h5 : { "weixin", "backtohome" }) {
        SCOPED_TRACE(h5);
        PlatformService service({ { "pay", { { "payStatus", 0 }, { "weChatH5", h5 } } } }, cipher());
        // The Referer check below depends on this domain: the accepted Referer has a host ending
        // in hovane.test. One of the refused ones has the same start but ends in other.test, so
        // the start alone is not enough.
        service.setWebDomain("hovane.test");
        auto place = [&](const char* payType) {
            return opened(call(service, { "v1/Pay/index", sealed({ { "userId", "u1" }, { "payType", payType }, { "amount", "6" } }) }));
        };
        const nlohmann::json ali = place("zfb")["data"];
        // The fallback for a missing trade number is not the empty string, because find reports an
        // empty string as present in any text.
        EXPECT_NE(ali.value("aliPay", "").find(ali.value("tradeNo", "?")), std::string::npos) << ali;
        EXPECT_TRUE(place("yl")["data"].contains("unionPay"));
        EXPECT_EQ(place("ptb")["data"].size(), 1u) << "coins carry the trade number alone";
        EXPECT_EQ(place("card")["code"], 400);
        const nlohmann::json wx = place("wx")["data"];
        const std::string address = wx.value("weChatPay", "");
        EXPECT_NE(address.find("/sdk/h5pay/wechat?tradeNo=" + wx.value("tradeNo", "?")), std::string::npos) << address;
        EXPECT_NE(address.find("%20"), std::string::npos);

        for (const char* wrong : { "", "https://other.test/", "hovanesdk.wePay1.other.test://" })
            EXPECT_EQ(openH5(service, address, wrong).result_int(), 403) << wrong;
        const StringResponse sent = openH5(service, address, "hovanesdk.wePay123.hovane.test://");
        EXPECT_EQ(sent.result_int(), 302);
        const std::string location(sent[http::field::location]);
        // rfind with position 0 can match at the very start only, so this checks the prefix and
        // not just that the text occurs somewhere.
        if (std::string(h5) == "weixin")
            EXPECT_EQ(location.rfind("weixin://wap/pay?", 0), 0u) << location;
        else
            EXPECT_NE(location.find("backtohome"), std::string::npos) << location;

        const std::string tradeNo = ali.value("tradeNo", "");
        // Asks the service anew at each call, so the same lambda sees 0 from the scenario before
        // the confirmation and 1 after it.
        const auto status = [&] {
            return opened(call(service, { "v1/Pay/getTradeNo", sealed({ { "userId", "u1" }, { "tradeNo", tradeNo } }) }))
                ["data"]["payStatus"];
        };
        EXPECT_EQ(status(), 0);
        auto paid = controlRequest(http::verb::post, "order-paid", nlohmann::json { { "tradeNo", tradeNo } }.dump());
        EXPECT_EQ(std::get<StringResponse>(service.handleControl(paid, "order-paid")).result_int(), 200);
        EXPECT_EQ(status(), 1);
        auto unknown = controlRequest(http::verb::post, "order-paid", R"({"tradeNo":"nope"})");
        EXPECT_EQ(std::get<StringResponse>(service.handleControl(unknown, "order-paid")).result_int(), 404);
        auto list = controlRequest(http::verb::get, "orders");
        const nlohmann::json orders = nlohmann::json::parse(std::get<StringResponse>(service.handleControl(list, "orders")).body());
        // The four are zfb, yl, ptb and wx. The refused card order and the confirmation of an
        // unknown number add none. The list is an object keyed by trade number, not an array.
        EXPECT_EQ(orders.size(), 4u);
        EXPECT_EQ(orders[tradeNo]["payType"], "zfb");
    }
}

// Voucher and coin orders are paid at once from the player's balances, which
// they lower: vouchers in yuan, coins ten to the yuan after the coupon the
// order names. An order the balance does not cover is refused with the
// scenario's message and changes nothing.
TEST(PlatformService, VoucherAndCoinOrdersArePaidFromTheBalanceOrRefused)
{
    // The scenario names coupon 901 and its 5 yuan only in this reply. The test never requests
    // that path, yet the coin order below gets the discount, so the service reads coupon values
    // from the reply itself.
    const nlohmann::json coupons = { { "json",
        { { "code", 200 }, { "data", { { "list", { { { "id", "901" }, { "money", "5" } } } } } } } } };
    PlatformService service({ { "replies", { { "v1/Remission/index", { coupons } } } },
                                { "pay", { { "shortOfBalance", "余额不足" } } },
                                { "login",
                                    { { "users",
                                        { { { "id", "501" }, { "username", "zoe" }, { "ptb", "12" }, { "djq", "6.5" } } } } } } },
        cipher());
    const auto send = [&](const std::string& path, const nlohmann::json& parameters) {
        return opened(call(service, { path, sealed(parameters) }));
    };
    const auto balances = [&] { return send("v1/Pay/getMoney", { { "userId", "501" } })["data"]; };
    // The parentheses around the braced value are needed: the preprocessor does not group by
    // braces and would split the macro's arguments at the inner commas.
    EXPECT_EQ(balances(), (nlohmann::json { { "ptb", "12" }, { "djq", "6.5" } }));

    // The rows run in sequence, each on the balance the last one left. Six yuan need 60 coins,
    // more than 12, so the first is refused. Vouchers ignore the coupon and fall from 6.5 to 0.5,
    // which does not cover 1. With the coupon, 6 minus 5 leaves 1 yuan, or 10 coins, so 12 becomes
    // 2. The last order costs 0.2 yuan, or 2 coins: a balance that covers it exactly is enough.
    const struct {
        const char* payType;
        const char* amount;
        const char* coupon;
        bool paid;
        nlohmann::json after;
    } rows[] = {
        { "ptb", "6", "", false, { { "ptb", "12" }, { "djq", "6.5" } } },
        { "djq", "6", "901", true, { { "ptb", "12" }, { "djq", "0.5" } } },
        { "djq", "1", "", false, { { "ptb", "12" }, { "djq", "0.5" } } },
        { "ptb", "6", "901", true, { { "ptb", "2" }, { "djq", "0.5" } } },
        { "ptb", "0.2", "", true, { { "ptb", "0" }, { "djq", "0.5" } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.payType) + " " + row.amount + " " + row.coupon);
        nlohmann::json order = { { "userId", "501" }, { "payType", row.payType }, { "amount", row.amount } };
        // Without a coupon the parameter is left out rather than sent empty.
        if (*row.coupon)
            order["remissionId"] = row.coupon;
        const nlohmann::json placed = send("v1/Pay/index", order);
        if (row.paid) {
            ASSERT_EQ(placed["code"], 200) << placed;
            const std::string tradeNo = placed["data"].value("tradeNo", "");
            EXPECT_EQ(send("v1/Pay/getTradeNo", { { "userId", "501" }, { "tradeNo", tradeNo } })["data"]["payStatus"], 1);
        } else {
            EXPECT_EQ(placed["code"], 400);
            EXPECT_EQ(placed["msg"], "余额不足");
        }
        EXPECT_EQ(balances(), row.after);
    }
    auto list = controlRequest(http::verb::get, "orders");
    EXPECT_EQ(nlohmann::json::parse(std::get<StringResponse>(service.handleControl(list, "orders")).body()).size(), 3u)
        << "refused orders are placed nowhere";
}

// What players claim stays theirs: zoe (logged in) claims a voucher, a pack
// and a coupon once each; the voucher pays an order, the pack lists as
// claimed with its code, and the coupon, used by one order, is offered to no
// second one. Max, who never logged in here, claims nothing.
TEST(PlatformService, ClaimsAreThePlayersOwnAndAreKeptWithTheirAccounts)
{
    // Stock and limits are chosen so that each claim shows: 2 vouchers, 5 of each pack, and one
    // piece of coupon 902. That coupon also needs an order of 100 yuan, which keeps it from the
    // 6-yuan orders below.
    const nlohmann::json welfare = { { "vouchers",
                                         { { { "id", "801" }, { "djq_name", "新人代金券" }, { "money", "6" }, { "djq_num", 2 } } } },
        { "packs",
            { { { "id", "601" }, { "name", "新手礼包" }, { "remain_num", 5 }, { "card_general", 1 }, { "codes", { "XS-1" } } },
                { { "id", "602" }, { "name", "月卡礼包" }, { "remain_num", 5 }, { "is_vip", 1 }, { "codes", { "YK-1" } } } } },
        { "coupons",
            { { { "id", "901" }, { "money", "5" }, { "satisfy_type", 0 }, { "num_type", 0 } },
                { { "id", "902" }, { "money", "10" }, { "satisfy_type", 1 }, { "satisfy", "100" }, { "num_type", 1 },
                    { "num", 1 }, { "take_num", 0 } } } } };
    PlatformService service({ { "welfare", welfare },
                                { "login",
                                    { { "users",
                                        { { { "id", "501" }, { "username", "zoe" }, { "password", "zoe-pass" }, { "ptb", "12" },
                                              { "djq", "1" } },
                                            { { "id", "502" }, { "username", "max" }, { "password", "max-pass" } } } } } } },
        cipher());
    const auto send = [&](const std::string& path, const nlohmann::json& parameters) {
        return opened(call(service, { path, sealed(parameters) }));
    };
    const auto form = [&](const std::string& path, const std::string& body) {
        return nlohmann::json::parse(call(service, { path, body, false }).body(), nullptr, false);
    };
    // The claims below name the player by id alone, and the service accepts them only after this
    // login. Max has an account in the same scenario but never logs in, so his claims are refused.
    ASSERT_EQ(send("v1/Login/accountLogin", { { "userName", "zoe" }, { "passWord", "zoe-pass" } })["code"], 200);

    // Claims: each once, and none by a player who has not logged in.
    const struct {
        const char* path;
        nlohmann::json parameters;
        int code;
        const char* msg;
    } claims[] = {
        { "v1/Coupon/take", { { "userId", "502" }, { "couponId", "801" } }, 400, "请先登录" },
        { "v1/Coupon/take", { { "userId", "501" }, { "couponId", "801" } }, 200, "领取成功" },
        { "v1/Coupon/take", { { "userId", "501" }, { "couponId", "801" } }, 400, "您已领取该代金券！" },
        { "v1/Gift/take", { { "userId", "501" }, { "giftId", "601" } }, 200, "领取成功" },
        { "v1/Gift/take", { { "userId", "501" }, { "giftId", "601" } }, 400, "您已领取该礼包！" },
        { "v1/Gift/take", { { "userId", "501" }, { "giftId", "602" } }, 400, "该礼包仅限月卡会员领取" },
        { "v1/Gift/take", { { "userId", "502" }, { "giftId", "601" } }, 400, "请先登录" },
        { "v1/Remission/take", { { "userId", "501" }, { "tid", "901" } }, 200, "领取成功" },
        { "v1/Remission/take", { { "userId", "501" }, { "tid", "901" } }, 400, "您已领取该优惠券！" },
        { "v1/Remission/take", { { "userId", "501" }, { "tid", "902" } }, 200, "领取成功" },
        { "v1/Remission/take", { { "userId", "502" }, { "tid", "902" } }, 400, "请先登录" },
    };
    // The order of the rows matters: a repeated claim is refused only because the row before it
    // succeeded. Max asks for things zoe already has and is told to log in, not that they are
    // claimed.
    for (const auto& row : claims) {
        SCOPED_TRACE(std::string(row.path) + " " + row.parameters.dump());
        const nlohmann::json reply = send(row.path, row.parameters);
        EXPECT_EQ(reply["code"], row.code);
        EXPECT_EQ(reply["msg"], row.msg);
    }

    // The voucher raised zoe's balance, and the lists show zoe's claims.
    EXPECT_EQ(send("v1/Pay/getMoney", { { "userId", "501" } })["data"], (nlohmann::json { { "ptb", "12" }, { "djq", "7" } }));
    const nlohmann::json vouchers = form("v1/Coupon/index", "userId=501&page=1&")["data"]["list"];
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_EQ(vouchers[0]["is_receive"], true);
    // One of the two vouchers is gone after zoe's claim. Max's view of the same list shows it as
    // not received, so the mark belongs to the player.
    EXPECT_EQ(vouchers[0]["djq_num"], 1);
    EXPECT_EQ(form("v1/Coupon/index", "userId=502&page=1&")["data"]["list"][0]["is_receive"], false);
    // Type 0 lists the packs still to be claimed and type 1 those claimed. The members' pack 602
    // stays in the first list because its claim was refused.
    const nlohmann::json toClaim = form("v1/Gift/index", "userId=501&type=0&")["data"]["list"];
    ASSERT_EQ(toClaim.size(), 1u);
    EXPECT_EQ(toClaim[0]["id"], "602");
    // The codes stay out of the list until a pack is claimed; the claimed one then shows its own
    // code as card_info.
    EXPECT_FALSE(toClaim[0].contains("codes"));
    const nlohmann::json claimed = form("v1/Gift/index", "userId=501&type=1&")["data"]["list"];
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0]["card_info"], "XS-1");
    EXPECT_EQ(claimed[0]["remain_num"], 4);
    EXPECT_EQ(form("v1/Gift/index", "userId=502&type=0&")["data"]["list"].size(), 2u);

    // A 6-yuan order is offered only the coupon without a minimum; paid in
    // vouchers it takes none; in coins it uses it, after which no order is
    // offered it or may use it, while the coupon tab still shows it claimed.
    const auto offered = [&] {
        std::vector<std::string> ids;
        const nlohmann::json reply
            = send("v1/Remission/index", { { "userId", "501" }, { "type", "normal" }, { "amount", "6" }, { "page", 1 } });
        for (const nlohmann::json& coupon : reply["data"]["list"])
            ids.push_back(coupon.value("id", ""));
        return ids;
    };
    EXPECT_EQ(offered(), std::vector<std::string> { "901" });
    const nlohmann::json order = { { "userId", "501" }, { "amount", "6" }, { "remissionId", "901" } };
    nlohmann::json voucherOrder = order;
    voucherOrder["payType"] = "djq";
    // Takes the full 6 yuan from the 7 in vouchers, leaving 1. The coupon named in the order is
    // neither counted nor used up, so it is offered again straight after.
    EXPECT_EQ(send("v1/Pay/index", voucherOrder)["code"], 200);
    EXPECT_EQ(offered(), std::vector<std::string> { "901" });
    nlohmann::json coinOrder = order;
    coinOrder["payType"] = "ptb";
    EXPECT_EQ(send("v1/Pay/index", coinOrder)["code"], 200);
    // The coupon lowered the coin order to 1 yuan, so 10 of the 12 coins went. The voucher balance
    // of 1 is left from the order before.
    EXPECT_EQ(send("v1/Pay/getMoney", { { "userId", "501" } })["data"], (nlohmann::json { { "ptb", "2" }, { "djq", "1" } }));
    EXPECT_TRUE(offered().empty());
    nlohmann::json again = order;
    again["payType"] = "zfb";
    const nlohmann::json refused = send("v1/Pay/index", again);
    EXPECT_EQ(refused["code"], 400);
    EXPECT_EQ(refused["msg"], "优惠券不可用");
    const nlohmann::json tab = send("v1/Remission/index", { { "userId", "501" }, { "type", "list" }, { "page", 1 } })["data"]["list"];
    // Coupon 901 comes first and is still marked as received although it is used. Coupon 902 shows
    // its one piece as taken, raised from 0 by the claim.
    ASSERT_EQ(tab.size(), 2u);
    EXPECT_EQ(tab[0]["is_receive"], true);
    EXPECT_EQ(tab[1]["take_num"], 1);
}

// Zoe, logged in, holds the 5-yuan coupon 901 and some coins; every order
// here is a 6-yuan one naming that coupon.
struct CouponOrders {
    explicit CouponOrders(const char* coins = "12")
        : service({ { "welfare",
                        { { "coupons", { { { "id", "901" }, { "money", "5" }, { "satisfy_type", 0 }, { "num_type", 0 } } } } } },
                      { "pay", { { "shortOfBalance", "余额不足" } } },
                      { "login",
                          { { "users",
                              { { { "id", "501" }, { "username", "zoe" }, { "password", "zoe-pass" }, { "ptb", coins },
                                  { "djq", "0" }, { "claims", { { "coupons", { { "901", "held" } } } } } } } } } } },
            cipher())
    {
        // The coupon is seeded as already held, so no claim is needed, but the login still is.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_EQ(send("v1/Login/accountLogin", { { "userName", "zoe" }, { "passWord", "zoe-pass" } })["code"], 200);
    }

    nlohmann::json send(const std::string& path, const nlohmann::json& parameters)
    {
        return opened(call(service, { path, sealed(parameters) }));
    }
    // The reply to the order; its trade number is data's "tradeNo".
    nlohmann::json place(const std::string& payType)
    {
        return send("v1/Pay/index",
            { { "userId", "501" }, { "payType", payType }, { "amount", "6" }, { "remissionId", "901" } });
    }
    // The trade number is empty when the reply's data has none, so tests assert on it before using
    // it in later calls.
    std::string placed(const std::string& payType) { return place(payType)["data"].value("tradeNo", ""); }
    // The control endpoint's status for a payment confirmed from outside.
    unsigned pay(const std::string& tradeNo)
    {
        // Expected statuses are 200 for a payment accepted, also when repeated, and 409 for an
        // order that has lost its coupon to another.
        auto paid = controlRequest(http::verb::post, "order-paid", nlohmann::json { { "tradeNo", tradeNo } }.dump());
        return std::get<StringResponse>(service.handleControl(paid, "order-paid")).result_int();
    }
    int payStatus(const std::string& tradeNo)
    {
        // The fallback of -1 keeps a reply without a status apart from an unpaid order, which is
        // 0.
        return send("v1/Pay/getTradeNo", { { "userId", "501" }, { "tradeNo", tradeNo } })["data"].value("payStatus", -1);
    }
    // Whether a recharge is offered the coupon.
    bool offered()
    {
        const nlohmann::json list = send("v1/Remission/index",
            { { "userId", "501" }, { "type", "normal" }, { "amount", "6" }, { "page", 1 } })["data"]["list"];
        // The list must hold this coupon and nothing else; an empty list means that it is used.
        return list.size() == 1 && list[0].value("id", "") == "901";
    }
    std::string coins() { return send("v1/Pay/getMoney", { { "userId", "501" } })["data"].value("ptb", ""); }

    PlatformService service;
};

// The player cancels (or fails) the payment in Alipay, WeChat or UnionPay:
// the server hears nothing of it and the order stays unpaid, so the coupon
// stays the player's. The next recharge is offered it, and coins pay with it
// (10 instead of 60): the order is paid at once and uses the coupon; the
// abandoned order can no longer be paid with it, and no later order may name
// it, while the coupon tab still lists it as claimed.
TEST(PlatformService, AnOrderLeftUnpaidLeavesTheCouponToTheNextOrder)
{
    CouponOrders zoe;
    // The three orders follow one another on one service, each naming the coupon the last unpaid
    // one named. Placing an order does not use it up, so it is offered after each of them.
    for (const char* payType : { "zfb", "wx", "yl" }) {
        SCOPED_TRACE(payType);
        const std::string left = zoe.placed(payType);
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(zoe.payStatus(left), 0);
        EXPECT_TRUE(zoe.offered());
    }
    const std::string abandoned = zoe.placed("zfb");
    const std::string coinOrder = zoe.placed("ptb");
    ASSERT_FALSE(coinOrder.empty());
    EXPECT_EQ(zoe.payStatus(coinOrder), 1);
    EXPECT_EQ(zoe.coins(), "2");
    EXPECT_FALSE(zoe.offered());
    // The answer is 409 and not the 404 of an unknown number: the order still exists, but the coin
    // order took its coupon. The refused confirmation leaves it unpaid.
    EXPECT_EQ(zoe.pay(abandoned), 409u);
    EXPECT_EQ(zoe.payStatus(abandoned), 0);
    const nlohmann::json again = zoe.place("zfb");
    EXPECT_EQ(again["code"], 400);
    EXPECT_EQ(again["msg"], "优惠券不可用");
    const nlohmann::json tab
        = zoe.send("v1/Remission/index", { { "userId", "501" }, { "type", "list" }, { "page", 1 } })["data"]["list"];
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(tab[0]["is_receive"], true);
}

// Two orders name the coupon before either is paid: the later takes it over
// and closes the earlier, whose payment is then refused whichever payment
// arrives first. The coupon is used once, by the later order, and a third
// order may not name it.
TEST(PlatformService, TwoUnpaidOrdersCannotBothBePaidWithOneCoupon)
{
    // Each order of arrival gets a fresh player and service, since the coupon is used up by the
    // end of a round.
    for (const bool earlierFirst : { true, false }) {
        SCOPED_TRACE(earlierFirst ? "the earlier order's payment arrives first" : "the later order's payment arrives first");
        CouponOrders zoe;
        const std::string earlier = zoe.placed("zfb");
        const std::string later = zoe.placed("yl");
        ASSERT_FALSE(earlier.empty() || later.empty());
        EXPECT_TRUE(zoe.offered()) << "both unpaid: the coupon is still the player's";
        if (earlierFirst) {
            EXPECT_EQ(zoe.pay(earlier), 409u);
            // The refused payment must not use up the coupon, or the later order could not be paid
            // with it on the next line.
            EXPECT_TRUE(zoe.offered());
            EXPECT_EQ(zoe.pay(later), 200u);
        } else {
            EXPECT_EQ(zoe.pay(later), 200u);
            EXPECT_EQ(zoe.pay(earlier), 409u);
        }
        EXPECT_EQ(zoe.pay(later), 200u) << "a repeated confirmation changes nothing";
        EXPECT_EQ(zoe.payStatus(earlier), 0);
        EXPECT_EQ(zoe.payStatus(later), 1);
        EXPECT_FALSE(zoe.offered());
        // Zoe's 12 coins would cover the 10 due, so the refusal can only come from the used
        // coupon. The balance checked next shows that nothing was taken.
        EXPECT_EQ(zoe.place("ptb")["msg"], "优惠券不可用");
        EXPECT_EQ(zoe.coins(), "12");
    }
}

// A coin order the balance does not cover (10 coins due with the coupon, 9
// held) is placed nowhere and takes the coupon from nobody: the unpaid
// Alipay order that holds it is still paid with it.
TEST(PlatformService, ARefusedOrderTakesTheCouponFromNobody)
{
    // One coin short of the 10 due with the coupon.
    CouponOrders zoe("9");
    const std::string held = zoe.placed("zfb");
    EXPECT_EQ(zoe.place("ptb")["msg"], "余额不足");
    EXPECT_TRUE(zoe.offered());
    // Accepted with 200 rather than 409, which shows that the refused coin order did not close
    // this one.
    EXPECT_EQ(zoe.pay(held), 200u);
    EXPECT_FALSE(zoe.offered());
    EXPECT_EQ(zoe.coins(), "9");
}

// A service that keeps its state in a file hands it to the next service on
// that file: the player's auto-login token still logs in after a restart
// and after a scenario load, the file is the owner's alone, and a
// registration made in between is kept at once.
TEST(PlatformService, AStateFileKeepsTheLoginsForTheNextServer)
{
    test::TempFolder folder;
    const std::string path = (folder.path() / "state.json").string();
    const nlohmann::json scenario = { { "login", { { "users", { { { "id", "501" }, { "mobile", "13800000001" } } } } } } };
    const auto send = [](PlatformService& service, const std::string& to, const nlohmann::json& parameters) {
        return opened(call(service, { to, sealed(parameters) }));
    };
    std::string token;
    {
        // The inner block ends this service before the file is examined and the second one starts,
        // as a restart would.
        PlatformService first(scenario, cipher());
        // Returns the error as text, so an empty string means that the file is in use for the
        // state.
        ASSERT_EQ(first.keepIssuedStateIn(path), "");
        send(first, "v1/Toolbox/send", { { "mobile", "13800000001" }, { "event", "login" } });
        token = send(first, "v1/Login/mobileOneLogin", { { "mobile", "13800000001" }, { "smsCode", "1234" } })["data"]["auto_token"];
        ASSERT_FALSE(token.empty());
    }
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    PlatformService second(scenario, cipher());
    ASSERT_EQ(second.keepIssuedStateIn(path), "");
    const nlohmann::json resumed = send(second, "v1/Login/autoLogin", { { "autoToken", token } });
    ASSERT_EQ(resumed["code"], 200) << resumed;
    // Takes the token from the newest reply, so the check after the scenario load does not depend
    // on the first token remaining valid.
    token = resumed["data"]["auto_token"];
    second.loadScenario(scenario);
    EXPECT_EQ(send(second, "v1/Login/autoLogin", { { "autoToken", token } })["code"], 200);

    send(second, "v1/Toolbox/send", { { "mobile", "13900000009" }, { "event", "register" } });
    const nlohmann::json made = send(second, "v1/Login/mobileRegister",
        { { "mobile", "13900000009" }, { "passWord", "pw123456" }, { "smsCode", "1234" } });
    ASSERT_EQ(made["code"], 200);
    // Opened while the second service is still alive, so the registration must already have been
    // written when its reply was given, not when that service ends.
    PlatformService third(scenario, cipher());
    ASSERT_EQ(third.keepIssuedStateIn(path), "");
    // The scenario has no user with this number, so a matching id can only have come from the
    // file.
    EXPECT_EQ(send(third, "v1/Login/autoLogin", { { "autoToken", made["data"]["auto_token"] } })["data"]["id"],
        made["data"]["id"]);
}

TEST(PlatformService, OptionsNeedTheSettingsWithTheScenario)
{
    // A scenario path alone yields no options at all; the settings have to be given with it.
    EXPECT_FALSE(parseOptions({ "--root", "/tmp", "--platform-scenario", "s.json" }).options);
    const auto parsed = parseOptions({ "--root", "/tmp", "--platform-scenario", "s.json", "--settings", "x.json" });
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->settings, "x.json");
    // Files that cannot be read give a result without a service.
    EXPECT_FALSE(loadPlatformService("/nonexistent/s.json", "/nonexistent/x.json").service);
}

} // namespace
} // namespace standin
