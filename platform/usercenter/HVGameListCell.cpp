/*
 * Shows one game with its icon, name, download count and description, and starts its download
 * after a confirmation. setCellData fills the views from the record or with placeholders, and the
 * layout it requests measures the texts. The button's path goes from downButtonEvent, which tests
 * the link and shows the alert, to downGameWithURL once the user agrees.
 */
#include "platform/usercenter/HVGameListCell.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

namespace {

std::shared_ptr<ui::Label> gameCellLabel(const ui::Font& font, const ui::Color& colour)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(colour);
    // Zero means no line limit, so a text wraps within the width the layout gives it.
    label->setNumberOfLines(0);
    return label;
}

} // namespace

HVGameListCell::HVGameListCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    m_iconImageView = std::make_shared<ui::ImageView>();
    m_downButton = std::make_shared<ui::Button>();
    m_downButton->setTitle("下载");
    m_downButton->setTitleFont(hv_regularFontOfSize(14));
    m_downButton->setTitleColor(hv_LightWhiteColor());
    m_downButton->setBackgroundColor(hv_themeColor());
    m_downButton->addTouchUpInsideAction([this](ui::Button&) { downButtonEvent(); });
    m_gameNameLabel = gameCellLabel(hv_mediumFontOfSize(14), hv_LightWhiteColor());
    m_downNumLabel = gameCellLabel(hv_regularFontOfSize(12), hv_mediumWhiteColor());
    m_contentLabel = gameCellLabel(hv_regularFontOfSize(12), hv_mediumWhiteColor());
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_iconImageView, m_downButton, m_gameNameLabel, m_downNumLabel, m_contentLabel })
        contentView()->addSubview(view);
    // Puts the placeholders in, so the cell is presentable before it gets a record.
    setCellData(nullptr);
}

void HVGameListCell::setCellData(std::shared_ptr<HVGameCellData> data)
{
    m_cellData = std::move(data);
    // Requested even without a record, with an empty address and the placeholder picture, because
    // a reused cell still has the icon of its previous game.
    ui::ImageLoader::shared().setImage(*m_iconImageView,
        m_cellData ? foundation::percentEncodedForUrlQuery(m_cellData->gameIcon) : std::string(),
        hv_imagePathForResource("gameIcon_hold"));
    m_gameNameLabel->setText(m_cellData ? m_cellData->gamename : std::string());
    m_downNumLabel->setText("下载数：" + std::to_string(m_cellData ? m_cellData->downloadnum : 0));
    const std::string content = m_cellData ? hv_trimmedWhitespaceString(m_cellData->content) : std::string();
    // Trimming serves only the test: a description of nothing but spaces gets the placeholder
    // text, while any other is shown with its spaces kept.
    m_contentLabel->setText(content.empty() ? std::string("暂无简介") : m_cellData->content);
    setNeedsLayout();
}

void HVGameListCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    m_iconImageView->setFrame(ui::Rect(dp(10), dp(10), dp(60), dp(60)));
    hv_addRoundedCorners(*m_iconImageView, ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    m_downButton->setFrame(ui::Rect(content.width - dp(70), (content.height - dp(30)) / 2, dp(60), dp(30)));
    hv_addRoundedCorners(*m_downButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    const ui::Rect icon = m_iconImageView->frame();
    // The 160 is 80 on the left for the icon and its margins and 80 on the right for the button
    // and its margins. With a scale of 1 and a cell 335 wide, the texts run from 80 to 255 and the
    // button starts at 265.
    const double width = content.width - dp(160);
    const double x = icon.maxX() + dp(10);
    const double nameHeight = m_gameNameLabel->sizeThatFits(ui::Size(width, 0)).height;
    m_gameNameLabel->setFrame(ui::Rect(x, icon.minY(), width, nameHeight));
    const double countHeight = m_downNumLabel->sizeThatFits(ui::Size(width, 0)).height;
    m_downNumLabel->setFrame(ui::Rect(x, icon.midY() - countHeight / 2, width, countHeight));
    const double contentHeight = m_contentLabel->sizeThatFits(ui::Size(width, 0)).height;
    // The name hangs from the icon's top and this text stands on its bottom edge, so further lines
    // grow upwards.
    m_contentLabel->setFrame(ui::Rect(x, icon.maxY() - contentHeight, width, contentHeight));
}

void HVGameListCell::downButtonEvent()
{
    const std::string downUrl = m_cellData ? m_cellData->downUrl : std::string();
    const std::string link = HVRouteHelper::downloadLinkWithURL(downUrl);
    auto window = HVInterfaceHelper::hv_topVisibleWindow();
    // Tests the link made from the address, not the address itself. A cell without a record has an
    // empty address and goes through the same test.
    if (link.empty() || !ui::Application::shared().canOpenURL(link)) {
        HVProgressHUD::hv_showWarn("下载链接无效", window.get());
        return;
    }
    // The alert may outlive the cell, so it holds it weakly. The address is copied, so that
    // agreeing opens the game that was tapped even if the cell has been given another one
    // meanwhile.
    std::weak_ptr<HVGameListCell> weakCell = std::static_pointer_cast<HVGameListCell>(shared_from_this());
    auto alert = HVAlertHelper::alertWithTitle("游戏下载",
        "由于苹果系统限制，超过100M的文件可能无法在4G环境下安装，建议使用Wifi或者个人热点进行安装", std::string("等会"),
        "立即下载", [](ui::PopupPresenter& popup) { popup.dismiss(); },
        [weakCell, downUrl](ui::PopupPresenter& popup) {
            popup.dismiss();
            if (auto cell = weakCell.lock())
                cell->downGameWithURL(downUrl);
        });
    // With no visible window there is nothing to show the alert in, and the tap ends without a
    // download.
    if (window)
        alert->showInView(*window);
}

void HVGameListCell::downGameWithURL(const std::string& url)
{
    HVRouteHelper::openDownloadLink(url);
}
