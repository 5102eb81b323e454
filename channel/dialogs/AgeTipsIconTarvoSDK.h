#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// The age-rating icon: a 49 × 63 tap area placed once over the game at a
// position given as fractions of the screen, showing the image fetched from
// the icon address, opening the tips page when tapped. It cannot be moved.
// Make it with initTarvoSDKSDKAgeTipsIcon. Main thread.
class AgeTipsIconTarvoSDK : public ui::View {
public:
    static constexpr double kWidth = 49;
    static constexpr double kHeight = 63;

    static std::shared_ptr<AgeTipsIconTarvoSDK> initTarvoSDKSDKAgeTipsIcon(float x, float y, const std::string& iconUrl,
        const std::string& contentUrl);

    // The centre coordinate for a fraction of the room left by the icon,
    // reckoned in single precision and truncated toward zero.
    static double centreCoordinate(double screenSide, double iconSide, float fraction);

    // Show posts the adding to the branch's current view to the main queue;
    // hide removes the icon from its superview.
    void showTarvoSDKAgeTipsIcon();
    void hideTarvoSDKAgeTipsIcon();
    void showAgeTipsPageClickTarvoSDK();

    std::shared_ptr<ui::Button> ageTipsTarvoSDKButton;
    std::string contentUrlTarvoSDK;
    double kScreenWidthTarvoSDK = 0;
    double kScreenHeightTarvoSDK = 0;

private:
    // Fetches the icon on a worker of the global queue; the image is set on
    // the main queue. Only http and https addresses are fetched.
    void loadImage(const std::string& iconUrl);
};
