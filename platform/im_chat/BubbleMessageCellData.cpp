/*
 * Keeps the shared default pictures, animations and top offsets of message bubbles, and copies
 * them into the data of each new bubble message. All defaults live in one static object, and the
 * static getters and setters read and write its slots. A picture slot stays empty until a getter
 * loads it or a setter fills it. The constructor reads the defaults of its direction, so the first
 * message of a direction triggers the loading and later ones share the same images. A setter has
 * to run before the messages it should affect are made.
 */
#include "platform/im_chat/BubbleMessageCellData.h"

#include "platform/im_chat/ImKitImages.h"

#include <optional>
#include <string>

namespace {

// One image default: empty until loaded or set; a set value (even null)
// stays until the next set.
struct BubbleImageDefault {
    const char* name;
    // Applied only to a picture loaded by name; one given through a setter is used as it comes.
    ui::EdgeInsets capInsets;
    // The optional tells "nothing loaded or set yet" from a null picture chosen by a setter. A
    // test of the pointer alone would load the built-in picture again after a setter had cleared
    // it.
    std::optional<std::shared_ptr<const ui::Image>> value;

    // The first successful call loads the picture, makes it resizable and stores the result; later
    // calls return the same shared object.
    std::shared_ptr<const ui::Image> get()
    {
        if (!value) {
            std::shared_ptr<const ui::Image> image = imKitImage(name);
            // Leaves value empty on a failed load, so the next call tries again. Storing the null
            // here would make the failure permanent.
            if (!image)
                return nullptr;
            value = image->resizableImageWithCapInsets(capInsets);
        }
        return *value;
    }
};

// Follows the same rules as the pictures, without cap insets. Both directions load the same
// animation, but each has its own slot, so a setter can change one alone.
struct BubbleGifDefault {
    std::optional<std::shared_ptr<const ui::AnimatedImage>> value;

