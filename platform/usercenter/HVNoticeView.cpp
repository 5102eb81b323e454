/*
 * Shows notices as a paged carousel and leads on to an advert or the game when closed. The
 * constructor builds the subviews and then requests the list; the reply fills m_dataSource, from
 * which the collection view callbacks supply the cells. Arrow taps and finished swipes meet in
 * showIndex, which keeps m_currentIndex and the page indicator in step. The network replies hold a
 * weak reference to m_alive, so one that arrives after the view is gone does nothing. The alt
 * account has to be set before closeEvent, which hands it on.
 */
#include "platform/usercenter/HVNoticeView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVNoticeCell.h"
#include "platform/usercenter/HVPageControlView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// When the resource isn't found the button is returned without a picture, so callers can lay it
// out and attach actions without a null check.
std::shared_ptr<ui::Button> noticeArrowButton(const char* imageName)
{
    auto button = std::make_shared<ui::Button>();
    if (auto image = hv_imagePathForResource(imageName))
        button->setImage(*hv_imageResizeTo(*image, ui::Size(dp(19), dp(11.5))));
    return button;
}

} // namespace

HVNoticeView::HVNoticeView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
    // Comes after setupUI because the reply handler uses m_collectionView and m_pageControl
    // without checking them.
    sendNoticeListReuest();
}

void HVNoticeView::setupUI()
{
    m_titleLabel = hvform::titleLabel("活动公告");

    m_lastButton = noticeArrowButton("notice_next_left");
    m_lastButton->addTouchUpInsideAction([this](ui::Button&) { lastButtonEvent(); });
    m_nextButton = noticeArrowButton("notice_next_right");
    m_nextButton->addTouchUpInsideAction([this](ui::Button&) { nextButtonEvent(); });

    m_pageControl = std::make_shared<HVPageControlView>();
    // Each name returns a setter, the second pair of parentheses calls it with the value, and the
    // call returns the control for the next link. Hiding is off for a single page, so one notice
    // still shows its "1".
    m_pageControl->pageType()(HVPageControlTypeRound)
        .pageAlignment()(HVPageControlAlignmentCenter)
        .pageColor()(ui::Color::lightGrayColor())
        .currentPageColor()(hv_themeColor())
        .showPageIndex()(true)
        .pageIndexColor()(hv_LightWhiteColor())
        .currentPageIndexColor()(hv_LightWhiteColor())
        .pageIndexFont()(hv_regularFontOfSize(13))
        .currentPageIndexFont()(hv_regularFontOfSize(13))
        .pageWidth()(dp(26))
        .pageHeight()(dp(26))
        .hidesPageWhileSingle()(false);
    // The current page's size has no chainable setter. Using the same 26 dp as the other dots
    // keeps the row from shifting when the page changes.
    m_pageControl->setCurrentPageSizeWidth(dp(26));
    m_pageControl->setCurrentPageSizeHeight(dp(26));
    // The dots only display the page; turning pages is left to swipes and the arrows.
    m_pageControl->setUserInteractionEnabled(false);

    m_remainButton = std::make_shared<ui::Button>();
    // The two pictures are tied to control states, so setSelected alone swaps the icon. The title
    // is the same in both states.
    if (auto unselect = hv_imagePathForResource("unselect"))
        m_remainButton->setImage(*hv_imageResizeTo(*unselect, ui::Size(dp(16), dp(16))), ui::ControlState::Normal);
    if (auto select = hv_imagePathForResource("select"))
        m_remainButton->setImage(*hv_imageResizeTo(*select, ui::Size(dp(16), dp(16))), ui::ControlState::Selected);
    m_remainButton->setTitle("今日不再提醒", ui::ControlState::Normal);
    m_remainButton->setTitle("今日不再提醒", ui::ControlState::Selected);
    m_remainButton->setTitleFont(hv_regularFontOfSize(14));
    m_remainButton->setTitleColor(hv_themeColor());
    m_remainButton->addTouchUpInsideAction([this](ui::Button&) { remainButtonEvent(); });

    ui::CollectionViewFlowLayout layout;
    // With no spacing and items as large as the collection view, one page is exactly one view
    // width. showIndex and the swipe handler both rely on this when they convert between offset
    // and index.
    layout.scrollDirection = ui::ScrollDirection::Horizontal;
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVNoticeCell>(HVNoticeCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    // Turns the resting offset of a swipe into a page: at width 300, offset 600 gives page 2. The
    // view is already there, so showIndex is told not to scroll. The width check avoids dividing
    // by zero.
    m_collectionView->setDidEndDeceleratingHandler([this](ui::ScrollView& scrollView) {
        const double width = scrollView.bounds().width();
        if (width > 0)
            showIndex(static_cast<int64_t>(std::ceil(scrollView.contentOffset().x / width)), false);
    });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_titleLabel, m_lastButton, m_nextButton, m_pageControl, m_remainButton, m_collectionView })
        addSubview(view);
}

