#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

class Router;

// The search-ads attribution endpoint the channel SDK asks before its install
// report: a POST whose text body is the device's attribution token, answered
// with the attribution data as text. What each token gets comes from a table
// {token: {"status": N, "body": text}}; a token not in it gets status 200 and
// the default data, an empty body 400. Every token received is kept.
class SearchAdsService final : public Service {
public:
    // asaUrl is the endpoint's address, e.g. "http://host:port/asa/attribution":
    // the service is mounted at its folder and answers its last part.
    SearchAdsService(const std::string& asaUrl, nlohmann::json answers = nlohmann::json::object());

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;
    [[nodiscard]] const std::string& mountPrefix() const { return m_prefix; }

    // The data a token outside the table gets.
    static constexpr const char* kDefaultData = R"({"attribution":true,"campaignId":1001,"adGroupId":2001})";

    // For in-process tests; any thread.
    [[nodiscard]] std::vector<std::string> tokens() const;

private:
    std::string m_prefix;
    std::string m_name;
    const nlohmann::json m_answers;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_tokens;
};

// Mounts the service; false when its prefix is taken.
[[nodiscard]] bool mountSearchAdsService(Router& router, const std::shared_ptr<SearchAdsService>& service);

} // namespace standin
