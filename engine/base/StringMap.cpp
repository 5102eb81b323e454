/*
 * Keeps texts in a hash map, copying each view it is given, so the caller's buffers may go once a
 * call returns.
 */
#include "engine/base/StringMap.h"

namespace ostrel {

void StringMap::set(std::string_view key, std::string_view value)
{
    m_values.insert_or_assign(std::string(key), std::string(value));
}

std::optional<std::string> StringMap::get(std::string_view key) const
{
    auto found = m_values.find(std::string(key));
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

void StringMap::remove(std::string_view key)
{
    // Erasing a missing key does nothing.
    m_values.erase(std::string(key));
}

void StringMap::clear()
{
    m_values.clear();
}

} // namespace ostrel
