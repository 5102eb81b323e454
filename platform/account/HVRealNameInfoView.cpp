/*
 * Shows one record fetched from the server: viewWillAppear() sends the request, the success
 * handler turns the reply's data into an HVRealNameModel, and setModel() fills the icon, the
 * labels and the retry button from it. The views are created once in the constructor, with the
 * record's rows hidden until setModel() reveals them. statusLookFor() picks icon, colour and retry
 * while the wording comes from the model, so a new status value needs a change in both places.
 * Positions depend on the sizes of the texts, which is why setModel() ends by asking for a layout
 * pass.
 */
#include "platform/account/HVRealNameInfoView.h"

#include "platform/account/HVRealNameView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

constexpr int kStatusLoadingFrames = 73;
// Seconds for one pass through the frames: 0.8 / 73 is about 11 ms a frame when all of them load.
constexpr double kStatusLoadingCycle = 0.8;

struct StatusLook {
    const char* icon; // null: no icon
    const char* colour; // null: the label's default colour
    bool canRetry;
};

// Status 0 and unknown numbers take the default: no icon, the label's own colour and no retry.
// Only 3 offers a retry.
StatusLook statusLookFor(int64_t status)
{
    switch (status) {
    case 1:
        return { "realname_audit_success", "#20BF6B", false };
    case 2:
        return { "realname_audit_auditting", "#168FFF", false };
    case 3:
        return { "realname_audit_fail", "#EB3937", true };
    default:
        return { nullptr, nullptr, false };
    }
}

std::shared_ptr<ui::Label> statusPageLabel(const ui::Font& font, const ui::Color& colour)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

// Sizes the label to its text and centres it horizontally at top.
void placeCentred(ui::Label& label, double width, double top)
{
    // A width of 300 and a text 80 wide give x = (300 - 80) / 2 = 110.
    const ui::Size size = label.sizeThatFits(ui::Size(0, 0));
    label.setFrame(ui::Rect((width - size.width) / 2, top, size.width, size.height));
}

} // namespace

HVRealNameInfoView::HVRealNameInfoView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVRealNameInfoView::setupUI()
{
    // The handlers capture a bare this: setupUI() runs inside the constructor, where
    // shared_from_this() can't be used yet, and a shared pointer kept by a button that the page
    // owns would be an ownership cycle.
    m_backButton = hvform::backButton([this] { backEvent(); });

    m_titleLabel = statusPageLabel(hv_mediumFontOfSize(15), hv_themeColor());
    m_titleLabel->setText("实名认证");
    m_subTitleLabel = statusPageLabel(hv_regularFontOfSize(12), ui::Color::colorWithWhite(1, 0.8));
    m_subTitleLabel->setTextAlignment(ui::TextAlignment::Left);
    m_subTitleLabel->setText("根据国家法律规定，需要进行实名认证");

    m_loadingImageView = std::make_shared<ui::ImageView>();
    std::vector<std::shared_ptr<const ui::Image>> frames;
    for (int i = 0; i < kStatusLoadingFrames; ++i) {
        // Names run from loading_0 to loading_72. An image that can't be loaded is left out, so
        // the list holds no null entry.
        if (auto image = hv_imagePathForCommonResource("loading/loading_" + std::to_string(i), "png"))
            frames.push_back(std::move(image));
    }
    m_loadingImageView->setAnimationImages(std::move(frames));
    m_loadingImageView->setAnimationDuration(kStatusLoadingCycle);
    // The largest int64_t value keeps the animation going, in practice, until stopAnimating().
    m_loadingImageView->setAnimationRepeatCount(static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));

    m_imageView = std::make_shared<ui::ImageView>();
    m_statusLabel = statusPageLabel(hv_regularFontOfSize(14), ui::Label().textColor());
    m_nameLabel = statusPageLabel(hv_boldFontOfSize(16), hv_LightWhiteColor());
    m_idCardLabel = statusPageLabel(hv_regularFontOfSize(14), hv_mediumWhiteColor());

    m_auditButton = std::make_shared<ui::Button>();
    m_auditButton->setTitle("重新实名");
    m_auditButton->setTitleFont(hv_mediumFontOfSize(16));
    m_auditButton->setBackgroundColor(hv_themeColor());
    m_auditButton->addTouchUpInsideAction([this](ui::Button&) { auditButtonEvent(); });

    for (ui::View* view : std::initializer_list<ui::View*> { m_imageView.get(), m_statusLabel.get(), m_nameLabel.get(), m_idCardLabel.get() })
        view->setHidden(true);
    // Hidden apart from the four rows because setModel() reveals those for every record, but this
    // button only when the status allows a retry.
    m_auditButton->setHidden(true);
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton,
             m_titleLabel, m_subTitleLabel, m_loadingImageView, m_imageView, m_statusLabel, m_nameLabel,
             m_idCardLabel, m_auditButton })
        addSubview(view);
}

