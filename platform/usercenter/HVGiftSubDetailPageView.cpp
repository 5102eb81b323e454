#include "platform/usercenter/HVGiftSubDetailPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVGiftCopy.h"
#include "platform/usercenter/HVGiftSubDetailPageHeaderView.h"
#include "platform/usercenter/HVGiftSubDetailPageSectionHeaderView.h"
#include "platform/usercenter/HVGiftSubPageContentCell.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVGiftSubDetailPageView::HVGiftSubDetailPageView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });

    m_titleLabel = hvform::titleLabel("礼包领取");

    m_optionButton = std::make_shared<ui::Button>();
    m_optionButton->setTitleFont(hv_regularFontOfSize(16));
    // A plain custom button's title is white.
    m_optionButton->setTitleColor(ui::Color::whiteColor());
    m_optionButton->addTouchUpInsideAction([this](ui::Button&) { optionButtonEvent(); });

    m_tableView = std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Plain);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->registerClass<HVGiftSubPageContentCell>(kReuseIdentifier);
    m_headerView = std::make_shared<HVGiftSubDetailPageHeaderView>(ui::Rect(0, 0, 0, dp(130)));
    m_tableView->setTableHeaderView(m_headerView);
    m_tableView->setTableFooterView(std::make_shared<ui::View>());

    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_optionButton);
    addSubview(m_tableView);
}

void HVGiftSubDetailPageView::setModel(std::shared_ptr<HVGiftModel> model)
{
    m_model = std::move(model);
    if (!m_model)
        return;
    const HVGiftModel& gift = *m_model;
    if (gift.isReceived()) {
        m_optionButton->setBackgroundColor(hv_themeGreenColor());
        m_optionButton->setTitle("复制礼包");
    } else {
        const bool none = gift.remain_num < 1;
        m_optionButton->setTitle(none ? "已领完" : "立即领取");
        m_optionButton->setBackgroundColor(none ? ui::Color::grayColor() : hv_themeColor());
    }

    std::vector<std::shared_ptr<HVGiftSubDetailCellData>> sections;
    std::vector<std::string> titles;
    if (!hv_isEmptyString(gift.excerpt)) {
        sections.push_back(std::make_shared<HVGiftSubDetailCellData>(HVGiftSubDetailCellData { gift.excerpt }));
        titles.push_back("礼包内容");
    }
    if (gift.card_general) {
        sections.push_back(std::make_shared<HVGiftSubDetailCellData>(HVGiftSubDetailCellData { "全服通用" }));
        titles.push_back("适用范围");
    }
    m_dataSource = std::move(sections);
    m_sectionTitles = std::move(titles);
    m_headerView->setModel(m_model);
    m_tableView->reloadData();
    setNeedsLayout();
    layoutIfNeeded();
}

void HVGiftSubDetailPageView::optionButtonEvent()
{
    if (!m_model)
        return;
    if (m_model->isReceived()) {
        hv_giftCopyCardInfo(m_model->card_info);
        return;
    }
    if (m_receivedBlock)
        m_receivedBlock();
}

void HVGiftSubDetailPageView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

std::shared_ptr<ui::TableViewCell> HVGiftSubDetailPageView::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGiftSubPageContentCell>(
        tableView.dequeueReusableCell(kReuseIdentifier, indexPath));
    if (cell && indexPath.section < m_dataSource.size())
        cell->setCellData(m_dataSource[indexPath.section]);
    return cell;
}

std::optional<double> HVGiftSubDetailPageView::heightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    if (indexPath.section >= m_dataSource.size())
        return 0.0;
    HVGiftSubDetailCellData& data = *m_dataSource[indexPath.section];
    // Measured once, at the first width the table is laid out with; a table
    // not yet given its width (the page is configured before it is pushed
    // and sized) measures nothing, so that no height for a zero width is
    // kept.
    if (tableView.bounds().width() <= 0)
        return data.cellHeight;
    if (data.cellHeight <= 0 && !hv_isEmptyString(data.content)) {
        data.cellHeight = hv_getHeightWithText(data.content, tableView.bounds().width() - dp(120), hv_regularFontOfSize(13))
            + dp(10);
    }
    return data.cellHeight;
}

std::optional<double> HVGiftSubDetailPageView::heightForHeaderInSection(ui::TableView&, size_t)
{
    return dp(44);
}

std::shared_ptr<ui::View> HVGiftSubDetailPageView::viewForHeaderInSection(ui::TableView& tableView, size_t section)
{
    auto header = std::make_shared<HVGiftSubDetailPageSectionHeaderView>(
        ui::Rect(0, 0, tableView.bounds().width(), dp(44)));
    if (section < m_sectionTitles.size())
        header->textLabel()->setText(m_sectionTitles[section]);
    return header;
}

void HVGiftSubDetailPageView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect(
        (size.width - title.width) / 2, m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    m_optionButton->setFrame(ui::Rect(dp(50), size.height - dp(70), size.width - dp(100), dp(50)));
    hv_addRoundedCorners(*m_optionButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    const double top = m_titleLabel->frame().maxY();
    m_tableView->setFrame(ui::Rect(0, top, size.width, size.height - top - dp(80)));
    m_headerView->setFrame(ui::Rect(0, 0, m_tableView->bounds().width(), dp(130)));
}
