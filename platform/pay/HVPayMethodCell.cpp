/*
 * Fills one pay channel row from its record and places the subviews by hand. setCellData writes
 * texts, colours and images and then asks for a layout; layoutSubviews measures those texts and
 * works from the icon on the left and the selection mark on the right. Both go by isTwoLine, so
 * the labels shown and the place of the name follow from one test. The section heading at the end
 * is a single inset label.
 */
#include "platform/pay/HVPayMethodCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/core/HVViewLayers.h"
#include "platform/pay/HVPayMethodCellData.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

namespace {

constexpr const char* kPayRecommendText = "推荐使用，支付到账更快";
// The rate is only text here. The factor 10 itself stands in the header's showPrices and in the
// pay page's confirm alert, so a new rate has to change in all three places.
constexpr const char* kPayCoinRateText = "1人民币 = 10平台币";

} // namespace

// Calling the accessors creates all seven subviews, and every one is added even if its row won't
// show it. setCellData then only hides or shows, so a reused cell never gains or loses a subview.
HVPayMethodCell::HVPayMethodCell()
{
    setBackgroundColor(ui::Color::clearColor());
    contentView()->addSubview(iconImageView());
    contentView()->addSubview(nameLabel());
    contentView()->addSubview(tagLabel());
    contentView()->addSubview(subLabel());
    contentView()->addSubview(selImageView());
    contentView()->addSubview(extraLabel());
    contentView()->addSubview(lineView());
}

const std::shared_ptr<ui::ImageView>& HVPayMethodCell::iconImageView()
{
    if (!m_iconImageView)
        m_iconImageView = std::make_shared<ui::ImageView>();
    return m_iconImageView;
}

const std::shared_ptr<ui::Label>& HVPayMethodCell::nameLabel()
{
    // No text colour is set here, because setCellData picks it by the selection at each filling.
    if (!m_nameLabel) {
        m_nameLabel = std::make_shared<ui::Label>();
        m_nameLabel->setFont(hv_mediumFontOfSize(15));
    }
    return m_nameLabel;
}

const std::shared_ptr<ui::Label>& HVPayMethodCell::tagLabel()
{
    if (!m_tagLabel) {
        m_tagLabel = std::make_shared<ui::Label>();
        m_tagLabel->setFont(hv_regularFontOfSize(11));
        m_tagLabel->setTextColor(hv_LightWhiteColor());
        m_tagLabel->setBackgroundColor(ui::Color::redColor());
        m_tagLabel->setTextAlignment(ui::TextAlignment::Center);
        m_tagLabel->setText("推荐");
    }
    return m_tagLabel;
}

const std::shared_ptr<ui::Label>& HVPayMethodCell::subLabel()
{
    if (!m_subLabel) {
        m_subLabel = std::make_shared<ui::Label>();
        m_subLabel->setFont(hv_regularFontOfSize(11));
        m_subLabel->setTextColor(hv_LightWhiteColor());
        m_subLabel->setText(kPayRecommendText);
    }
    return m_subLabel;
}

const std::shared_ptr<ui::ImageView>& HVPayMethodCell::selImageView()
{
    if (!m_selImageView)
        m_selImageView = std::make_shared<ui::ImageView>();
    return m_selImageView;
}

const std::shared_ptr<ui::View>& HVPayMethodCell::lineView()
{
    if (!m_lineView) {
        m_lineView = std::make_shared<ui::View>();
        m_lineView->setBackgroundColor(hv_mediumWhiteColor());
    }
    return m_lineView;
}

const std::shared_ptr<ui::Label>& HVPayMethodCell::extraLabel()
{
    if (!m_extraLabel) {
        m_extraLabel = std::make_shared<ui::Label>();
        m_extraLabel->setFont(hv_mediumFontOfSize(13));
        m_extraLabel->setTextColor(hv_mediumWhiteColor());
    }
    return m_extraLabel;
}

bool HVPayMethodCell::isTwoLine() const
{
    // The platform-coin row has two lines even when it is not recommended, as it shows the rate.
    // Without a record the answer is false, so a layout that runs before the first filling takes
    // the one-line form.
    return m_cellData && (m_cellData->isRecommend() || m_cellData->payType == 5);
}

