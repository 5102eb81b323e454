/*
 * Shows a small floating icon whose tap opens a page at a given address. The factory places the
 * icon by screen fractions, adds a button that fills it and starts loading the button's image.
 * Showing the icon and opening the page both wait for a turn of the main queue and look up the
 * current view only then. The callbacks hold weak references or plain copies, so a pending
 * download or tap does not keep the icon alive.
 */
#include "channel/dialogs/AgeTipsIconTarvoSDK.h"

#include "channel/dialogs/AgeTipsPageTarvoSDK.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/UrlDataTask.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/Screen.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace {

bool isHttpAddress(const std::string& url)
{
    const auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace

// The fraction spreads the icon over the room left beside it, so 0 and 1 put it flush with the two
// edges. With a side of 375, an icon of 40 and 0.5, the room is 335, the offset 167.5 and the
// centre 187.5, cut to 187.
double AgeTipsIconTarvoSDK::centreCoordinate(double screenSide, double iconSide, float fraction)
{
    const float room = static_cast<float>(screenSide - iconSide);
    const float offset = room * fraction;
    const float centre = static_cast<float>(static_cast<double>(offset) + iconSide / 2);
    return std::trunc(centre);
}

std::shared_ptr<AgeTipsIconTarvoSDK> AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(float x, float y,
    const std::string& iconUrl, const std::string& contentUrl)
{
    auto icon = std::make_shared<AgeTipsIconTarvoSDK>();
    const ui::Size screen = ui::Screen::mainScreen().bounds().size;
    icon->kScreenWidthTarvoSDK = screen.width;
    icon->kScreenHeightTarvoSDK = screen.height;
    // The size is set first, because the centre then places a frame of known size.
    icon->setFrame(ui::Rect(0, 0, kWidth, kHeight));
    icon->setCenter(ui::Point(centreCoordinate(screen.width, kWidth, x), centreCoordinate(screen.height, kHeight, y)));
    icon->contentUrlTarvoSDK = contentUrl;
    icon->ageTipsTarvoSDKButton = std::make_shared<ui::Button>(ui::Rect(0, 0, kWidth, kHeight));
    icon->ageTipsTarvoSDKButton->setAccessibilityIdentifier("AgeTipsIcon");
    // The icon owns the button and the button owns this action, so a strong reference would keep
    // the icon alive for good.
    std::weak_ptr<AgeTipsIconTarvoSDK> weak = icon;
    icon->ageTipsTarvoSDKButton->addTouchUpInsideAction([weak](ui::Button&) {
        if (auto self = weak.lock())
            self->showAgeTipsPageClickTarvoSDK();
    });
    icon->addSubview(icon->ageTipsTarvoSDKButton);
    // Comes after the button is created, since loading keeps a weak reference to it.
    icon->loadImage(iconUrl);
    return icon;
}

void AgeTipsIconTarvoSDK::loadImage(const std::string& iconUrl)
{
    // A server-given address must not make the client read local files or
    // other schemes; without an image the icon stays an invisible tap area.
    if (!isHttpAddress(iconUrl)) {
        foundation::systemLog("TarvoSDK age tips icon address is not http(s)");
        return;
    }
    // The answer comes back on the main queue and is dropped once the icon is
    // gone, so no worker is left holding the request when the app ends.
    std::weak_ptr<ui::Button> button = ageTipsTarvoSDKButton;
    foundation::UrlRequest request;
    request.url = iconUrl;
    foundation::startDataTask(std::move(request), [button](const foundation::UrlDataResult& result) {
        auto target = button.lock();
        if (!target || result.error)
            return;
        std::shared_ptr<const ui::Image> image
            = ui::Image::imageWithData(std::vector<uint8_t>(result.data.begin(), result.data.end()));
        // Bytes that do not decode give no image, and the button stays as it was.
        if (image)
            target->setImage(*image);
    });
}

// The icon must be owned by a shared pointer, and the caller must hold it until the posted turn
// runs. If the icon or a current view is missing then, nothing is shown and nothing tries again.
void AgeTipsIconTarvoSDK::showTarvoSDKAgeTipsIcon()
{
    std::weak_ptr<AgeTipsIconTarvoSDK> weak = std::static_pointer_cast<AgeTipsIconTarvoSDK>(shared_from_this());
    foundation::dispatchMainAsync([weak] {
        auto self = weak.lock();
        std::shared_ptr<ui::View> parent = tarvosdkpanel::currentView();
        if (!self || !parent)
            return;
        parent->addSubview(self);
        parent->bringSubviewToFront(self.get());
    });
}

void AgeTipsIconTarvoSDK::hideTarvoSDKAgeTipsIcon()
{
    // The parent view may hold the last reference, so this one keeps the icon alive until removal
    // has returned.
    auto self = shared_from_this();
    removeFromSuperview();
}

void AgeTipsIconTarvoSDK::showAgeTipsPageClickTarvoSDK()
{
    foundation::systemLog("TarvoSDK showAgeTipsPageClickTarvoSDK--------------");
    // The posted turn gets its own copy of the address and so does not need the icon any more.
    const std::string address = contentUrlTarvoSDK;
    foundation::dispatchMainAsync([address] {
        auto page = AgeTipsPageTarvoSDK::initAgeTipsPageTarvoSDKWithParams(address, [](const nlohmann::json&) {});
        page->showAgeTipsPageTarvoSDK(tarvosdkpanel::currentView());
    });
}
