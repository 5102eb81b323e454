#pragma once

#include "platform/core/HVGameAccountModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

// A row of the alt-account management page: the nickname and "子账号：" with
// the display name. The row of the alt account the game runs on is green and
// says "当前登录"; every other row offers "切换", which makes that account the
// default and signs out so that the next login enters with it. The default
// account carries the corner mark. Main thread.
class HVAccountManagementCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVAccountManagementCellReuesIdentify";

    HVAccountManagementCell();

    const std::shared_ptr<HVGameAccountModel>& model() const { return m_model; }
    // Reads the user record: whether the row is in use and whether it is the
    // default are decided here.
    void setModel(std::shared_ptr<HVGameAccountModel> model);

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Button>& switchButton() const { return m_switchButton; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<ui::ImageView>& defaultImageView() const { return m_defaultImageView; }

    // "切换": asks the platform to make the row's account the default; once
    // it agrees, the SDK entry signs the player out. Ignored while another
    // default change is under way.
    void switchButtonEvent();
    void layoutSubviews() override;

private:
    std::shared_ptr<HVGameAccountModel> m_model;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailTextLabel;
    std::shared_ptr<ui::Button> m_switchButton;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::ImageView> m_defaultImageView;
};