void HVNoticeView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

// Works from the outside in: the title from the top, the arrows from the bottom, the indicator
// from the left arrow, the switch from the indicator, and the carousel in what remains. Later
// steps read back earlier frames, so the order matters.
void HVNoticeView::layoutUI()
{
    const ui::Size size = bounds().size;
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, dp(25) - title.height / 2, title.width, title.height));
    const ui::Size arrow(dp(19), dp(11.5));
    m_lastButton->setFrame(ui::Rect(dp(50), size.height - arrow.height - dp(36), arrow.width, arrow.height));
    m_nextButton->setFrame(ui::Rect(size.width - arrow.width - dp(50), m_lastButton->frame().minY(), arrow.width, arrow.height));
    // The 120 dp is a 50 dp outer margin plus a 10 dp gap on both sides. Taking 1 dp as 1 and a
    // width of 400, the indicator runs from 79 to 321, and the right arrow starts at 331.
    m_pageControl->setFrame(ui::Rect(m_lastButton->frame().maxX() + dp(10), m_lastButton->frame().midY() - dp(23),
        size.width - 2 * arrow.width - dp(120), dp(46)));
    hv_setImagePositionWithType(*m_remainButton, 0, dp(4));
    const ui::Size remain = m_remainButton->sizeThatFits(ui::Size(0, 0));
    m_remainButton->setFrame(ui::Rect((size.width - remain.width) / 2, m_pageControl->frame().minY() - dp(10) - remain.height,
        remain.width, remain.height));
    const double top = m_titleLabel->frame().maxY() + dp(20);
    // The 60 dp covers the 20 dp under the title and the room around the switch. Taking 1 dp as 1,
    // with height 300, title bottom 35 and switch height 20, the carousel runs from 55 to 194 and
    // the switch starts at 205.25.
    m_collectionView->setFrame(ui::Rect(0, top, size.width,
        size.height - m_titleLabel->frame().maxY() - m_pageControl->frame().height() - dp(60) - remain.height));
}

void HVNoticeView::sendNoticeListReuest()
{
    const HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") }, { "cpsName", HVConfigure::chanelName() } };
    // m_alive is owned by the view, so the weak copy expires with it. The reply must test it
    // before touching any member through the captured this.
    std::weak_ptr<int> alive = m_alive;
    HVNetworkHelper::requestNoticeWithParameters(parameters,
        [this, alive](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // A failed reply, or one without "list", keeps the pages already shown. A "list" that
            // isn't an array gets past this test and empties the carousel.
            if (alive.expired() || !success || !data.is_object() || !data.contains("list"))
                return;
            std::vector<std::shared_ptr<HVNoticeModel>> notices;
            if (data["list"].is_array()) {
                for (const auto& item : data["list"]) {
                    if (item.is_object())
                        notices.push_back(std::make_shared<HVNoticeModel>(item.get<HVNoticeModel>()));
                }
            }
            m_dataSource = std::move(notices);
            m_collectionView->reloadData();
            // Changing the count doesn't move the indicator's current page, so the index here and
            // the one in the control are both put back to 0 for the new list.
            m_pageControl->setNumberOfPages(static_cast<int64_t>(m_dataSource.size()));
            m_currentIndex = 0;
            m_pageControl->setCurrentPage(0);
        });
}

