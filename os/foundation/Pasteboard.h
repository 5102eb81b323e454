#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace foundation {

// The system pasteboard, holding one text item at most. Only the general
// pasteboard exists, in-process, for the life of the process; a host with a
// desktop hands each text set here on to the desktop's clipboard too. Every
// method is callable from any thread.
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
    // Where each text set is also handed (the desktop clipboard of a host
    // with a window), outside the pasteboard's lock; none to stop.
    void setSystemClipboard(std::function<void(const std::string& text)> clipboard);

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_string;
    std::function<void(const std::string& text)> m_systemClipboard;
};

} // namespace foundation
