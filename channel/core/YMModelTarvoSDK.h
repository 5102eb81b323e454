#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
struct UrlDataResult;
}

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
    // one block runs, on a later turn of the main queue; none for an empty
    // list. Main thread; nothing waits for the answers (up to 20 s per base),
    // and no thread is left working on them when the process ends.
    void checkTarvoSDKYMEnable(const std::vector<std::string>& bases, const SuccessBlock& success,
        const FailureBlock& failed);

    // The store. An absent (null) value removes the key. Main thread.
    void saveTarvoSDKValueByKey(const std::string& key, const nlohmann::json& value);
    std::optional<nlohmann::json> getTarvoSDKValueByKey(const std::string& key);

private:
    // One selection on its way: the bases and the blocks of its caller.
    struct Selection {
        std::vector<std::string> bases;
        SuccessBlock success;
        FailureBlock failed;
    };
    // Sends the init request to the base at the index; its answer goes to
    // answerTarvoSDKBase on the main queue.
    void tryTarvoSDKBase(std::shared_ptr<Selection> selection, size_t index);
    void answerTarvoSDKBase(const std::shared_ptr<Selection>& selection, size_t index,
        const foundation::UrlDataResult& result);
    // The form body of the init request, signed with the app's secret.
    std::string signedInitBody();
    // The first-open flag of the next request: "1" only the first time ever.
    // The store remembers the first time before the request goes out.
    std::string takeFirstOpenFlag();
    std::string storePath() const;
};
