/*
 * Lists four fixed documents and opens the chosen one as a web page pushed onto the panel. The
 * page is both data source and delegate of its list, and the callbacks that need a row go through
 * dataSource(), which builds the rows the first time. A tap turns the row's path into an address
 * and gives it to a new HVBackWebView. Header placement, row size and spacing come from the
 * helpers shared with the other lists of this kind.
 */
#include "platform/usercenter/HVAgreementListView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVCommonCollectionCell.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <utility>

HVAgreementListView::HVAgreementListView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("隐私与协议");
    m_collectionView = hv_makeCommonList(this, this);
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
}

void HVAgreementListView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    hv_layoutCommonListPage(*m_backButton, *m_titleLabel, *m_collectionView, bounds().size);
}

const std::vector<std::shared_ptr<HVCommonCollectionCellData>>& HVAgreementListView::dataSource()
{
    // A filled vector is the mark that the rows exist. Nothing changes it afterwards, so the
    // returned reference and the row indexes stay valid for the page's lifetime.
    if (!m_dataSource.empty())
        return m_dataSource;
    // The order here is the order on screen. Each path carries its own query, which agreementUrl
    // relies on.
    const std::pair<const char*, const char*> documents[] = {
        { "第三方信息共享清单", "v1/Agreement/index?type=thirdInfo" },
        { "儿童隐私保护协议", "v1/Agreement/index?type=childPrivacy" },
        { "用户隐私协议", "v1/Agreement/index?type=userPrivacy" },
        { "用户注册协议", "v1/Agreement/index?type=userRegister" },
    };
    for (const auto& [name, path] : documents) {
        auto row = std::make_shared<HVCommonCollectionCellData>();
        row->name = name;
        row->type = HVCommonCellType::WebPage;
        row->urlPath = path;
        row->showArrow = true;
        m_dataSource.push_back(std::move(row));
    }
    return m_dataSource;
}

std::string HVAgreementListView::agreementUrl(const HVCommonCollectionCellData& row)
{
    // The game id is joined with "&" because the row's path already has a "?". For game 12 the
    // user privacy row ends in "index?type=userPrivacy&gameId=12". No slash is put between base
    // and path, so the base has to bring its own.
    return HVNetworkHelper::baseUrl() + row.urlPath + "&gameId=" + HVConfigure::gameId().value_or("");
}

void HVAgreementListView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

size_t HVAgreementListView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return dataSource().size();
}

std::shared_ptr<ui::CollectionViewCell> HVAgreementListView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    // The cast holds because hv_makeCommonList registers this very class under this identifier; a
    // different class registered there would make it undefined behaviour.
    auto cell = std::static_pointer_cast<HVCommonCollectionCell>(
        collectionView.dequeueReusableCell(HVCommonCollectionCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < dataSource().size())
        cell->setCellData(dataSource()[indexPath.item]);
    return cell;
}

void HVAgreementListView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= dataSource().size())
        return;
    const auto& row = dataSource()[indexPath.item];
    // Only web page rows have an address to open; a row of another kind added to the list would
    // ignore the tap.
    if (row->type != HVCommonCellType::WebPage)
        return;
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(HVBackWebView::initWithURL(agreementUrl(*row)), true);
}

std::optional<ui::Size> HVAgreementListView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return hv_commonRowSize(collectionView);
}

std::optional<ui::EdgeInsets> HVAgreementListView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return hv_commonRowInsets();
}

std::optional<double> HVAgreementListView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return hv_commonRowSpacing();
}

std::optional<double> HVAgreementListView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    // The row width and the side insets together fill the list, so there is one row to a line and
    // no neighbour to keep a gap from.
    return 0.0;
}
