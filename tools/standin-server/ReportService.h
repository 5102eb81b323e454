#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace standin {

class Router;

// The publisher's event-report service. A report is a POST to the report
// address followed directly by "<app id>/<app key>/<mode>/<crc>", whose body
// is the Base64 of a JSON array of records and whose crc is the CRC-32 of
// that Base64 text as an unsigned decimal number. A report whose CRC or body
// does not check out is refused with 400 and not kept; an accepted one is
// answered {"code": 0} and its decoded records kept.
class ReportService final : public Service {
public:
    // reportUrl is the report address, e.g. "http://host:port/bi/report".
    explicit ReportService(const std::string& reportUrl);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

    // The prefix to mount under: the address's path up to its last "/".
    [[nodiscard]] const std::string& mountPrefix() const { return m_prefix; }

    // For in-process tests; any thread. Each accepted report as {"appId",
    // "mode", "records"}; refused ones are only counted.
    [[nodiscard]] nlohmann::json reports() const;
    [[nodiscard]] int refusedCount() const;

private:
    std::string m_prefix;
    std::string m_leaf; // the address's last path segment, which the app id follows
    mutable std::mutex m_mutex;
    nlohmann::json m_reports = nlohmann::json::array();
    int m_refused = 0;
};

// The CRC-32 of zip and zlib, computed here independently of the client.
[[nodiscard]] uint32_t reportCrc32(std::string_view bytes);

// Mounts the service; false when its prefix is taken.
[[nodiscard]] bool mountReportService(Router& router, const std::shared_ptr<ReportService>& service);

} // namespace standin
