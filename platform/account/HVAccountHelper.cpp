#include "platform/account/HVAccountHelper.h"

#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"

#include <nlohmann/json.hpp>

void HVAccountHelper::checkManagementWithUserId(const std::string& userId, std::function<void(bool)> completion)
{
    HVParameters parameters = { { "userId", userId } };
    HVNetworkHelper::requestCheckManagerWithParameters(parameters,
        [completion = std::move(completion)](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (!success || !data.is_object() || !data.contains("isAdmin") || !completion)
                return;
            bool isAdmin = false;
            hvMapBool(data, "isAdmin", isAdmin);
            completion(isAdmin);
        });
}
