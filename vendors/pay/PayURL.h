#pragma once

#include <map>
#include <string>

namespace vendors::pay {

// The parts of a return URL "scheme://host/path?query" the pay services read.
// Query values are percent-decoded; a later repeat of a name wins.
struct PayURL {
    std::string scheme;
    std::string host;
    std::map<std::string, std::string> query;

    static PayURL parse(const std::string& url);
};

// The text as one query value: every byte but letters, digits and "-._~"
// percent-encoded, so that the "&" and "=" of an order string stay inside it.
[[nodiscard]] std::string payQueryComponent(const std::string& text);

} // namespace vendors::pay
