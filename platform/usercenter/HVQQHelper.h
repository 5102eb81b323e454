#pragma once

#include <string>

// Opens QQ by its URL schemes: a chat with a QQ number and the card of a QQ
// group. The number, group and key are escaped as query components, so a
// value from the server can never add parameters to the link (digits pass
// unchanged). Failures show a warning toast on the top visible window.
// Class methods only; main thread.
class HVQQHelper {
public:
    // Whether the system can open "mqq://"; it also decides for the group
    // link, whose scheme is "mqqapi".
    static bool isInstalledQQ();
    // True when the chat with the number was opened.
    static bool joinQQConversationWithNumber(const std::string& number);
    // True when the group's card was opened.
    static bool joinGroup(const std::string& group, const std::string& key);

    // The links the two calls open.
    static std::string conversationURL(const std::string& number);
    static std::string groupURL(const std::string& group, const std::string& key);
};
