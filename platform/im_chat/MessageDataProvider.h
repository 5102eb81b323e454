#pragma once

#include "vendors/im/V2TIMTypes.h"
#include "vendors/im/kit/MessageCellData.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
}

// Turns an IM message into the data of its row in the chat list and into its
// one-line text (the last message of a conversation row, the text of tips).
// The kit's kinds keep the kit's handling; the platform adds cell data for
// its five custom card types, their one-line texts, and clears the sender
// badges of a recalled message. It keeps no state between calls: every
// result is new. Main thread.
class MessageDataProvider {
public:
    static MessageDataProvider& shareInstance();
    // The kit's service lookup hands out the shared provider.
    static bool singleton() { return true; }
    // The kit configuration's avatar for users without one of their own,
    // shown until (and unless) a row's avatar URL loads; null without one.
    static std::shared_ptr<const ui::Image> defaultAvatarImage();

    // The row data of the message; null for kinds that have no row.
    std::shared_ptr<vendors::im::MessageCellData> getCellData(
        const std::shared_ptr<vendors::im::V2TIMMessage>& message) const;
    // The row data of a custom message: a platform card for the five card
    // types, else the one-line text as a tip (group) or a text row
    // (one-to-one, none for an empty text).
    std::shared_ptr<vendors::im::MessageCellData> getCustomCellData(
        const std::shared_ptr<vendors::im::V2TIMMessage>& message, const vendors::im::V2TIMCustomElem* elem) const;
    // The one-line text of a custom message; nullopt without data.
    std::optional<std::string> getCustomElemContent(const vendors::im::V2TIMMessage& message) const;
    // The sender as the kit names them: name card, else nick name, else id.
    std::string getShowName(const vendors::im::V2TIMMessage& message) const;
    // The one-line text of any message; nullopt for kinds without one.
    std::optional<std::string> getDisplayString(const vendors::im::V2TIMMessage& message) const;
    // The recall tip of the message, after removing its sender badge data
    // (cloudCustomData), so the tip shows no badges; null when none fits.
    std::shared_ptr<vendors::im::MessageCellData> getRevokeCellData(
        const std::shared_ptr<vendors::im::V2TIMMessage>& message) const;

private:
    MessageDataProvider() = default;
};
