/*
 * Builds the init reply from the scenario's "init" or a default, then adds the blocks that the
 * reply does not have yet. Member names are looked up in the string table, while the scenario is
 * read by its own plain keys.
 */
#include "tools/standin-server/ChannelInitReply.h"

#include <string>

namespace standin {

namespace {

std::string str(const nlohmann::json& strings, const char* key)
{
    auto found = strings.find(key);
    return found != strings.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

nlohmann::json channelInitReply(const nlohmann::json& scenario, const nlohmann::json& strings)
{
    auto s = [&](const char* key) { return str(strings, key); };
    nlohmann::json reply = scenario.value("init",
        nlohmann::json { { s("TarvoSDKsuccess"), 1 }, { s("TarvoSDKcode"), 0 }, { s("TarvoSDKmessage"), "ok" },
            { s("TarvoSDKdata"), nlohmann::json::object() } });
    // Blocks can only be added to an object, so a scenario "init" of another type goes out as it
    // is.
    if (!reply.is_object())
        return reply;

    struct Block {
        const char* scenarioKey;
        const char* tableKey;
        nlohmann::json fallback;
    };
    const Block blocks[] = {
        { "cpChannel", "TarvoSDKcpchannelinfo",
            { { s("TarvoSDKsuccess"), 1 }, { s("TarvoSDKmessage"), "ok" },
                { s("TarvoSDKdata"), { { s("TarvoSDKchannelid"), "1001" }, { s("TarvoSDKCpChannelId"), "3001" } } } } },
        { "privacy", "TarvoSDKprivacyinfo",
            { { s("TarvoSDKsuccess"), true }, { s("TarvoSDKdata"), { { s("TarvoSDKenablestatus"), 0 } } } } },
        { "ageTips", "TarvoSDKageapproprivatetips", { { s("TarvoSDKsuccess"), false } } },
    };
    for (const Block& block : blocks) {
        const std::string name = s(block.tableKey);
        // A block that the table has no name for is skipped, as it would otherwise land under an
        // empty key.
        if (name.empty() || reply.contains(name))
            continue;
        const nlohmann::json given = scenario.value(block.scenarioKey, block.fallback);
        // Only the JSON value false itself drops a block. The "ageTips" default is an object
        // holding a false member, so it is not equal to false and stays.
        if (given != false)
            reply[name] = given;
    }
    return reply;
}

} // namespace standin
