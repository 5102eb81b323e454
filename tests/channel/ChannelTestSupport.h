#pragma once

#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace channeltest {

// A copy of the assembled app bundle (its enciphered table, settings and
// drawn images) with an Info dictionary of the test's choosing, made the main
// bundle, and an empty sandbox home. Everything is put back afterwards.
class ChannelBundleScope {
public:
    explicit ChannelBundleScope(const nlohmann::json& info = nlohmann::json::object())
    {
        std::filesystem::copy(OSTREL_BUNDLE_DIR, m_bundle.path(), std::filesystem::copy_options::recursive);
        setInfo(info);
        foundation::setHomeDirectory(m_home.path());
        TarvoSDKStringUtil::instance().setDicTarvoSDK(std::nullopt);
    }
    ~ChannelBundleScope()
    {
        foundation::Bundle::setMainBundlePath("");
        foundation::setHomeDirectory("");
        foundation::Settings::shared().removeAllOverrides();
        TarvoSDKStringUtil::instance().setDicTarvoSDK(std::nullopt);
    }
    ChannelBundleScope(const ChannelBundleScope&) = delete;
    ChannelBundleScope& operator=(const ChannelBundleScope&) = delete;

    // Replaces the Info dictionary and reloads the main bundle.
    void setInfo(const nlohmann::json& info)
    {
        foundation::FileError error;
        ASSERT_TRUE(foundation::writeFileAtomically(m_bundle / "Info.json", info.dump(), error)) << error.message;
        foundation::Bundle::setMainBundlePath(m_bundle.path());
    }

    const std::string& bundlePath() const { return m_bundle.path(); }
    const std::string& homePath() const { return m_home.path(); }

private:
    testsupport::ScopedTempDir m_bundle { "channel-bundle" };
    testsupport::ScopedTempDir m_home { "channel-home" };
};

// The plaintext table the bundle's table was made from.
inline nlohmann::json sourceTable()
{
    foundation::FileError error;
    auto table = foundation::readJsonObjectFile(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json", error);
    EXPECT_TRUE(table) << error.message;
    return table ? *table : nlohmann::json::object();
}

} // namespace channeltest
