/*
 * Fetches and saves the touch settings through a scripted service and checks both ends: the record
 * that the shared HVTouchGlobalConfig holds afterwards and the parameters that were sent. A fetch
 * puts a new record in place, a failed one leaves the old. A save takes no arguments and sends
 * what the shared record holds at that time, so tests change the record first and then ask for the
 * save.
 */
#include "TouchToolsTestSupport.h"

#include "platform/touch_tools/HVTouchConfig.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

using HVTouchConfigTest = TouchToolsTest;

// No settings on the service still counts as a successful fetch: a record exists, with zeros and
// no video.
TEST_F(HVTouchConfigTest, AUserWithoutSettingsGetsZerosAndNoVideo)
{
    service->loadScenario(touchScenario(nullptr));
    EXPECT_EQ(fetchConfig(), std::optional<bool>(true));
    const auto config = HVTouchGlobalConfig::shared().config();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->touch, 0);
    EXPECT_EQ(config->touchSize(), 0);
    EXPECT_FALSE(config->video);
    const auto sent = parametersTo("v1/MouseClicker/config");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["userId"], "u1");
    EXPECT_EQ(sent[0]["gameId"], gameId());
}

TEST_F(HVTouchConfigTest, AFetchReadsTheRecordAndAFailedOneKeepsIt)
{
    service->loadScenario(touchScenario(
        { { "touch", 2 }, { "touchSize", 1 }, { "video", { { "url", "http://{host}/clip.mp4" }, { "cover", "c" } } } }));
    ASSERT_EQ(fetchConfig(), std::optional<bool>(true));
    const auto fetched = HVTouchGlobalConfig::shared().config();
    ASSERT_TRUE(fetched && fetched->video);
    EXPECT_EQ(fetched->touch, 2);
    EXPECT_EQ(fetched->touchSize(), 1);
    // The {host} in the scenario's url has become the test server's host and port by the time it
    // is read.
    EXPECT_EQ(fetched->video->url, "http://127.0.0.1:" + std::to_string(server->port()) + "/clip.mp4");
    EXPECT_EQ(fetched->video->cover, "c");

    // Two kinds of failure: a well-formed reply with an error code, and a body that is not JSON.
    for (const json& reply : { json { { "json", { { "code", 500 }, { "msg", "服务繁忙" } } } },
             json { { "raw", "not json" } } }) {
        SCOPED_TRACE(reply.dump());
        service->loadScenario(touchScenario(nullptr, { { "v1/MouseClicker/config", json::array({ reply }) } }));
        EXPECT_EQ(fetchConfig(), std::optional<bool>(false));
        // Compares the objects, not their values: the earlier record itself must still be held.
        EXPECT_EQ(HVTouchGlobalConfig::shared().config(), fetched);
    }
}

TEST_F(HVTouchConfigTest, ValuesOutsideTheChoicesAreClamped)
{
    // Both values stay within 0 to 2: 7 becomes 2 and -3 becomes 0. The text "1" and the number
    // 2.0 are converted, while null and "big" give 0.
    const struct {
        json record;
        int64_t touch;
        int64_t size;
    } rows[] = {
        { { { "touch", 7 }, { "touchSize", -3 } }, 2, 0 },
        { { { "touch", "1" }, { "touchSize", 2.0 } }, 1, 2 },
        { { { "touch", nullptr }, { "touchSize", "big" } }, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record.dump());
        service->loadScenario(touchScenario(row.record));
        ASSERT_EQ(fetchConfig(), std::optional<bool>(true));
        EXPECT_EQ(HVTouchGlobalConfig::shared().touch(), row.touch);
        EXPECT_EQ(HVTouchGlobalConfig::shared().touchSize(), row.size);
    }
}

TEST_F(HVTouchConfigTest, ASaveSendsExactlyDisplayAndSizeAndTheNextFetchAnswersThem)
{
    service->loadScenario(touchScenario({ { "touch", 0 }, { "touchSize", 0 }, { "video", { { "url", "v" } } } }));
    ASSERT_EQ(fetchConfig(), std::optional<bool>(true));
    auto config = HVTouchGlobalConfig::shared().config();
    std::vector<int64_t> sizes;
    config->addTouchSizeObserver([&](int64_t size) { sizes.push_back(size); });
    // A plain field, so the observer hears nothing; only setTouchSize() below notifies, which is
    // why one entry is expected.
    config->touch = 2;
    config->setTouchSize(1);
    EXPECT_EQ(sizes, std::vector<int64_t>({ 1 }));
    HVTouchGlobalConfig::requestTouchSettingSave();
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/configSave", 1));
    const auto sent = parametersTo("v1/MouseClicker/configSave");
    EXPECT_EQ(sent[0]["userId"], "u1");
    EXPECT_EQ(sent[0]["gameId"], gameId());
    // Equality of the whole object rules out further keys, such as the video that the record also
    // holds.
    EXPECT_EQ(json::parse(sent[0]["content"].get<std::string>()), (json { { "touch", 2 }, { "touchSize", 1 } }));
    EXPECT_EQ(sent[0]["content"].get<std::string>().find(' '), std::string::npos);

    settle(100ms);
    ASSERT_EQ(fetchConfig(), std::optional<bool>(true));
    const auto again = HVTouchGlobalConfig::shared().config();
    // A different object, so the values below come from the service and not from the record edited
    // above.
    EXPECT_NE(again, config);
    EXPECT_EQ(again->touch, 2);
    EXPECT_EQ(again->touchSize(), 1);
    ASSERT_TRUE(again->video);
    EXPECT_EQ(again->video->url, "v");
}

// No fetch has come before the save, so there is no record to send.
TEST_F(HVTouchConfigTest, NothingIsSavedWithoutARecord)
{
    service->loadScenario(touchScenario(nullptr));
    HVTouchGlobalConfig::requestTouchSettingSave();
    // A fetch afterwards is the request that shows the queue was drained.
    ASSERT_EQ(fetchConfig(), std::optional<bool>(true));
    EXPECT_TRUE(requestsTo("v1/MouseClicker/configSave").empty());
}

} // namespace
