#pragma once

#include "platform/im_groups/HVLevelComparisonModel.h"

#include "os/ui/View.h"

#include <memory>
#include <optional>

namespace ui {
class ImageView;
class Label;
}

// One side of the title comparison: a member's avatar, nickname, title badge
// and title points, and a crown when that side has more points than the
// other. A cell of type 2 shows user 1 of the record laid out from the left;
// any other type shows user 2, mirrored from the right. The comparison page
// gives the cell its frame, background and corners; the cell draws its
// content only. Until a record is set the texts are empty, the avatar has
// no picture and the crown is hidden, so a pending or failed comparison
// crowns nobody. Main thread.
class HVLevelComparisonCell : public ui::View {
public:
    static constexpr unsigned kTypeUser1 = 2;
    static constexpr unsigned kTypeUser2 = 1;

    HVLevelComparisonCell(const ui::Rect& frame, unsigned type);

    unsigned type() const { return m_type; }
    const std::optional<HVLevelComparisonModel>& model() const { return m_model; }
    // Keeps the record and fills the elements from the cell's own side.
    void setModel(const HVLevelComparisonModel& model);

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& levelLabel() const { return m_levelLabel; }
    const std::shared_ptr<ui::Label>& coinLabel() const { return m_coinLabel; }
    const std::shared_ptr<ui::ImageView>& crownImageView() const { return m_crownImageView; }

    void layoutSubviews() override;

private:
    void setupUI();
    bool showsUser1() const { return m_type == kTypeUser1; }

    unsigned m_type;
    std::optional<HVLevelComparisonModel> m_model;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_levelLabel;
    std::shared_ptr<ui::Label> m_coinLabel;
    std::shared_ptr<ui::ImageView> m_crownImageView;
};
