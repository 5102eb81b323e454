#pragma once

#include "ChannelTestSupport.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/RunLoop.h"
#include "tools/standin-server/ChannelService.h"
#include "tools/standin-server/RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace channeltest {

inline constexpr const char* kTestSecret = "s3cr3t-app";

// The stand-in channel server on a loopback port, the string table pointed at
// it, a bundle whose Info carries the app secret (and the given app id), and
// the shared utilities reset. A fresh table is set after the bundle scope
// has dropped the cached one.
class ChannelServerScope {
public:
    explicit ChannelServerScope(nlohmann::json scenario = nlohmann::json::object(), nlohmann::json appId = nullptr)
        : m_bundle(info(appId))
    {
        // The server needs its port before the table can name it, and the
        // module its table before it can be mounted: bind first, then mount
        // through a table whose S1 path is the same for every port.
        scenario["appSecret"] = kTestSecret;
        if (!appId.is_null())
            scenario["appIds"] = { "0", tarvoSDKTextForm(&appId) };
        nlohmann::json table = sourceTable();
        m_service = std::make_shared<standin::ChannelService>(table, scenario);
        standin::Router router;
        EXPECT_TRUE(standin::mountChannelService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        EXPECT_TRUE(m_server->listening());
        table["TarvoSDKServerUrl1"] = "http://127.0.0.1:" + std::to_string(m_server->port()) + serverPath();
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
        resetUtils();
    }
    ~ChannelServerScope()
    {
        resetUtils();
        TarvoSDKBranch::forgetTarvoSDKInstanceForTesting();
    }

    static void resetUtils()
    {
        TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
        utils.TarvoSDKDomain.clear();
        utils.AppSecretTarvoSDK.clear();
        utils.ymResTarvoSDKDic = nullptr;
        utils.TarvoSDKPackageID.clear();
    }

    std::string base(const std::string& appIdPart, const char* tail) const
    {
        return tarvoSDKStr("TarvoSDKServerUrl1") + appIdPart + tarvoSDKStr(tail);
    }
    // A base as the server sees it: its path.
    std::string basePath(const std::string& appIdPart, const char* tail) const
    {
        return serverPath() + appIdPart + tarvoSDKStr(tail);
    }

    standin::ChannelService& service() { return *m_service; }
    ChannelBundleScope& bundle() { return m_bundle; }

    // Runs the main queue until done() or 20 s.
    static bool runMainUntil(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }

private:
    static std::string serverPath()
    {
        const std::string s1 = sourceTable()["TarvoSDKServerUrl1"];
        return s1.substr(s1.find('/', s1.find("://") + 3));
    }
    static nlohmann::json info(const nlohmann::json& appId)
    {
        nlohmann::json params = { { "TarvoSDK_AppSecret", kTestSecret }, { "TarvoSDK_GamePackageId", "1201" },
            { "ChannelParams", { { sourceTable()["TarvoSDKChannelName"].get<std::string>(), "Pellin" } } } };
        if (!appId.is_null())
            params["TarvoSDK_GameAppId"] = appId;
        return { { "CFBundleIdentifier", "com.example.game" }, { "CFBundleShortVersionString", "2.3.0" },
            { "CFBundleVersion", "230" }, { "TarvoSDKParams", params } };
    }

    ChannelBundleScope m_bundle;
    std::shared_ptr<standin::ChannelService> m_service;
    std::unique_ptr<standin::test::RunningServer> m_server;
};

} // namespace channeltest
