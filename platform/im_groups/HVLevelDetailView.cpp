/*
 * Builds the title page, requests the player's standing and shows the reply. Adding the page to a
 * superview builds the views and sends the request; a successful reply goes to setData(), which
 * fills the texts and starts loading the picture. The loaded picture comes back to
 * pictureArrived(), which sets the picture's height and the scroll view's content size, and
 * layoutSubviews() stacks the rows around that height. Both callbacks hold the page weakly, so
 * they may arrive after it is gone.
 */
#include "platform/im_groups/HVLevelDetailView.h"

#include "platform/im_groups/HVLevelPageParts.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserInfo.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"
#include "os/ui/VisualEffectView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

// Lengths before scaling; each passes through dp() where it is used.
constexpr double kLevelDetailInset = 30;
constexpr double kLevelDetailGap = 20;
constexpr double kLevelDetailFirstTop = 16;
constexpr double kLevelDetailExtraContent = 171;

std::shared_ptr<ui::Label> levelDetailHeading(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(hv_mediumFontOfSize(14));
    label->setTextColor(hv_LightWhiteColor());
    return label;
}

// The rules numbered from 1, one to a line.
std::string levelDetailRulesText(const std::vector<std::string>& rules)
{
    std::string text;
    for (size_t i = 0; i < rules.size(); ++i) {
        // The break goes before each rule but the first, so no blank line trails: {"a", "b"} gives
        // "1. a" above "2. b". No rules give an empty string, which setData() tests for.
        if (i > 0)
            text += "\n";
        text += std::to_string(i + 1) + ". " + rules[i];
    }
    return text;
}

} // namespace

HVLevelDetailView::HVLevelDetailView(const ui::Rect& frame)
    : ui::View(frame)
{
}

void HVLevelDetailView::didMoveToSuperview()
{
    // Mended: the page builds and asks once, when it is first added; its
    // removal asks nothing more.
    if (!superview() || m_requested)
        return;
    m_requested = true;
    // setData() may have built the page before it was added; building again would add a second set
    // of views.
    if (!m_built) {
        m_built = true;
        setupUI();
    }
    requestLevelDetail();
}

void HVLevelDetailView::setupUI()
{
    // The bar comes first because the scroll view goes into the content view of the blur that
    // build() creates.
    m_bar = HVLevelPageBar::build(*this, "头衔和积分", "hv_level_detail_back", [this] { backEvent(); });
    m_scrollView = std::make_shared<ui::ScrollView>();
    m_scrollView->setBackgroundColor(ui::Color::clearColor());
    m_bar.effectView->contentView()->addSubview(m_scrollView);

    m_imageTitleLabel = levelDetailHeading("头衔和等级");
    m_levelImageView = std::make_shared<ui::ImageView>();
    m_levelImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_coinTitleLabel = levelDetailHeading("积分详情");
    m_coinButton = std::make_shared<ui::Button>();
    m_coinButton->setTitleColor(hv_themeColor());
    // COMPAT: the size is scaled here and once more by the font method, as
    // the page has always drawn it (12 on a 375-point screen, 16 on 414).
    m_coinButton->setTitleFont(hv_mediumFontOfSize(dp(12)));
    m_ruleTitleLabel = levelDetailHeading("积分规则");
    m_ruleLabel = std::make_shared<ui::Label>();
    m_ruleLabel->setNumberOfLines(0);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_imageTitleLabel, m_levelImageView,
             m_coinTitleLabel, m_coinButton, m_ruleTitleLabel, m_ruleLabel })
        m_scrollView->addSubview(view);
    setNeedsLayout();
}

