/*
 * Holds one optional text under a mutex and passes each newly set text on to an optional clipboard
 * function.
 */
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
    std::function<void(const std::string&)> clipboard;
    {
        std::lock_guard lock(m_mutex);
        m_string = text;
        // Copied so that the call below runs unlocked; a clipboard function that reads the
        // pasteboard would otherwise deadlock on m_mutex.
        clipboard = m_systemClipboard;
    }
    if (clipboard)
        clipboard(text);
}

void Pasteboard::setSystemClipboard(std::function<void(const std::string& text)> clipboard)
{
    std::lock_guard lock(m_mutex);
    // Text already held is not handed to the new function.
    m_systemClipboard = std::move(clipboard);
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
