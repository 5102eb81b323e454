/*
 * Shows the signed-in user's advert picture and turns a tap into either opening the advert's page
 * or going on with the login. The constructor builds the two controls and, when there is an
 * advert, starts both picture loads; each finished load stores its picture's size and asks for a
 * new layout, which then uses the real proportions. The advert is not kept in the view: it is read
 * from the global user record when the page is built and again on a tap. The panel's controller
 * presents the page, while closing hands the stored account to the login route.
 */
#include "platform/usercenter/HVAdvertView.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGameAdvert.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/UrlEncoding.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"

namespace {

// A query value that cannot add or end fields of the query.
std::string advertQueryValue(const std::string& value)
{
    // For example, "a&b=c" becomes "a%26b%3Dc". Every other byte is copied as it is and left to
    // the encoding of the whole link at the end of advertPageUrl.
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '&': escaped += "%26"; break;
        case '=': escaped += "%3D"; break;
        case '+': escaped += "%2B"; break;
        case '#': escaped += "%23"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Null both without a user and for a user without an advert, so callers need one test for the two
// cases. The returned pointer shares ownership, which keeps the advert alive while a caller uses
// it.
std::shared_ptr<HVGameAdvert> currentAdvert()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->adverts : nullptr;
}

} // namespace

HVAdvertView::HVAdvertView()
{
    setBackgroundColor(ui::Color::colorWithWhite(0, 0.7));
    setupUI();
}

void HVAdvertView::setupUI()
{
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_imageView->setUserInteractionEnabled(true);
    m_imageView->setAccessibilityIdentifier("hv_advert_picture");
    m_imageView->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { enterWebView(); }));
    m_closeButton = std::make_shared<ui::Button>();
    m_closeButton->setAccessibilityIdentifier("hv_advert_close");
    m_closeButton->addTouchUpInsideAction([this](ui::Button&) { closeEvent(); });
    addSubview(m_imageView);
    addSubview(m_closeButton);

    const auto advert = currentAdvert();
    // The controls and their actions are already in place here, so a page without an advert can
    // still be closed.
    if (!advert)
        return;
    // A load can finish after the view is gone. The token dies with the view, so the callbacks
    // test it before they touch any member. A load without an image leaves the stored size as it
    // was.
    std::weak_ptr<int> alive = m_alive;
    ui::ImageLoader::shared().setImage(*m_imageView, foundation::percentEncodedForUrlQuery(advert->image), nullptr,
        [this, alive](const std::shared_ptr<const ui::Image>& image) {
            if (alive.expired() || !image)
                return;
            m_imageSize = image->size();
            setNeedsLayout();
        });
    ui::ImageLoader::shared().setImage(*m_closeButton, ui::ControlState::Normal,
        foundation::percentEncodedForUrlQuery(advert->close), nullptr,
        [this, alive](const std::shared_ptr<const ui::Image>& image) {
            if (alive.expired() || !image)
                return;
            m_closeImageSize = image->size();
            setNeedsLayout();
        });
}

void HVAdvertView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    const double side = HVInterfaceHelper::hv_deviceWidth();
    const bool landscape = HVInterfaceHelper::hv_isHorizontalScreenGame();
    ui::Rect picture;
    if (landscape) {
        // As high as the page allows; as wide as the picture's proportions
        // give at the height S − 60, once it has loaded.
        const double height = size.height - dp(60);
        // The current frame width stands in until the size is known. With a scale of 1 and a side
        // of 375, a 400 by 300 picture then gets the width 400 × 315 / 300 = 420.
        double width = m_imageView->frame().width();
        if (m_imageSize.width > 0 && m_imageSize.height > 0)
            width = m_imageSize.width * (side - dp(60)) / m_imageSize.height;
        picture = ui::Rect((size.width - width) / 2, dp(30), width, height);
    } else {
        const double width = size.width - dp(40);
        double height = m_imageView->frame().height();
        // The test also keeps a zero width from becoming the divisor. With a scale of 1 and a side
        // of 375, a 400 by 200 picture gets the height 200 × 335 / 400 = 167.5.
        if (m_imageSize.width > 0 && m_imageSize.height > 0)
            height = m_imageSize.height * (side - dp(40)) / m_imageSize.width;
        picture = ui::Rect(dp(20), (size.height - height) / 2, width, height);
    }
    m_imageView->setFrame(picture);
    const double closeWidth = landscape ? dp(30) : dp(22);
    // Square until the close picture gives its proportions.
    double closeHeight = closeWidth;
    // A 60 by 30 close picture shown 22 wide becomes 11 high.
    if (m_closeImageSize.width > 0 && m_closeImageSize.height > 0)
        closeHeight = m_closeImageSize.height * closeWidth / m_closeImageSize.width;
    m_closeButton->setFrame(ui::Rect(picture.maxX() - closeWidth, picture.minY(), closeWidth, closeHeight));
}

std::string HVAdvertView::advertPageUrl(const std::string& url, const std::string& userId)
{
    if (url.empty())
        return {};
    const std::string backUrl = HVConfigure::sdkCallScheme() + "://webpageCall";
    std::string link = url + (url.find('?') == std::string::npos ? "?" : "&");
    link += "token=" + advertQueryValue(HVNetworkHelper::pageToken(userId));
    // An id that is not set still sends its field, with an empty value, so the page gets the same
    // set of fields each time.
    link += "&gameId=" + advertQueryValue(HVConfigure::gameId().value_or(""));
    link += "&userId=" + advertQueryValue(userId);
    link += "&cpsName=" + advertQueryValue(HVConfigure::chanelName());
    link += "&deviceType=" + advertQueryValue(HVConfigure::deviceType());
    link += "&imei=" + advertQueryValue(HVConfigure::imei().value_or(""));
    link += "&appId=" + advertQueryValue(HVConfigure::appId().value_or(""));
    link += "&backUrl=" + advertQueryValue(backUrl);
    return foundation::percentEncodedForUrlQuery(link);
}

void HVAdvertView::enterWebView()
{
    // Read again because the user record may have changed since the picture was loaded; without a
    // user, an advert or a panel controller the tap does nothing.
    const auto advert = currentAdvert();
    const auto& user = HVGlobal::global().userInfo();
    if (!advert || !user || advert->url.empty())
        return;
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    controller->presentViewController(HVSafariViewController::initWithURL(advertPageUrl(advert->url, user->userId)), true);
}

void HVAdvertView::closeEvent()
{
    // The constructor leaves the account null, so setAltaccount has to run before the button can
    // be tapped.
    HVLoginRoute::processLoginWithSelectAccount(m_altaccount);
}
