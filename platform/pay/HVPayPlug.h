#pragma once

#include <string>
#include <vector>

// The one pay plug: it takes the URLs the pay apps send back to the game.
// The pay apps' result handling is still to come; until then the plug keeps
// the URLs it was handed, in order. Main thread.
class HVPayPlug {
public:
    static HVPayPlug& payPlug();

    void handleOpenURL(const std::string& url);
    const std::vector<std::string>& handledURLs() const { return m_handledURLs; }

    // Forgets the URLs handed over. Test only.
    void resetForTesting() { m_handledURLs.clear(); }

private:
    HVPayPlug() = default;

    std::vector<std::string> m_handledURLs;
};
