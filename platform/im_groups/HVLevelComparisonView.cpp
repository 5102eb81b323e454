/*
 * Shows two players' title records one above the other and fills both cards from a single reply.
 * setPkUser stores the other member's id and sends the request; the answer is parsed once and
 * handed whole to both cells, which take their own sides from it. The order of the two ids in the
 * request therefore has to agree with the types given to the cells in setupUI. The detail page is
 * added as a child of this page, so it lies over the cards and leaves together with them.
 */
#include "platform/im_groups/HVLevelComparisonView.h"

#include "platform/im_groups/HVLevelComparisonCell.h"
#include "platform/im_groups/HVLevelComparisonModel.h"
#include "platform/im_groups/HVLevelDetailView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/ScrollView.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Transition.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr double kLevelPkInset = 30;
constexpr double kLevelPkCardTop = 30;
constexpr double kLevelPkCardHeight = 140;
constexpr double kLevelPkCardGap = 16;
constexpr double kLevelPkContentHeight = 400;

// The card starts with an empty frame, as its size depends on the page's width, which
// layoutSubviews applies.
std::shared_ptr<HVLevelComparisonCell> levelPkCard(unsigned type)
{
    auto card = std::make_shared<HVLevelComparisonCell>(ui::Rect {}, type);
    card->setBackgroundColor(hv_mediumDarkBgColor());
    card->setCornerRadius(dp(16));
    return card;
}

} // namespace

HVLevelComparisonView::HVLevelComparisonView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVLevelComparisonView::setupUI()
{
    m_bar = HVLevelPageBar::build(*this, "头衔PK", "hv_level_pk_back", [this] { backEvent(); });
    m_detailButton = std::make_shared<ui::Button>();
    m_detailButton->setTitle("积分详情");
    m_detailButton->setTitleColor(hv_themeColor());
    m_detailButton->setTitleFont(hv_regularFontOfSize(13));
    m_detailButton->addTouchUpInsideAction([this](ui::Button&) { enterDetailView(); });
    m_bar.barView->addSubview(m_detailButton);

    m_scrollView = std::make_shared<ui::ScrollView>();
    m_scrollView->setBackgroundColor(ui::Color::clearColor());
    // The scroll view goes into the blur's content view, while the detail button sits in the bar,
    // so scrolling does not move the button.
    m_bar.effectView->contentView()->addSubview(m_scrollView);
    // User 1 is the other member, matching userId1 in the request. Swapping the types here without
    // swapping the ids would put each player's data on the wrong card.
    m_otherCell = levelPkCard(HVLevelComparisonCell::kTypeUser1);
    m_scrollView->addSubview(m_otherCell);
    m_versusImageView = std::make_shared<ui::ImageView>();
    m_versusImageView->setImage(hv_imagePathForResource("level_pk"));
    m_scrollView->addSubview(m_versusImageView);
    m_ownCell = levelPkCard(HVLevelComparisonCell::kTypeUser2);
    m_scrollView->addSubview(m_ownCell);
    setNeedsLayout();
}

void HVLevelComparisonView::layoutSubviews()
{
    const double width = bounds().width();
    // Lays out the bar and returns the y where the content below it begins.
    const double top = m_bar.layout(*this);
    const double barHeight = dp(HVLevelPageBar::kHeight);
    const ui::Size detail = m_detailButton->sizeThatFits({ 0, 0 });
    m_detailButton->setFrame(
        { width - dp(kLevelPkInset) - detail.width, (barHeight - detail.height) / 2, detail.width, detail.height });
    m_scrollView->setFrame({ 0, top, width, std::max(0.0, bounds().height() - top) });
    // The content height is fixed, not summed from the parts. In design units the cards and gaps
    // take 30 + 140 + 16 + 16 + 140 = 342 of the 400, leaving 58 for the versus picture and the
    // space at the bottom.
    m_scrollView->setContentSize({ width, dp(kLevelPkContentHeight) });

    const double cardWidth = std::max(0.0, width - 2 * dp(kLevelPkInset));
    m_otherCell->setFrame({ dp(kLevelPkInset), dp(kLevelPkCardTop), cardWidth, dp(kLevelPkCardHeight) });
    // Without a picture the size is zero, and the lower card moves up to 30 + 140 + 16 + 16 = 202
    // design units.
    const ui::Size versus = m_versusImageView->image() ? m_versusImageView->image()->size() : ui::Size {};
    m_versusImageView->setFrame(
        { (width - versus.width) / 2, m_otherCell->frame().maxY() + dp(kLevelPkCardGap), versus.width, versus.height });
    // Each part is placed from the bottom edge of the one above, so the upper card and the picture
    // must have their frames first.
    m_ownCell->setFrame({ dp(kLevelPkInset), m_versusImageView->frame().maxY() + dp(kLevelPkCardGap), cardWidth,
        dp(kLevelPkCardHeight) });
}

void HVLevelComparisonView::setPkUser(const std::string& pkUser)
{
    m_pkUser = pkUser;
    // The id is stored before this call because the request reads it from m_pkUser.
    requestComparisonData();
}

void HVLevelComparisonView::requestComparisonData()
{
    const std::shared_ptr<HVUserInfo>& user = HVGlobal::global().userInfo();
    HVParameters parameters;
    parameters["userId1"] = m_pkUser;
    parameters["userId2"] = user ? user->userId : std::string();
    // The page stays alive until its answer came, as the opener expects.
    auto page = std::static_pointer_cast<HVLevelComparisonView>(shared_from_this());
    (void)HVNetworkHelper::requestChargeLevelPKWithParameters(parameters,
        [page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // A refused request leaves the cards as they are, with the crowns still hidden if no
            // record was set before.
            if (!success)
                return;
            const auto model = data.get<HVLevelComparisonModel>();
            // Both cells get the same record, so their crown tests compare the same two numbers
            // and at most one crown shows.
            page->m_otherCell->setModel(model);
            page->m_ownCell->setModel(model);
        });
}

void HVLevelComparisonView::enterDetailView()
{
    // The detail page takes this page's bounds, not its frame, since it is placed in this page's
    // own coordinates.
    auto detail = std::make_shared<HVLevelDetailView>(bounds());
    addSubview(detail);
    bringSubviewToFront(detail.get());
    ui::beginTransition(*this, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kFadeSeconds });
}

void HVLevelComparisonView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
