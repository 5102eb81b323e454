/*
 * Keeps the last token of each uid under one lock; accounts() hands out a copy, so callers read
 * unlocked.
 */
#include "tools/standin-server/AccountBook.h"

namespace standin {

void AccountBook::issue(const std::string& channelUid, const std::string& channelToken)
{
    std::lock_guard lock(m_mutex);
    m_tokens[channelUid] = channelToken;
}

std::map<std::string, std::string> AccountBook::accounts() const
{
    std::lock_guard lock(m_mutex);
    return m_tokens;
}

} // namespace standin