void HVRealNameInfoView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVRealNameInfoView::layoutUI()
{
    // Each frame below is derived from one set before it, so the order of these statements
    // matters: moving one up would make it read a frame left from the previous pass.
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size titleSize = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((width - titleSize.width) / 2, m_backButton->frame().midY() - titleSize.height / 2,
        titleSize.width, titleSize.height));
    const ui::Size subSize = m_subTitleLabel->sizeThatFits(ui::Size(0, 0));
    m_subTitleLabel->setFrame(ui::Rect(dp(50), m_titleLabel->frame().maxY() + dp(20), subSize.width, subSize.height));
    // The loading animation and the status icon share this row. The labels hang from the icon's
    // frame, which is set even while the icon is hidden.
    const double row = m_subTitleLabel->frame().maxY() + dp(30);
    // The loading view's left edge sits half of 150 left of the centre while
    // it is 120 wide, so it stands a little left of the centre line.
    m_loadingImageView->setFrame(ui::Rect(width / 2 - dp(150) / 2, row, dp(120), dp(60)));
    m_imageView->setFrame(ui::Rect(width / 2 - dp(30), row, dp(60), dp(60)));
    placeCentred(*m_statusLabel, width, m_imageView->frame().maxY() + dp(16));
    placeCentred(*m_nameLabel, width, m_statusLabel->frame().maxY() + dp(20));
    placeCentred(*m_idCardLabel, width, m_nameLabel->frame().maxY() + dp(10));
    m_auditButton->setFrame(ui::Rect(dp(50), m_idCardLabel->frame().maxY() + dp(20), width - dp(100), dp(50)));
    hv_addRoundedCorners(*m_auditButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
}

void HVRealNameInfoView::viewWillAppear()
{
    HVBaseView::viewWillAppear();
    sendRealNameInfoRequest();
}

void HVRealNameInfoView::viewWillDisAppear()
{
    HVBaseView::viewWillDisAppear();
    // Only the animation stops here. The request isn't cancelled, so an answer may still reach
    // setModel() after the page has left the screen.
    m_loadingImageView->stopAnimating();
}

void HVRealNameInfoView::hideLoading()
{
    m_loadingImageView->setHidden(true);
    m_loadingImageView->stopAnimating();
}

void HVRealNameInfoView::sendRealNameInfoRequest()
{
    const auto& user = HVGlobal::global().userInfo();
    // Without a user record the request still goes out, with an empty userId.
    HVParameters parameters = { { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") } };
    m_loadingImageView->startAnimating();
    // The success handler reaches the page through a weak pointer and does nothing once it is
    // gone. The failure handler holds the page itself, so the page lives at least as long as that
    // handler is kept.
    std::weak_ptr<HVRealNameInfoView> weakPage = std::static_pointer_cast<HVRealNameInfoView>(shared_from_this());
    auto heldPage = std::static_pointer_cast<HVRealNameInfoView>(shared_from_this());
    HVNetworkHelper::requestRealNameInfoWithParameters(parameters,
        [weakPage](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            auto page = weakPage.lock();
            if (!page)
                return;
            // The rows stay as they were: hidden if no record has arrived yet, otherwise showing
            // the last one.
            if (!success) {
                page->hideLoading();
                return;
            }
            auto model = std::make_shared<HVRealNameModel>();
            // Data that isn't an object leaves the model empty; it still replaces the old record,
            // and the status then reads "未知".
            if (data.is_object())
                from_json(data, *model);
            page->setModel(std::move(model));
        },
        [heldPage](const HVError&) { heldPage->hideLoading(); });
}

void HVRealNameInfoView::setModel(std::shared_ptr<HVRealNameModel> model)
{
    m_model = std::move(model);
    hideLoading();
    for (ui::View* view : std::initializer_list<ui::View*> { m_imageView.get(), m_statusLabel.get(), m_nameLabel.get(), m_idCardLabel.get() })
        view->setHidden(false);
    // A null record is shown as an empty one: its blank status counts as 0, which has no icon and
    // no retry, and its wording is "未知".
    const HVRealNameModel shown = m_model ? *m_model : HVRealNameModel {};
    const StatusLook look = statusLookFor(shown.statusValue());
    m_auditButton->setHidden(!look.canRetry);
    m_imageView->setImage(look.icon ? hv_imagePathForResource(look.icon) : nullptr);
    m_statusLabel->setText(shown.statusString());
    // The default colour is set explicitly, or a label that had turned red for status 3 would stay
    // red.
    m_statusLabel->setTextColor(look.colour ? hv_colorWithHexString(look.colour) : ui::Label().textColor());
    m_nameLabel->setText(maskedName(shown.realname));
    m_idCardLabel->setText(maskedIdCard(shown.id_card));
    // The new texts have new widths, and the centring is worked out only in layoutUI().
    setNeedsLayout();
}

std::string HVRealNameInfoView::maskedName(const std::string& name)
{
    // Masks from the second character to the end: a name of three characters has 3 - 1 = 2 masked.
    // The signed cast lets an empty name give -1, where an unsigned length would wrap round to a
    // huge count.
    return hv_hidePartWithStr(name, "*", 1, static_cast<int64_t>(hvLength(name)) - 1);
}

// An 18-character number has 18 - 8 = 10 characters masked from index 4, which leaves four at each
// end.
std::string HVRealNameInfoView::maskedIdCard(const std::string& idCard)
{
    // A number of fewer than eight characters leaves a negative mask length,
    // which the masking routine answers with the number unchanged.
    return hv_hidePartWithStr(idCard, "*", 4, static_cast<int64_t>(hvLength(idCard)) - 8);
}

void HVRealNameInfoView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVRealNameInfoView::auditButtonEvent()
{
    // The new form's type stays 0, so it shows its back button and pops itself after a passed
    // check.
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::make_shared<HVRealNameView>(), true);
}
