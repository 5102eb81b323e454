/*
 * Receives event reports over POST, checks them and keeps the accepted ones in memory for tests to
 * read. The address given at construction is split into a mount prefix and a leaf; the router uses
 * the first, and a request's remaining path must begin with the second. Path, CRC and body are
 * checked in that order, and one mutex guards the kept reports and the count of refusals.
 */
#include "tools/standin-server/ReportService.h"

#include "tools/standin-server/ReportSupport.h"
#include "tools/standin-server/Router.h"


#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

namespace standin {
namespace {

// Empty parts between slashes are kept, but a final slash adds none: "a//b/" gives "a", "" and
// "b".
std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::stringstream stream { std::string(path) };
    for (std::string part; std::getline(stream, part, '/');)
        parts.push_back(part);
    return parts;
}

StringResponse reply(const Request& request, http::status status, const nlohmann::json& body)
{
    StringResponse response { status, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    response.body() = body.dump();
    response.prepare_payload();
    return response;
}

} // namespace

// Works bit by bit from the lowest bit. Subtracting that bit from zero gives a mask of all ones or
// all zeros, so the polynomial is applied only when the bit is set. Empty input gives 0.
uint32_t reportCrc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

ReportService::ReportService(const std::string& reportUrl)
{
    const size_t hostEnd = reportUrl.find('/', reportUrl.find("://") == std::string::npos ? 0 : reportUrl.find("://") + 3);
    const std::string path = hostEnd == std::string::npos ? "/" : reportUrl.substr(hostEnd);
    const size_t slash = path.rfind('/');
    m_prefix = path.substr(0, slash + 1);
    m_leaf = path.substr(slash + 1);
}

Response ReportService::handle(const Request& request, std::string_view subPath)
{
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::method_not_allowed);
    // Takes the mutex itself, so it must not be called while handle holds it; the lock for keeping
    // a report is therefore taken after the last check.
    auto refuse = [&](const char* why) {
        std::lock_guard lock(m_mutex);
        ++m_refused;
        return reply(request, http::status::bad_request, { { "code", 1 }, { "msg", why } });
    };
    if (subPath.substr(0, m_leaf.size()) != m_leaf)
        return makeStatusResponse(request, http::status::not_found);
    const std::vector<std::string> parts = splitPath(subPath.substr(m_leaf.size()));
    if (parts.size() != 4 || parts[0].empty())
        return refuse("the path is not app id/app key/mode/crc");
    uint32_t crc = 0;
    const auto [end, error] = std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), crc);
    // The number must fill the whole part: an empty one, a sign, trailing characters or a value
    // above 32 bits are refused. The CRC covers the body as sent, before decoding.
    if (error != std::errc() || end != parts[3].data() + parts[3].size() || crc != reportCrc32(request.body()))
        return refuse("the CRC does not match the body");
    const auto text = decodeBase64Text(request.body());
    // Parsing without exceptions yields a discarded value for bad JSON, and failed Base64 yields
    // null; neither is an array, so one test refuses both.
    const nlohmann::json records = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!records.is_array())
        return refuse("the body is not a Base64 JSON array");
    std::lock_guard lock(m_mutex);
    m_reports.push_back({ { "appId", parts[0] }, { "mode", parts[2] }, { "records", records } });
    return reply(request, http::status::ok, { { "code", 0 } });
}

nlohmann::json ReportService::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

int ReportService::refusedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

bool mountReportService(Router& router, const std::shared_ptr<ReportService>& service)
{
    return router.mount(service->mountPrefix(), std::make_unique<SharedServiceMount>(service));
}

} // namespace standin
