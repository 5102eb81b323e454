#pragma once

#include "../account/PostLoginTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "tools/standin-server/ResourceHost.h"

#include <nlohmann/json.hpp>

#include <string>

namespace platformtest {

// The panel against the stand-in with user "u1" signed in and the touch
// tools' model answering from the scenario's "touchTools" section. The
// settings holder starts and ends without a record.
class TouchToolsTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        PostLoginTest::SetUp();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "u1";
        HVGlobal::global().setUserInfo(user);
        HVTouchGlobalConfig::shared().setConfig(nullptr);
    }
    void TearDown() override
    {
        HVTouchGlobalConfig::shared().setConfig(nullptr);
        PostLoginTest::TearDown();
    }

    static std::string gameId() { return HVConfigure::gameId().value_or(""); }

    // A scenario whose touch settings for "u1" and this game are `record`
    // (none when null), with the scripted replies given.
    static nlohmann::json touchScenario(const nlohmann::json& record,
        const nlohmann::json& replies = nlohmann::json::object())
    {
        nlohmann::json configs = nlohmann::json::object();
        if (!record.is_null())
            configs["u1"][gameId()] = record;
        nlohmann::json result = scenario(replies);
        result["touchTools"] = { { "config", configs } };
        return result;
    }

    // Fetches the settings and waits for the answer; whether it succeeded.
    std::optional<bool> fetchConfig()
    {
        std::optional<bool> result;
        HVTouchGlobalConfig::requestTouchSettingConfigWithCompletion([&](bool success) { result = success; });
        if (!settleUntil([&] { return result.has_value(); }))
            return std::nullopt;
        return result;
    }

    // The "content" texts of the saves received, parsed.
    std::vector<nlohmann::json> savedContents() const
    {
        std::vector<nlohmann::json> contents;
        for (const auto& parameters : parametersTo("v1/MouseClicker/configSave"))
            contents.push_back(nlohmann::json::parse(parameters["content"].get<std::string>()));
        return contents;
    }
};

// The same with the stand-in also serving the tutorial clip and cover the
// build made from its resource host beside the platform API, so that a
// record's "{host}" addresses name the API's own origin.
class TouchToolsMediaTest : public TouchToolsTest {
protected:
    static constexpr const char* kClipPath = "/media/touch-tools/tutorial.mp4";
    static constexpr const char* kCoverPath = "/media/touch-tools/tutorial-cover.png";

    void SetUp() override
    {
        TouchToolsTest::SetUp();
        standin::Router router;
        ASSERT_TRUE(standin::mountPlatformService(router, service));
        std::error_code error;
        standin::ResourceRoot root(OSTREL_STANDIN_MEDIA_DIR, error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(router.mount("/media/", std::make_unique<standin::ResourceHost>(std::move(root), "no-cache")));
        server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(server->listening());
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(server->port()));
    }

    // Fetches settings that show touches of the current kind at the small
    // size with this video record (none when null); whether that succeeded.
    bool fetchRecordWithVideo(const nlohmann::json& video)
    {
        nlohmann::json record = { { "touch", 1 }, { "touchSize", 0 } };
        if (!video.is_null())
            record["video"] = video;
        service->loadScenario(touchScenario(record));
        return fetchConfig() == std::optional<bool>(true);
    }
};

} // namespace platformtest
