#include "os/foundation/Pasteboard.h"

namespace foundation {

Pasteboard* Pasteboard::general()
{
    static Pasteboard pasteboard;
    return &pasteboard;
}

std::optional<std::string> Pasteboard::string() const
{
    std::lock_guard lock(m_mutex);
    return m_string;
}

void Pasteboard::setString(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_string = std::move(text);
}

bool Pasteboard::hasStrings() const
{
    std::lock_guard lock(m_mutex);
    return m_string.has_value();
}

void Pasteboard::clear()
{
    std::lock_guard lock(m_mutex);
    m_string.reset();
}

} // namespace foundation
