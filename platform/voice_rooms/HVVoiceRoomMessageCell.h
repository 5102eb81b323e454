#pragma once

#include "os/ui/Color.h"
#include "os/ui/IndexPath.h"
#include "os/ui/TableViewCell.h"

#include <cstddef>
#include <memory>
#include <vector>

class HVVoiceRoomMsgEntity;

namespace ui {
class Label;
}

// One line of the room's message list: the entry's text in light white on
// one line, cut at the end, with the first occurrence of the user's name in
// the colour of the row's index (seven colours in turn). Main thread.
class HVVoiceRoomMessageCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceRoomMessageCellReuseIdentify";

    HVVoiceRoomMessageCell();

    const std::shared_ptr<HVVoiceRoomMsgEntity>& msgEntity() const { return m_msgEntity; }
    // Stores the entry and fills the label for the row.
    void msgEntity(std::shared_ptr<HVVoiceRoomMsgEntity> entity, const ui::IndexPath& indexPath);
    // The name colour of the row: the colours in turn by index.
    ui::Color getColorWithIndex(size_t index);
    // "#3074FD", "#3CCFA5", "#FF8607", "#F7AF97", "#FF8BB7", "#FC6091",
    // "#FCAF41", made on first use.
    const std::vector<ui::Color>& nameColors();

    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }
    // The height of a row: its one line and the label's margins.
    static double rowHeight();

    void layoutSubviews() override;

private:
    std::shared_ptr<HVVoiceRoomMsgEntity> m_msgEntity;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::vector<ui::Color> m_nameColors;
};
