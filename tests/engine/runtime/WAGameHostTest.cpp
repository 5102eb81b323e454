// A host registering handlers in process talks with the WeChat-style
// environment of a real runtime in the mini-game mode: it sees the remote
// objects the game makes, answers them, and answers global events.

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

class WAGameHostTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        ASSERT_TRUE(m_builtin.inflate());
        scripts.scripts["ostrel://native/WAGame.js"] = std::string(m_builtin.script("ostrel://native/WAGame.js"));
        for (const char* name : { "RTObjCreate", "RTObjMsg", "RTObjDestroy", "RTGlobalCallback" }) {
            ExternalInterface::registerInterface(name, [this, name = std::string(name)](const std::string& value) {
                received.push_back(name + " " + value);
            });
        }
        startContext(1);
        context->launchGame();
        ASSERT_EQ(eval("typeof wx"), "object");
    }

    std::vector<std::string> takeReceived()
    {
        drainMainQueue();
        return std::exchange(received, {});
    }

    std::vector<std::string> received;

private:
    BuiltinScripts m_builtin;
};

TEST_F(WAGameHostTest, HostAnswersARemoteObjectAndTheRequestEnds)
{
    eval("var order = []; wx.showToast({title: 'hi', success: function () { order.push('success'); },"
         " complete: function () { order.push('complete'); }});");
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTObjCreate {"type":"showToast","obj":1,"data":{"title":"hi"}})"));

    ExternalInterface::callScript("RTObjMsg", R"({"obj":1,"cmd":"success","data":{}})");
    (void)context->tick(0.016f);
    EXPECT_EQ(eval("order.join()"), "success,complete");
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTObjDestroy {"obj":1})"));
}

TEST_F(WAGameHostTest, GlobalEventWithAnIdComesBackWithTheListenersValues)
{
    eval("wx.onCustomEvent('ask', function (d) { return d * 2; });"
         "wx.onCustomEvent('ask', function () { throw new Error('listener fault'); });");
    ExternalInterface::callScript("RTGlobalEvent", R"({"cmd":"ask","data":21,"id":"q1"})");
    ExternalInterface::callScript("RTGlobalEvent", "{not json");
    (void)context->tick(0.016f);
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTGlobalCallback {"cmd":"ask","id":"q1","ret":[42,null]})"));
}

} // namespace
} // namespace ostrel::testing
