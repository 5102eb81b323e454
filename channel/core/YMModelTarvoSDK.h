#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Finds the channel server that answers the init request, and keeps the
// small value store (a property list in Documents) in which the init request
// remembers the first-open flag and the privacy consent keeps its entries.
class YMModelTarvoSDK {
public:
    using SuccessBlock = std::function<void(const std::string& base, const nlohmann::json& reply)>;
    using FailureBlock = std::function<void(const std::string& base)>;

    static YMModelTarvoSDK& instance();

    // Sends the init request to each base in turn until one answers with
    // status 200. That base succeeds when its answer is a JSON object and
    // fails otherwise (empty, not JSON, or JSON of another kind), without
    // trying the others; when no base answers 200 the last one fails. Exactly
    // one block runs, on the calling thread, before the call returns; none
    // for an empty list. Blocks the calling thread (up to 20 s per base): call
    // it on a worker thread.
    void checkTarvoSDKYMEnable(const std::vector<std::string>& bases, const SuccessBlock& success,
        const FailureBlock& failed);

    // The store. An absent (null) value removes the key. Main thread.
    void saveTarvoSDKValueByKey(const std::string& key, const nlohmann::json& value);
    std::optional<nlohmann::json> getTarvoSDKValueByKey(const std::string& key);

private:
    // The first-open flag of the next request: "1" only the first time ever.
    // The store remembers the first time before the request goes out.
    std::string takeFirstOpenFlag();
    std::string storePath() const;
};