void HVLevelDetailView::layoutSubviews()
{
    // Until setupUI() has run, the bar and label pointers are null, so an earlier layout pass must
    // stop here.
    if (!m_built)
        return;
    const double width = bounds().width();
    // At a scale of 1 the bar ends at 10 + 40 = 50, so a page 600 high leaves the scroll view 550.
    const double top = m_bar.layout(*this);
    m_scrollView->setFrame({ 0, top, width, std::max(0.0, bounds().height() - top) });

    const double inset = dp(kLevelDetailInset);
    const double gap = dp(kLevelDetailGap);
    const ui::Size heading = m_imageTitleLabel->sizeThatFits({ 0, 0 });
    m_imageTitleLabel->setFrame({ inset, dp(kLevelDetailFirstTop), heading.width, heading.height });
    // Each row starts from the bottom of the one above, so the order of these steps matters. The
    // picture's height stays 0 until pictureArrived() sets it.
    m_levelImageView->setFrame(
        { inset, m_imageTitleLabel->frame().maxY() + gap, std::max(0.0, width - 2 * inset), m_pictureHeight });
    const ui::Size coinHeading = m_coinTitleLabel->sizeThatFits({ 0, 0 });
    m_coinTitleLabel->setFrame({ inset, m_levelImageView->frame().maxY() + gap, coinHeading.width, coinHeading.height });
    const ui::Size coin = m_coinButton->sizeThatFits({ 0, 0 });
    // Right-aligned to the inset and centred on its heading: at a scale of 1, a page 375 wide and
    // a button 40 wide give x = 375 - 30 - 40 = 305.
    m_coinButton->setFrame({ width - inset - coin.width, m_coinTitleLabel->frame().midY() - coin.height / 2, coin.width,
        coin.height });
    const ui::Size ruleHeading = m_ruleTitleLabel->sizeThatFits({ 0, 0 });
    m_ruleTitleLabel->setFrame({ inset, m_coinTitleLabel->frame().maxY() + gap, ruleHeading.width, ruleHeading.height });
    const double rulesWidth = std::max(0.0, width - 2 * inset);
    const double rulesHeight = m_ruleLabel->sizeThatFits({ rulesWidth, 0 }).height;
    m_ruleLabel->setFrame({ inset, m_ruleTitleLabel->frame().maxY() + gap, rulesWidth, rulesHeight });
}

void HVLevelDetailView::requestLevelDetail()
{
    const std::shared_ptr<HVUserInfo>& user = HVGlobal::global().userInfo();
    HVParameters parameters;
    // Without a logged-in user the request still goes out, with an empty id.
    parameters["userId"] = user ? user->userId : std::string();
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    (void)HVNetworkHelper::requestChargeLevelDetailWithParameters(parameters,
        [weakPage](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            auto page = std::static_pointer_cast<HVLevelDetailView>(weakPage.lock());
            // A failed reply leaves the page as it stands.
            if (!page || !success)
                return;
            page->setData(data.get<HVLevelDetailModel>());
        });
}

void HVLevelDetailView::setData(const HVLevelDetailModel& data)
{
    m_data = data;
    if (!m_built) {
        m_built = true;
        setupUI();
    }
    // Mended: no rules leave the rules area empty.
    const std::string rules = levelDetailRulesText(data.rule);
    if (rules.empty()) {
        m_ruleLabel->setAttributedText(ui::AttributedString());
    } else {
        ui::AttributedString text(rules, hv_mediumWhiteColor(), hv_regularFontOfSize(12));
        ui::ParagraphStyle style;
        style.lineSpacing = dp(4);
        text.setParagraphStyle(style);
        m_ruleLabel->setAttributedText(text);
    }
    m_coinButton->setTitle(data.coin);
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    // The load starts after the rules are set because pictureArrived() measures the rules label
    // for the content height.
    ui::ImageLoader::shared().setImage(*m_levelImageView, data.rank, nullptr,
        [weakPage](const std::shared_ptr<const ui::Image>& picture) {
            if (auto page = std::static_pointer_cast<HVLevelDetailView>(weakPage.lock()))
                page->pictureArrived(picture);
        });
    setNeedsLayout();
}

double HVLevelDetailView::availableWidth()
{
    const double margin = HVInterfaceHelper::hv_isHorizontalScreenGame() ? dp(110) : dp(60);
    return HVInterfaceHelper::hv_interfaceWidth() - margin;
}

double HVLevelDetailView::pictureHeightFor(ui::Size pictureSize)
{
    // Mended: a missing or empty picture gives no height rather than a
    // division by zero.
    const double width = availableWidth();
    if (pictureSize.width <= 0 || pictureSize.height <= 0 || width <= 0)
        return 0;
    // With 315 available, a 630 × 420 picture gets 315 * 420 / 630 = 210.
    return width * pictureSize.height / pictureSize.width;
}

void HVLevelDetailView::pictureArrived(const std::shared_ptr<const ui::Image>& picture)
{
    // A null picture counts as height 0, which also hides the image view below.
    m_pictureHeight = picture ? pictureHeightFor(picture->size()) : 0;
    m_levelImageView->setHidden(m_pictureHeight <= 0);
    const double rulesHeight = m_ruleLabel->sizeThatFits({ std::max(0.0, availableWidth()), 0 }).height;
    // At a scale of 1, rules 80 high and a picture 210 high give a content height of 80 + 210 +
    // 171 = 461.
    m_scrollView->setContentSize(
        { HVInterfaceHelper::hv_interfaceWidth(), rulesHeight + m_pictureHeight + dp(kLevelDetailExtraContent) });
    setNeedsLayout();
}

void HVLevelDetailView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
