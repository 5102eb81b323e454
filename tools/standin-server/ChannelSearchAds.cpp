/*
 * Answers attribution tokens from a table and keeps the ones it receives. The constructor splits
 * the endpoint address into a folder to mount at and a last part, which handle then compares with
 * the sub-path. The table is const and read without a lock; only the token list, which grows while
 * requests run, needs the mutex.
 */
#include "tools/standin-server/ChannelSearchAds.h"

#include "tools/standin-server/ReportSupport.h"
#include "tools/standin-server/Router.h"

namespace standin {

SearchAdsService::SearchAdsService(const std::string& asaUrl, nlohmann::json answers)
    : m_answers(answers.is_object() ? std::move(answers) : nlohmann::json::object())
{
    const size_t scheme = asaUrl.find("://");
    const size_t pathStart = asaUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const std::string path = pathStart == std::string::npos ? "/" : asaUrl.substr(pathStart);
    const size_t slash = path.rfind('/');
    m_prefix = path.substr(0, slash + 1);
    m_name = path.substr(slash + 1);
}

Response SearchAdsService::handle(const Request& request, std::string_view subPath)
{
    if (subPath != m_name)
        return makeStatusResponse(request, http::status::not_found);
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::method_not_allowed);
    const std::string token = request.body();
    if (token.empty())
        return makeStatusResponse(request, http::status::bad_request);
    {
        std::lock_guard lock(m_mutex);
        m_tokens.push_back(token);
    }
    unsigned status = 200;
    std::string body = kDefaultData;
    if (m_answers.contains(token) && m_answers[token].is_object()) {
        // A table entry replaces both parts: one with only a status sends an empty body, not the
        // default data.
        status = m_answers[token].value("status", 200u);
        body = m_answers[token].value("body", std::string());
    }
    StringResponse response { static_cast<http::status>(status), request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "text/plain");
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

std::vector<std::string> SearchAdsService::tokens() const
{
    std::lock_guard lock(m_mutex);
    return m_tokens;
}

bool mountSearchAdsService(Router& router, const std::shared_ptr<SearchAdsService>& service)
{
    return router.mount(service->mountPrefix(), std::make_unique<SharedServiceMount>(service));
}

} // namespace standin
