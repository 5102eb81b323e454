/*
 * Takes signed report POSTs, checks them and remembers them for later reading. The constructor
 * turns the report address into the mount prefix that mountAdService gives the router. Each POST
 * is then recorded and answered by handle(), while reports() copies the record under the same
 * mutex.
 */
#include "tools/standin-server/AdService.h"

#include "tools/standin-server/ResourceRoot.h"
#include "tools/standin-server/ReportSupport.h"
#include "tools/standin-server/Router.h"

#include <optional>
#include <sstream>

namespace standin {
namespace {

// "a=1&b=2" as {"a": "1", "b": "2"}, each part percent-decoded; a part that
// does not decode is kept as it came.
nlohmann::json decodePairs(const std::string& text)
{
    // Each part splits at its first '=', so "a=b=c" gives "a": "b=c" and a bare "a" gives an empty
    // value. A repeated name keeps its last value.
    nlohmann::json fields = nlohmann::json::object();
    std::istringstream pairs(text);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        fields[percentDecodePath(name).value_or(name)] = percentDecodePath(value).value_or(value);
    }
    return fields;
}

} // namespace

AdService::AdService(const std::string& adUrl, std::string adSecret)
    : m_secret(std::move(adSecret))
{
    const size_t scheme = adUrl.find("://");
    const size_t hostEnd = adUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    m_prefix = hostEnd == std::string::npos ? "/" : adUrl.substr(hostEnd);
    if (m_prefix.back() != '/')
        m_prefix.erase(m_prefix.rfind('/') + 1);
}

Response AdService::handle(const Request& request, std::string_view)
{
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::method_not_allowed);
    const nlohmann::json form = decodePairs(request.body());
    const std::string data = form.value("data", "");
    // The sign covers the Base64 text after form decoding, not the query inside it. A missing sign
    // reads as empty and cannot match.
    const bool signOk = form.value("sign", "") == sha256Hex(data + m_secret);
    const auto query = decodeBase64Text(data);
    {
        // Recording comes before the verdict, so refused reports are kept too, with a null query
        // when the Base64 does not decode.
        std::lock_guard lock(m_mutex);
        m_reports.push_back({ { "signOk", signOk }, { "query", query ? decodePairs(*query) : nlohmann::json() } });
    }
    if (!signOk || !query)
        return makeStatusResponse(request, http::status::forbidden);
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    response.body() = R"({"code":0})";
    response.prepare_payload();
    return response;
}

nlohmann::json AdService::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

bool mountAdService(Router& router, const std::shared_ptr<AdService>& service)
{
    return router.mount(service->mountPrefix(), std::make_unique<SharedServiceMount>(service));
}

} // namespace standin
