#pragma once

#include "platform/core/HVGameAccountModel.h"

#include "os/ui/CollectionViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class AttributedString;
class Button;
class ImageView;
class Label;
}

// An alt-account row's second line: "子账号：" in small pink and the display
// name standing out in white; a record without a display name shows the
// prefix alone. The selection and the management pages share it.
ui::AttributedString hv_altAccountDetailText(const std::string& showName);
// The first line of an alt-account row: the nickname alone. The platform's
// own font draws its maker's logo for the private-use mark meant before it;
// no font here has that picture (a fallback font shows some unrelated icon),
// so the mark is left out rather than drawn as the wrong thing.
std::string hv_altAccountNameText(const std::string& nickname);

// A row of the alt-account page: the nickname, "子账号：" with the display
// user name, the arrow, and the default mark over the block's top-left
// corner ("select" for the user's default, "unselect" for any other). A tap
// on the mark runs the selected block. Main thread.
class HVSelectAccountCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVSelectAccountCellReuseIdentify";

    HVSelectAccountCell();

    const std::shared_ptr<HVGameAccountModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVGameAccountModel> model);
    void setSelectedBlock(std::function<void()> block) { m_selectedBlock = std::move(block); }

    const std::shared_ptr<ui::View>& bgView() const { return m_bgView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Button>& markButton() const { return m_markButton; }

    void markButtonEvent();
    void layoutSubviews() override;

private:
    std::shared_ptr<HVGameAccountModel> m_model;
    std::function<void()> m_selectedBlock;
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailTextLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
    std::shared_ptr<ui::Button> m_markButton;
};
