#pragma once

#include <map>
#include <mutex>
#include <string>

namespace standin {

// The accounts the platform module has handed out, as the channel module
// sees them: one server, one set of accounts. Each time the platform logs a
// user in or registers one, the user's alt account is written here under its
// user name (the channel uid the client reports to the channel) with the sign
// the platform issued for it (the channel token the client must carry). A
// later issue for the same name replaces the token. Any thread.
class AccountBook {
public:
    void issue(const std::string& channelUid, const std::string& channelToken);
    // Every issued uid with its last token.
    [[nodiscard]] std::map<std::string, std::string> accounts() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_tokens;
};

} // namespace standin