void HVPayMethodCell::setCellData(std::shared_ptr<HVPayMethodCellData> cellData)
{
    m_cellData = std::move(cellData);
    // A null record is kept as the cell's data, but the labels stay as they are and no layout is
    // asked for.
    if (!m_cellData)
        return;
    const HVPayMethodCellData& row = *m_cellData;
    iconImageView()->setImage(hv_imagePathForResource(row.icon));
    nameLabel()->setText(row.name);
    nameLabel()->setTextColor(row.isSelected() ? hv_themeColor() : hv_LightWhiteColor());
    selImageView()->setImage(hv_imagePathForResource(row.isSelected() ? "select" : "unselect_circle"));

    // Balances as the user record holds them; a missing one is empty text.
    const auto& user = HVGlobal::global().userInfo();
    // Only vouchers and coins are paid from a balance. A coin row with ptb "120" reads "平台币：120",
    // and without a user record just "平台币：".
    if (row.payType == 4 || row.payType == 5) {
        const std::string balance = user ? (row.payType == 4 ? user->djq : user->ptb) : std::string();
        extraLabel()->setText((row.payType == 4 ? "代金券：" : "平台币：") + balance);
        extraLabel()->setHidden(false);
    } else
        extraLabel()->setHidden(true);

    // The recommendation wins over the rate when a coin row is also recommended. A plain coin row
    // shows the rate line without the tag.
    if (isTwoLine()) {
        subLabel()->setText(row.isRecommend() ? kPayRecommendText : kPayCoinRateText);
        subLabel()->setHidden(false);
        tagLabel()->setHidden(!row.isRecommend());
    } else {
        tagLabel()->setHidden(true);
        subLabel()->setHidden(true);
    }
    // The frames come from the text sizes, so new texts need a new layout.
    setNeedsLayout();
}

void HVPayMethodCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    const double centreY = content.size.height / 2;
    const ui::Rect icon(dp(20), centreY - dp(20), dp(40), dp(40));
    iconImageView()->setFrame(icon);

    const ui::Size name = nameLabel()->sizeThatFits(ui::Size(0, 0));
    if (isTwoLine()) {
        // In the two-line form the name starts level with the icon's top. The order of the next
        // steps matters: the second line hangs 6 below the name's frame and the tag follows 8 to
        // its right, centred on it, so both read the frame set here.
        nameLabel()->setFrame(ui::Rect(icon.maxX() + dp(10), icon.minY(), name.width, name.height));
        const ui::Size sub = subLabel()->sizeThatFits(ui::Size(0, 0));
        subLabel()->setFrame(
            ui::Rect(icon.maxX() + dp(10), nameLabel()->frame().maxY() + dp(6), sub.width, sub.height));
        const ui::Rect nameFrame = nameLabel()->frame();
        tagLabel()->setFrame(
            ui::Rect(nameFrame.maxX() + dp(8), nameFrame.midY() - dp(8), dp(28), dp(16)));
        hv_addRoundedCorners(*tagLabel(), ui::kRectCornerAll, ui::Size(dp(4), dp(4)));
    } else
        nameLabel()->setFrame(ui::Rect(icon.maxX() + dp(10), icon.midY() - name.height / 2, name.width, name.height));

    // 38 from the edge less the width of 18 leaves a margin of 20 on the right, the same as the
    // icon has on the left.
    const ui::Rect mark(content.size.width - dp(38), centreY - dp(9), dp(18), dp(18));
    selImageView()->setFrame(mark);

    const ui::Size extra = extraLabel()->sizeThatFits(ui::Size(0, 0));
    // The two offsets leave a gap of 20 before the mark. With the mark at 300 and a text 60 wide,
    // both unscaled, the label starts at 300 - 60 - 30 + 10 = 220 and ends at 280.
    extraLabel()->setFrame(
        ui::Rect(mark.minX() - extra.width - dp(30) + dp(10), centreY - extra.height / 2, extra.width, extra.height));

    // One device pixel in points, a third of a point at scale 3. The separator starts under the
    // name, so the name's frame must be set by now.
    const double pixel = 1 / ui::Screen::mainScreen().scale();
    const double left = nameLabel()->frame().minX();
    lineView()->setFrame(ui::Rect(left, content.size.height - pixel, content.size.width - left - dp(18), pixel));
}

HVPaySectionHeaderView::HVPaySectionHeaderView(const ui::Rect& frame)
    : ui::View(frame)
    , m_textLabel(std::make_shared<ui::Label>())
{
    addSubview(m_textLabel);
}

void HVPaySectionHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_textLabel->setFrame(ui::Rect(dp(20), 0, bounds().size.width - dp(40), bounds().size.height));
}
