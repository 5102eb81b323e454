#pragma once

#include "platform/usercenter/HVGameCellData.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// One game of the more-games list: icon, name, download count, short
// description and "下载". A download first warns about large downloads over
// the mobile network, then opens the game's link the way every download link
// of the panel is opened. Main thread.
class HVGameListCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGameListCellReuseIdentify";

    HVGameListCell();

    const std::shared_ptr<HVGameCellData>& cellData() const { return m_cellData; }
    void setCellData(std::shared_ptr<HVGameCellData> data);
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return m_iconImageView; }
    const std::shared_ptr<ui::Label>& gameNameLabel() const { return m_gameNameLabel; }
    const std::shared_ptr<ui::Label>& downNumLabel() const { return m_downNumLabel; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }
    const std::shared_ptr<ui::Button>& downButton() const { return m_downButton; }

    void downButtonEvent();
    // Opens the link as built from the record's downUrl.
    void downGameWithURL(const std::string& url);

    void layoutSubviews() override;

private:
    std::shared_ptr<HVGameCellData> m_cellData;
    std::shared_ptr<ui::ImageView> m_iconImageView;
    std::shared_ptr<ui::Label> m_gameNameLabel;
    std::shared_ptr<ui::Label> m_downNumLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::Button> m_downButton;
};
