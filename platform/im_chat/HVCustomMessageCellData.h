#pragma once

#include "vendors/im/kit/MessageCellData.h"

#include <cstdint>
#include <string>

// The cell data of the platform's custom messages. Each is made with a
// direction (0 incoming, 1 outgoing), which also sets its message insets
// (top, left, bottom, right): outgoing 6, 0, 8, 12, incoming 6, 12, 8, 0.
// Sizes are plain points, 196 wide. Main thread.

// The group-created marker (196 × 64); groupId is not shown.
class HVGroupCreateCellData : public vendors::im::MessageCellData {
public:
    explicit HVGroupCreateCellData(int32_t direction);
    ui::Size contentSize() const override { return { 196, 64 }; }

    std::string groupId;
};

// A shared trade: 196 × 100, taller by the description's height + 20 when
// there is a description, which shows inside the card.
class HVIMTradeShareCellData : public vendors::im::MessageCellData {
public:
    // The description's width inside the card and the room around it.
    static constexpr double kDescriptionWidth = 176;
    static constexpr double kDescriptionRoom = 20;

    explicit HVIMTradeShareCellData(int32_t direction);
    ui::Size contentSize() const override;

    std::string customMsg_type;
    std::string trade_id;
    std::string trade_title;
    std::string trade_price;
    std::string game_id;
    std::string game_name;
    std::string game_icon;
    std::string share_desc;
};

// A red packet (196 × 72). Whether it was handled on this device is the
// message's local custom integer, not a field.
class HVIMPacketCellData : public vendors::im::MessageCellData {
public:
    explicit HVIMPacketCellData(int32_t direction);
    ui::Size contentSize() const override { return { 196, 72 }; }

    std::string packet_id;
    std::string bless_text;
    std::string customMsg_type;
    std::string method;
    std::string tUser;
    std::string tid;
};

// A shared moment video: 196 × (170 + the content's height in the system
// font of 12 at width 160).
class HVMonmentVideoShareCellData : public vendors::im::MessageCellData {
public:
    explicit HVMonmentVideoShareCellData(int32_t direction);
    ui::Size contentSize() const override;

    std::string customMsg_type;
    std::string monment_id;
    std::string video_cover;
    std::string video_url;
    std::string content;
    std::string game_id;
    std::string game_name;
    std::string game_icon;
    std::string publisher_uid;
    std::string publisher_name;
    std::string publisher_avatar;
};

// A shared group (196 × 94).
class HVGroupShareCellData : public vendors::im::MessageCellData {
public:
    explicit HVGroupShareCellData(int32_t direction);
    ui::Size contentSize() const override { return { 196, 94 }; }

    std::string customMsg_type;
    std::string groupId;
    std::string groupName;
    std::string groupOwner;
    std::string groupMemberCount;
    std::string groupFaceURL;
};
