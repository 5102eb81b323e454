#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace standin {

class Router;

// The ad-attribution service. A report is a form POST of two fields: "data",
// the Base64 of a query text "do=…&gid=…&…", and "sign", the lower-case hex
// SHA-256 of the data text followed by the ad secret. Each report is kept as
// {"signOk", "query"} with the query's fields percent-decoded; a report whose
// sign does not match is answered 403, an accepted one {"code": 0}.
class AdService final : public Service {
public:
    // adUrl is the report address, e.g. "http://host:port/ad/"; its path is
    // where the service is mounted.
    AdService(const std::string& adUrl, std::string adSecret);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;
    [[nodiscard]] const std::string& mountPrefix() const { return m_prefix; }

    // For in-process tests; any thread.
    [[nodiscard]] nlohmann::json reports() const;

private:
    std::string m_prefix;
    const std::string m_secret;
    mutable std::mutex m_mutex;
    nlohmann::json m_reports = nlohmann::json::array();
};

// Mounts the service; false when its prefix is taken.
[[nodiscard]] bool mountAdService(Router& router, const std::shared_ptr<AdService>& service);

} // namespace standin
