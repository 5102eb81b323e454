/*
 * Drives a purchase from the facade through routing, order creation and product mapping to the
 * payment branch, and checks the order query on its own. Scenarios merged into the local server
 * choose its route, products, order limits or refusals, and the requests it received show what was
 * sent. The chain is tested first through its direct callback, then through the facade, where the
 * results appear as recorded payments, app answers, alerts, toasts and review requests. The tests
 * play the payment platform and the player themselves by calling the stored callbacks and tapping
 * alert actions.
 */
#include "PayTestSupport.h"

#include "os/ui/AlertController.h"
#include "os/ui/Automation.h"
#include "os/ui/StoreReview.h"

#include <gtest/gtest.h>

namespace {

using namespace paytest;
using namespace std::chrono_literals;

// The order chain and the facade's purchase, over the stand-in's payment
// route, order creation, product mapping and order query.
class OrderTest : public PayFixture {
protected:
    nlohmann::json createOrder(const nlohmann::json& p)
    {
        // The optional tells "not answered yet" from an answer that is JSON null. If the wait runs
        // out, the expectation fails and the caller gets null, which then fails its own comparison
        // instead of throwing.
        std::optional<nlohmann::json> answer;
        TarvoSDKUtils::getSharedInstance().doTarvoSDKCreateOder(p, [&](const nlohmann::json& r) { answer = r; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(nullptr);
    }
    nlohmann::json queryOrder(const std::string& id)
    {
        std::optional<nlohmann::json> answer;
        TarvoSDKUtils::getSharedInstance().doTarvoSDKCheckFunctionSuccess(id, [&](const nlohmann::json& r) { answer = r; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(nullptr);
    }
    // The review prompt asks the server five seconds after the trigger.
    size_t reviewRequestsAfterWait()
    {
        clock.advance(5s);
        settle();
        // The count covers the whole test, not just this wait, so a second call that still gives 1
        // means nothing new was asked.
        return requestsTo("TarvoSDKApiIosPraiseQuery").size();
    }
};

TEST_F(OrderTest, TheChainSignsItsThreeRequestsAndAnswersTheSevenEntryResult)
{
    // The table maps the game's product to the channel's, so the result must carry jh.gem60
    // although the purchase names game.gem60.
    server.service().mergeScenario({ { "pay", { { "route", 1 }, { "routeName", "平台" },
                                                  { "products", { { "game.gem60", "jh.gem60" } } } } } });
    const nlohmann::json result = createOrder(purchase(false));
    // The page URL is compared with itself, so only its presence matters here and its end is
    // checked below. If it were missing, the expected object would still have seven entries
    // against six in the result, and the comparison would fail.
    EXPECT_EQ(result, (nlohmann::json { { k("TarvoSDKcode"), "0" }, { k("TarvoSDKmsg"), k("TarvoSDKCreateOrderSuccess") },
                          { k("TarvoSDKoderid"), "JH1" }, { "AibbeTarvoSDKCar", "1" }, { "AibbeTarvoSDKBBS", "平台" },
                          { k("TarvoSDKProductId"), "jh.gem60" },
                          { "BusForTarvoSDKMiss", result.value("BusForTarvoSDKMiss", "") } }));
    EXPECT_TRUE(result.value("BusForTarvoSDKMiss", "").ends_with("pay/page?oderid=JH1"));

    // Each request passed the stand-in's sign check (a failed one is refused).
    const nlohmann::json route = requestsTo("TarvoSDKApiGetWwlhxh");
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(route[0][k("TarvoSDKuserid")], "u-100");
    EXPECT_EQ(route[0][k("TarvoSDKChannelUserid")], "cu-7");
    EXPECT_EQ(route[0][k("TarvoSDKVersion")], "2.3.0") << "the app version";
    const nlohmann::json order = requestsTo("TarvoSDKApiOrderCreate");
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0][k("TarvoSDKExtends")], "") << "a purchase without EXTRA";
    EXPECT_EQ(order[0][k("TarvoSDKMoney")], "6");
    EXPECT_EQ(order[0][k("TarvoSDKUnixName")], "60 钻石");
    EXPECT_EQ(order[0][k("TarvoSDKservername")], "三区");
    const nlohmann::json mapping = requestsTo("TarvoSDKApizgipakm");
    ASSERT_EQ(mapping.size(), 1u);
    // The mapping is asked with the game's own id; the answer to it, jh.gem60, is the one seen in
    // the result above.
    EXPECT_EQ(mapping[0][k("TarvoSDKzgipakm")], "game.gem60");
}

TEST_F(OrderTest, EachStepsFailuresAnswerWithItsOwnCode)
{
    // Three ways to fail: a well-formed refusal with a code and message, an empty body, and a body
    // that is not JSON under status 500.
    const nlohmann::json refused = { { "json", { { k("TarvoSDKsuccess"), 0 }, { k("TarvoSDKcode"), 5001 },
                                                   { k("TarvoSDKmessage"), "拒绝" } } } };
    const nlohmann::json empty = { { "body", "" } };
    const nlohmann::json broken = { { "status", 500 }, { "body", "oops" } };
    // One failing step, the answer the server gives for it, and the code and message the chain
    // must report.
    struct Row {
        const char* step;
        nlohmann::json answer;
        std::string code;
        std::string message;
    };
    // A refusal keeps the server's message, but its code depends on the step: routing gives -1,
    // order creation passes on the server's 5001, and mapping gives -3. An unreadable body gives
    // -1000 and the fixed "data is null" text in whichever of these steps it occurs.
    const Row rows[] = {
        { "TarvoSDKApiGetWwlhxh", refused, "-1", "拒绝" },
        { "TarvoSDKApiGetWwlhxh", empty, "-1000", k("TarvoSDKDataIsNull") },
        { "TarvoSDKApiOrderCreate", refused, "5001", "拒绝" },
        { "TarvoSDKApiOrderCreate", broken, "-1000", k("TarvoSDKDataIsNull") },
        { "TarvoSDKApizgipakm", refused, "-3", "拒绝" },
        { "TarvoSDKApizgipakm", empty, "-1000", k("TarvoSDKDataIsNull") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.step) + " " + row.answer.dump());
        // Merging adds to what earlier rows set. Without this reset the refused route of the first
        // row would still end the chain before the order and mapping rows reached their own step.
        server.service().mergeScenario({ { "answers", nullptr } });
        server.service().mergeScenario({ { "answers", { { row.step, row.answer } } } });
        // A failure has two entries only, so no order id or product from the steps that did
        // succeed may leak into it.
        EXPECT_EQ(createOrder(purchase()), (nlohmann::json { { k("TarvoSDKcode"), row.code }, { k("TarvoSDKmsg"), row.message } }));
    }
    // Transport errors: each step's own code.
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = "http://127.0.0.1:1/";
    // Nothing is expected to listen on port 1, so the first request, the route, cannot connect.
    // The chain ends there with the route's code -1 and the network text in place of a server
    // message.
    EXPECT_EQ(createOrder(purchase()), (nlohmann::json { { k("TarvoSDKcode"), "-1" }, { k("TarvoSDKmsg"), k("TarvoSDKNetTimeout2") } }));
}

TEST_F(OrderTest, TheOrderQueryAnswersPaidOnlyAfterTheServerMarksTheOrder)
{
    const std::string code = k("TarvoSDKcode");
    const std::string message = k("TarvoSDKmessage");
    // Creates the order that is queried below; the server numbers it JH1.
    createOrder(purchase());
    // The same query passes through four states: a known but unpaid order gives -2, a paid one 0,
    // an unknown one -1, and a failed connection -1001. The text is under the "message" key here,
    // not the "msg" key that the creation chain uses.
    EXPECT_EQ(queryOrder("JH1"), (nlohmann::json { { code, "-2" }, { message, k("TarvoSDKfailed") } }));
    ASSERT_TRUE(server.service().markOrderPaid("JH1"));
    EXPECT_EQ(queryOrder("JH1"), (nlohmann::json { { code, "0" }, { message, k("TarvoSDKsuccess") } }));
    EXPECT_EQ(queryOrder("JH9"), (nlohmann::json { { code, "-1" }, { message, k("TarvoSDKfailed") } })) << "refused";
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = "http://127.0.0.1:1/";
    EXPECT_EQ(queryOrder("JH1"), (nlohmann::json { { code, "-1001" }, { message, k("TarvoSDKNetTimeout2") } }));
}

TEST_F(OrderTest, RouteOneMissingOrThreePaysThroughTheBranchWithTheChannelIds)
{
    // The route comes once as a number, once as text and once as nothing, so the choice of branch
    // must not depend on the JSON type.
    for (const nlohmann::json& route : { nlohmann::json(1), nlohmann::json(), nlohmann::json("3") }) {
        SCOPED_TRACE(route.dump());
        // The wait below ends as soon as a payment is recorded, so one left from the previous
        // route would end it at once and be checked in place of this one.
        hovane->pays.clear();
        // The null row is sent as an empty string.
        server.service().mergeScenario({ { "pay", { { "route", route.is_null() ? nlohmann::json("") : route } } } });
        facade->startTarvoSDKRegcharg(purchase());
        ASSERT_TRUE(runUntil([&] { return !hovane->pays.empty(); }));
        const auto& pay = hovane->pays.back();
        EXPECT_EQ(pay[2], "60 钻石");
        EXPECT_EQ(pay[4], "6");
        EXPECT_TRUE(pay[5].starts_with("JH")) << "the channel order id is the platform's attach";
        // The facade keeps the purchase exactly as the game gave it, without the order id or
        // mapped product.
        EXPECT_EQ(facade->TarvoSDKRegcharg, purchase());
    }
}

TEST_F(OrderTest, TheBranchGetsTheMappedProductAndTheOrderId)
{
    // The branch sees the whole payment dictionary.
    struct Capture final : TarvoSDKBranch {
        void doTarvoSDKChannelRegcharg(const nlohmann::json& p) override { payment = p; }
        nlohmann::json payment;
    };
    auto capture = std::make_shared<Capture>();
    // Has to be in place before the purchase starts, since the payment goes to the branch
    // installed at that time.
    TarvoSDKBranch::useTarvoSDKInstanceForTesting(capture);
    facade->startTarvoSDKRegcharg(purchase());
    ASSERT_TRUE(runUntil([&] { return !capture->payment.is_null(); }));
    EXPECT_EQ(capture->payment["TarvoSDK_IOS_ORDERID"], "JH1");
    // This scenario names no products, and the server then answers game.gem60 with
    // channel.game.gem60. The game's own order number, cp-1, travels beside the channel's JH1
    // under a separate key.
    EXPECT_EQ(capture->payment["TarvoSDK_IOS_PRODUCT_ID"], "channel.game.gem60");
    EXPECT_EQ(capture->payment["TarvoSDK_IOS_CP_ORDERID"], "cp-1");
    EXPECT_TRUE(capture->payment[k("TarvoSDKPath")].get<std::string>().ends_with("pay/page?oderid=JH1"));
}

TEST_F(OrderTest, TheBranchsPayAnswersReachTheAppAndOnlyAPaidOneOffersTheReview)
{
    facade->startTarvoSDKRegcharg(purchase());
    // The stored block shows that the purchase has reached the platform; until then there is
    // nothing to call.
    ASSERT_TRUE(runUntil([&] { return bool(hovane->payBlock); }));
    // The test answers in the platform's place. Code 1 means paid and reaches the app as
    // "success".
    hovane->payBlock(1, "ok", "JH1");
    ASSERT_EQ(app->answers.size(), 1u);
    EXPECT_EQ(app->answers[0].first, "success");
    EXPECT_EQ(reviewRequestsAfterWait(), 1u);
    EXPECT_FALSE(ui::Automation::isTextShown("支付成功")) << "no toast for a branch payment";

    // Codes on both sides of 1 are tried. Both give the app the same fixed code and message; the
    // platform's own text "no" is not passed on.
    for (long code : { 0l, 2l }) {
        hovane->payBlock(code, "no", "JH1");
        EXPECT_EQ(app->answers.back(), (std::pair<std::string, nlohmann::json>("fail", { { "code", "-2" }, { "msg", "支付失败" } })));
    }
    // The 1 is the request made after the paid answer.
    EXPECT_EQ(reviewRequestsAfterWait(), 1u) << "failures offer no review";
}

TEST_F(OrderTest, AnOrderThatIsNotCreatedFailsWithMinusOneAndToastsTheServersMessage)
{
    server.service().mergeScenario({ { "answers", { { "TarvoSDKApiOrderCreate",
        { { "json", { { k("TarvoSDKsuccess"), 0 }, { k("TarvoSDKcode"), 4100 }, { k("TarvoSDKmessage"), "商品已下架" } } } } } } } });
    facade->startTarvoSDKRegcharg(purchase());
    ASSERT_TRUE(runUntil([&] { return !app->answers.empty(); }));
    // The app gets the general code -1 and a fixed message, while the server's 4100 stays inside
    // the chain. The server's own wording is shown to the player as a toast instead.
    EXPECT_EQ(app->answers[0], (std::pair<std::string, nlohmann::json>("fail",
        { { k("TarvoSDKcode"), "-1" }, { k("TarvoSDKmsg"), k("TarvoSDKCreateOrderFailed") } })));
    EXPECT_TRUE(toastShown("商品已下架"));
    EXPECT_TRUE(hovane->pays.empty());
}

TEST_F(OrderTest, PurchaseLimitsGoOnAsTheirActionsSay)
{
    // One limit code with the player's choice and the expected outcome. The action is an index
    // into the alert's buttons, counted from 0.
    struct Row {
        long code;
        size_t action;           // the action tapped
        int registration;        // the registration asked for, 0 for none
        nlohmann::json answer;   // the registration's answer, null for none
        bool paysThroughBranch;
    };
    // Code 500003 asks for registration 2 and goes on whatever the answer, but 600004 asks for
    // registration 4 and goes on only with the success text, so "cancel" ends that purchase.
    // Tapping action 1 on 500003 skips the registration and still pays.
    const Row rows[] = {
        { 500004, 0, 0, nullptr, true },                  // 确定
        { 500003, 0, 2, "whatever", true },              // 实名认证, any answer goes on
        { 500003, 1, 0, nullptr, true },                  // 取消
        { 600004, 0, 4, k("TarvoSDKsuccess"), true },
        { 600004, 0, 4, "cancel", false },
        { 500006, 0, 0, nullptr, false },                 // ends unanswered
        { 500001, 0, 0, nullptr, true },                  // not a limit: goes on at once
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " action " + std::to_string(row.action));
        hovane->pays.clear();
        app->answers.clear();
        branch->registrations.clear();
        // The wait for a registration looks for a stored callback, so one left from the row before
        // would pass for this row's and be called in its place.
        branch->realNameCallback = nullptr;
        server.service().mergeScenario({ { "pay", { { "orderCode", row.code }, { "orderMessage", "未成年人限额" } } } });
        facade->startTarvoSDKRegcharg(purchase());
        // Code 500001 presents no alert, so waiting for one would only run into the time limit.
        if (row.code != 500001) {
            // Presented on the branch's current controller, the root here.
            std::shared_ptr<ui::AlertController> alert;
            ASSERT_TRUE(runUntil([&] {
                alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
                return alert != nullptr;
            }));
            EXPECT_EQ(alert->message(), "未成年人限额");
            alert->tapAction(row.action);
        }
        if (row.registration) {
            ASSERT_TRUE(runUntil([&] { return bool(branch->realNameCallback); }));
            // The whole list is compared, so a second registration request would fail as well as
            // one of the wrong kind.
            EXPECT_EQ(branch->registrations, std::vector<int32_t> { row.registration });
            branch->realNameCallback(row.answer);
        }
        if (row.paysThroughBranch) {
            EXPECT_TRUE(runUntil([&] { return !hovane->pays.empty(); }));
        } else {
            // A payment that must not happen gives no event to wait for, so pending work is
            // allowed to run before the lists are checked.
            settle();
            EXPECT_TRUE(hovane->pays.empty());
            EXPECT_TRUE(app->answers.empty()) << "the purchase stays unanswered";
        }
    }
}

} // namespace
