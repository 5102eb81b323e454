#pragma once

#include "vendors/im/kit/MessageCellData.h"

#include "os/ui/AnimatedImage.h"
#include "os/ui/Image.h"

#include <memory>

// The data of every message drawn in a bubble (text and voice derive from
// it): the plain bubble and, for senders with the month card, the VIP bubble
// with its animated decoration, both for the data's direction. The cell's
// bubble style picks the set. Each set is copied at creation from class
// defaults, so a default changed later affects only data made after it.
// Main thread.
class BubbleMessageCellData : public vendors::im::MessageCellData {
public:
    // direction 0 incoming, any other value outgoing.
    explicit BubbleMessageCellData(int32_t direction);

    double bubbleTop = 0;
    std::shared_ptr<const ui::Image> bubble;
    std::shared_ptr<const ui::Image> highlightedBubble;
    double bubbleTop_privilege = 0;
    std::shared_ptr<const ui::Image> bubble_privilege;
    std::shared_ptr<const ui::AnimatedImage> bubbleGif_privilege;
    std::shared_ptr<const ui::Image> highlightedBubble_privilege;

    // The class defaults by direction. An image default is loaded on first
    // use from the kit's images ("SenderTextNodeBkg", "ReceiverTextNodeBkg"
    // with cap insets 10 on every side, "chat_bubble_privilege" with 18, 18,
    // 15, 15) and kept until a setter replaces it; a missing file leaves it
    // empty and is tried again next time. The VIP animation is "bubble_vip"
    // of type "gif" at the top of the SDK bundle. Top offsets: 2, and -2 for
    // the VIP bubble. COMPAT: "incomming" is the kit's spelling.
    static std::shared_ptr<const ui::Image> outgoingBubble();
    static void setOutgoingBubble(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> outgoingHighlightedBubble();
    static void setOutgoingHighlightedBubble(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> incommingBubble();
    static void setIncommingBubble(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> incommingHighlightedBubble();
    static void setIncommingHighlightedBubble(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> outgoingBubble_privilege();
    static void setOutgoingBubble_privilege(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> outgoingHighlightedBubble_privilege();
    static void setOutgoingHighlightedBubble_privilege(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> incommingBubble_privilege();
    static void setIncommingBubble_privilege(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::Image> incommingHighlightedBubble_privilege();
    static void setIncommingHighlightedBubble_privilege(std::shared_ptr<const ui::Image> image);
    static std::shared_ptr<const ui::AnimatedImage> outgoingBubbleGif_privilege();
    static void setOutgoingBubbleGif_privilege(std::shared_ptr<const ui::AnimatedImage> image);
    static std::shared_ptr<const ui::AnimatedImage> incommingBubbleGif_privilege();
    static void setIncommingBubbleGif_privilege(std::shared_ptr<const ui::AnimatedImage> image);
    static double outgoingBubbleTop();
    static void setOutgoingBubbleTop(double top);
    static double incommingBubbleTop();
    static void setIncommingBubbleTop(double top);
    static double outgoingBubbleTop_privilege();
    static void setOutgoingBubbleTop_privilege(double top);
    static double incommingBubbleTop_privilege();
    static void setIncommingBubbleTop_privilege(double top);

    // Forgets every default, so the next use loads them again. Tests only.
    static void resetDefaultsForTesting();
};