    std::shared_ptr<const ui::AnimatedImage> get()
    {
        if (!value) {
            std::shared_ptr<const ui::AnimatedImage> image = imKitBundleAnimatedImage("bubble_vip");
            if (!image)
                return nullptr;
            value = image;
        }
        return *value;
    }
};

// Highlighted slots start from the same file as the normal ones, and the VIP slots share one file
// for both directions. They are still separate slots, so replacing one leaves the others alone.
struct BubbleDefaults {
    BubbleImageDefault outgoing { "SenderTextNodeBkg", { 10, 10, 10, 10 }, {} };
    BubbleImageDefault outgoingHighlighted { "SenderTextNodeBkg", { 10, 10, 10, 10 }, {} };
    BubbleImageDefault incomming { "ReceiverTextNodeBkg", { 10, 10, 10, 10 }, {} };
    BubbleImageDefault incommingHighlighted { "ReceiverTextNodeBkg", { 10, 10, 10, 10 }, {} };
    BubbleImageDefault outgoingPrivilege { "chat_bubble_privilege", { 18, 18, 15, 15 }, {} };
    BubbleImageDefault outgoingHighlightedPrivilege { "chat_bubble_privilege", { 18, 18, 15, 15 }, {} };
    BubbleImageDefault incommingPrivilege { "chat_bubble_privilege", { 18, 18, 15, 15 }, {} };
    BubbleImageDefault incommingHighlightedPrivilege { "chat_bubble_privilege", { 18, 18, 15, 15 }, {} };
    BubbleGifDefault outgoingGif;
    BubbleGifDefault incommingGif;
    // Offsets need no loading and so no empty state. BubbleMessageCell uses the plain one as the
    // bubble's y, so 2 puts the bubble two points below the container's top.
    double outgoingTop = 2;
    double incommingTop = 2;
    double outgoingTopPrivilege = -2;
    double incommingTopPrivilege = -2;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// sources are initialised. The reference gives callers the shared object itself, and writes
// through it last.
BubbleDefaults& bubbleDefaults()
{
    static BubbleDefaults defaults;
    return defaults;
}

} // namespace

// Copies pointers, not pictures: when a setter later replaces a default, this object still keeps
// its old image alive. A picture that could not be loaded stays null in this object, even if a
// later load succeeds.
BubbleMessageCellData::BubbleMessageCellData(int32_t direction)
    : MessageCellData(direction)
{
    // The "this->" picks the inherited member over the parameter of the same name.
    if (this->direction == vendors::im::MsgDirectionIncoming) {
        bubble = incommingBubble();
        highlightedBubble = incommingHighlightedBubble();
        bubbleTop = incommingBubbleTop();
        bubble_privilege = incommingBubble_privilege();
        highlightedBubble_privilege = incommingHighlightedBubble_privilege();
        bubbleTop_privilege = incommingBubbleTop_privilege();
        bubbleGif_privilege = incommingBubbleGif_privilege();
    } else {
        bubble = outgoingBubble();
        highlightedBubble = outgoingHighlightedBubble();
        bubbleTop = outgoingBubbleTop();
        bubble_privilege = outgoingBubble_privilege();
        highlightedBubble_privilege = outgoingHighlightedBubble_privilege();
        bubbleTop_privilege = outgoingBubbleTop_privilege();
        bubbleGif_privilege = outgoingBubbleGif_privilege();
    }
}

// Reading an image default can load it and so fix it for later messages. The setters write the
// slot directly and apply no cap insets, so a picture that should stretch must be resizable
// already. Setting null means "no picture" and does not bring the built-in one back.
std::shared_ptr<const ui::Image> BubbleMessageCellData::outgoingBubble() { return bubbleDefaults().outgoing.get(); }
void BubbleMessageCellData::setOutgoingBubble(std::shared_ptr<const ui::Image> image) { bubbleDefaults().outgoing.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::outgoingHighlightedBubble() { return bubbleDefaults().outgoingHighlighted.get(); }
void BubbleMessageCellData::setOutgoingHighlightedBubble(std::shared_ptr<const ui::Image> image) { bubbleDefaults().outgoingHighlighted.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::incommingBubble() { return bubbleDefaults().incomming.get(); }
void BubbleMessageCellData::setIncommingBubble(std::shared_ptr<const ui::Image> image) { bubbleDefaults().incomming.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::incommingHighlightedBubble() { return bubbleDefaults().incommingHighlighted.get(); }
void BubbleMessageCellData::setIncommingHighlightedBubble(std::shared_ptr<const ui::Image> image) { bubbleDefaults().incommingHighlighted.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::outgoingBubble_privilege() { return bubbleDefaults().outgoingPrivilege.get(); }
void BubbleMessageCellData::setOutgoingBubble_privilege(std::shared_ptr<const ui::Image> image) { bubbleDefaults().outgoingPrivilege.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::outgoingHighlightedBubble_privilege() { return bubbleDefaults().outgoingHighlightedPrivilege.get(); }
void BubbleMessageCellData::setOutgoingHighlightedBubble_privilege(std::shared_ptr<const ui::Image> image) { bubbleDefaults().outgoingHighlightedPrivilege.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::incommingBubble_privilege() { return bubbleDefaults().incommingPrivilege.get(); }
void BubbleMessageCellData::setIncommingBubble_privilege(std::shared_ptr<const ui::Image> image) { bubbleDefaults().incommingPrivilege.value = std::move(image); }
std::shared_ptr<const ui::Image> BubbleMessageCellData::incommingHighlightedBubble_privilege() { return bubbleDefaults().incommingHighlightedPrivilege.get(); }
void BubbleMessageCellData::setIncommingHighlightedBubble_privilege(std::shared_ptr<const ui::Image> image) { bubbleDefaults().incommingHighlightedPrivilege.value = std::move(image); }
std::shared_ptr<const ui::AnimatedImage> BubbleMessageCellData::outgoingBubbleGif_privilege() { return bubbleDefaults().outgoingGif.get(); }
void BubbleMessageCellData::setOutgoingBubbleGif_privilege(std::shared_ptr<const ui::AnimatedImage> image) { bubbleDefaults().outgoingGif.value = std::move(image); }
std::shared_ptr<const ui::AnimatedImage> BubbleMessageCellData::incommingBubbleGif_privilege() { return bubbleDefaults().incommingGif.get(); }
void BubbleMessageCellData::setIncommingBubbleGif_privilege(std::shared_ptr<const ui::AnimatedImage> image) { bubbleDefaults().incommingGif.value = std::move(image); }
double BubbleMessageCellData::outgoingBubbleTop() { return bubbleDefaults().outgoingTop; }
void BubbleMessageCellData::setOutgoingBubbleTop(double top) { bubbleDefaults().outgoingTop = top; }
double BubbleMessageCellData::incommingBubbleTop() { return bubbleDefaults().incommingTop; }
void BubbleMessageCellData::setIncommingBubbleTop(double top) { bubbleDefaults().incommingTop = top; }
double BubbleMessageCellData::outgoingBubbleTop_privilege() { return bubbleDefaults().outgoingTopPrivilege; }
void BubbleMessageCellData::setOutgoingBubbleTop_privilege(double top) { bubbleDefaults().outgoingTopPrivilege = top; }
double BubbleMessageCellData::incommingBubbleTop_privilege() { return bubbleDefaults().incommingTopPrivilege; }
void BubbleMessageCellData::setIncommingBubbleTop_privilege(double top) { bubbleDefaults().incommingTopPrivilege = top; }

void BubbleMessageCellData::resetDefaultsForTesting()
{
    // Assigning a fresh object restores the offsets as well as emptying the slots. Message data
    // made earlier keep the images they hold.
    bubbleDefaults() = BubbleDefaults();
}
