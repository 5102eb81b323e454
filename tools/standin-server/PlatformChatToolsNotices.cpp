/*
 * Cuts one page out of a group's announcements as the scenario lists them.
 */
#include "tools/standin-server/PlatformChatToolsModel.h"

#include "tools/standin-server/PlatformChatToolsFields.h"

#include <algorithm>

// The groups' announcements of the chat tools, a page at a time.

namespace standin {

nlohmann::json PlatformChatToolsModel::noticeList(const nlohmann::json& request) const
{
    const std::string groupId = chatToolsText(request, "groupId");
    const int64_t page = std::max<int64_t>(1, chatToolsInteger(request, "page", 1));
    nlohmann::json list = nlohmann::json::array();
    const auto notices = m_notices.find(groupId);
    // An unknown group, or one whose entry is no array, gets an empty list with code 200.
    if (notices != m_notices.end() && notices->is_array()) {
        const auto first = static_cast<size_t>((page - 1) * m_noticePageSize);
        for (size_t i = first; i < notices->size() && i < first + static_cast<size_t>(m_noticePageSize); ++i) {
            // Entries that are no objects are left out but still fill their places, so a page may
            // hold fewer than m_noticePageSize.
            if ((*notices)[i].is_object())
                list.push_back((*notices)[i]);
        }
    }
    return chatToolsEnvelope(200, "成功", { { "list", list } });
}

} // namespace standin