void HVNoticeView::showIndex(int64_t index, bool scroll)
{
    // Taken before m_currentIndex is overwritten. The scroll is relative: going from page 1 to 2
    // at width 300 moves the offset from 300 to 600. Nothing here checks the range, so the arrow
    // handlers do it before calling.
    const int64_t step = index - m_currentIndex;
    m_currentIndex = index;
    if (scroll) {
        ui::Point offset = m_collectionView->contentOffset();
        offset.x += static_cast<double>(step) * m_collectionView->bounds().width();
        m_collectionView->setContentOffset(offset, ui::ScrollAnimation::Animated);
    }
    m_pageControl->setCurrentPage(m_currentIndex);
}

void HVNoticeView::lastButtonEvent()
{
    const int64_t count = static_cast<int64_t>(m_dataSource.size());
    // The count is signed, so an empty list gives a last index of -1 and the tap is ignored; an
    // unsigned 0 - 1 would wrap to a huge number.
    if (m_currentIndex > 0 && m_currentIndex <= count - 1)
        showIndex(m_currentIndex - 1, true);
}

void HVNoticeView::nextButtonEvent()
{
    const int64_t count = static_cast<int64_t>(m_dataSource.size());
    // Stops at the last page: with 3 notices, index 2 fails 2 < 2.
    if (m_currentIndex >= 0 && m_currentIndex < count - 1)
        showIndex(m_currentIndex + 1, true);
}

void HVNoticeView::remainButtonEvent()
{
    sendNoticeRemaindRequest();
}

void HVNoticeView::sendNoticeRemaindRequest()
{
    const auto& user = HVGlobal::global().userInfo();
    // "type" asks for the opposite of the present state: "0" while the switch is selected, "1"
    // while it isn't. The user can be null, so the id is read only after a check.
    const HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") },
        { "userId", user ? user->userId : std::string() }, { "type", m_remainButton->isSelected() ? "0" : "1" } };
    std::weak_ptr<int> alive = m_alive;
    HVNetworkHelper::requestNoticeRemaindWithParameters(parameters,
        [this, alive](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            if (!alive.expired() && success)
                m_remainButton->setSelected(!m_remainButton->isSelected());
        });
}

size_t HVNoticeView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVNoticeView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    // The static cast holds because HVNoticeCell is the class registered under this identifier.
    auto cell = std::static_pointer_cast<HVNoticeCell>(
        collectionView.dequeueReusableCell(HVNoticeCell::kReuseIdentifier, indexPath));
    // An index past the end of the list returns the cell without giving it a model, rather than
    // reading outside the vector.
    if (cell && indexPath.item < m_dataSource.size())
        cell->setModel(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVNoticeView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // One item fills the visible area, which makes a paging step equal to one notice.
    return collectionView.bounds().size;
}

void HVNoticeView::closeEvent()
{
    const auto& user = HVGlobal::global().userInfo();
    // A null user counts as having no advert due and goes straight on to the login step.
    if (user && user->isAdverts) {
        HVGlobal::global().setLoginState(HVLoginStateVerified);
        auto advert = std::make_shared<HVAdvertView>();
        // The account picked for this login, not the user's default: the
        // notice may have been opened from the alt-account page.
        advert->setAltaccount(m_altaccount);
        if (auto controller = HVInterfaceHelper::userController())
            controller->setRootView(advert, true);
        // Without this return the account would enter the game while the advert page is being
        // shown.
        return;
    }
    HVLoginRoute::processLoginWithSelectAccount(m_altaccount);
}
