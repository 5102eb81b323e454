#pragma once

#include "vendors/im/kit/CommonCellData.h"
#include "vendors/im/kit/CommonTableViewCell.h"

#include "os/ui/Image.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class Switch;
}

namespace vendors::im {

// The IM UI kit's rows of a group profile: the profile card (avatar, name,
// official mark), the key-value text row, the switch row and the button
// row. Each data object says its height; each cell shows its data on
// fillWithData. Rows run their actions on the nearest view controller with
// the cell (see CommonCellSelector): text and profile rows on a tap, switch
// rows on every change of the switch, button rows on a tap of the button.
// Main thread.

struct ProfileCardCellData : CommonCellData {
    static constexpr double kHeight = 86;
    double heightOfWidth(double) const override { return kHeight; }

    std::shared_ptr<const ui::Image> avatarImage;
    std::string avatarUrl;
    std::string name;
    bool showAccessory = false;
    bool isOfficial = false;
    std::shared_ptr<const ui::Image> officialImage;
};

struct TextCellData : CommonCellData {
    std::string key;
    std::string value;
    bool showAccessory = false;
};

struct SwitchCellData : CommonCellData {
    std::string title;
    bool on = false;
    // Sent when the player changes the switch; none changes only the switch.
    CommonCellSelector cswitchSelector;
};

enum class ButtonCellStyle { Green = 0, White = 1, Red = 2, Blue = 3 };

struct ButtonCellData : CommonCellData {
    static constexpr double kHeight = 56;
    double heightOfWidth(double) const override { return kHeight; }

    std::string title;
    ButtonCellStyle style = ButtonCellStyle::White;
    CommonCellSelector cbuttonSelector;
};

class ProfileCardCell : public CommonTableViewCell {
public:
    ProfileCardCell();
    void fillWithData(std::shared_ptr<CommonCellData> data) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::ImageView>& avatar() const { return m_avatar; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<ui::ImageView>& officialMark() const { return m_official; }

private:
    std::shared_ptr<ui::ImageView> m_avatar;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::ImageView> m_official;
};

class TextCell : public CommonTableViewCell {
public:
    TextCell();
    void fillWithData(std::shared_ptr<CommonCellData> data) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& keyLabel() const { return m_key; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_value; }

private:
    std::shared_ptr<ui::Label> m_key;
    std::shared_ptr<ui::Label> m_value;
    std::shared_ptr<ui::Label> m_arrow;
};

class SwitchCell : public CommonTableViewCell {
public:
    SwitchCell();
    void fillWithData(std::shared_ptr<CommonCellData> data) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_title; }
    const std::shared_ptr<ui::Switch>& switcher() const { return m_switch; }

private:
    void switchClick();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Switch> m_switch;
};

class ButtonCell : public CommonTableViewCell {
public:
    ButtonCell();
    void fillWithData(std::shared_ptr<CommonCellData> data) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Button>& button() const { return m_button; }

private:
    void onClick();

    std::shared_ptr<ui::Button> m_button;
};

} // namespace vendors::im
