#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace foundation {

// The system pasteboard, holding one text item at most. Only the general
// pasteboard exists, in-process, for the life of the process. Every method is
// callable from any thread.
class Pasteboard {
public:
    // The general pasteboard; never null on this system. Callers still check,
    // as on a platform where the pasteboard service may be unavailable.
    static Pasteboard* general();

    Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // The text item, or none when the pasteboard holds no text.
    std::optional<std::string> string() const;
    // Replaces the contents with one text item.
    void setString(std::string text);
    // True when the pasteboard holds a text item.
    bool hasStrings() const;
    // Removes every item.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_string;
};

} // namespace foundation
