#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// The row both member panels of the room share: a round avatar, the name
// with a small line under it, and a round button at the right end, 50
// points high. The panels' cells fill it. Main thread.
class HVVoiceMemberRowCell : public ui::CollectionViewCell {
public:
    HVVoiceMemberRowCell();

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    void layoutSubviews() override;

protected:
    // Loads the avatar from its URL, the SDK's placeholder until it comes.
    void loadAvatar(const std::string& url);
    // Touch up inside on the button.
    virtual void buttonEvent() = 0;

private:
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailTextLabel;
    std::shared_ptr<ui::Button> m_button;
};
