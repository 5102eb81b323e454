/*
 * Builds the update prompt from JSON data, shows it over a parent view and reacts to its buttons.
 * The init method keeps the address and the type as text, and the type decides both which buttons
 * are made and whether the prompt may close. Button actions reach the methods through the call
 * helper. The close button and an optional update both end in dismissTarvoSDKView, which takes the
 * prompt off its parent.
 */
#include "channel/dialogs/TarvoSDKCheckUpdateView.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"

namespace {

// Wraps a method without arguments into a button action. The view owns its panel and the buttons
// on it, so a strong pointer in the action would keep the view alive for good. Once the view is
// gone, the action does nothing.
template<typename Method>
std::function<void()> call(const std::weak_ptr<TarvoSDKCheckUpdateView>& weak, Method method)
{
    return [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    };
}

} // namespace

std::shared_ptr<TarvoSDKCheckUpdateView> TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(const nlohmann::json& data)
{
    auto view = std::make_shared<TarvoSDKCheckUpdateView>();
    view->TarvoSDKUpdateUrl = tarvosdkpanel::describe(data, tarvoSDKStr("TarvoSDKupdateurl"));
    view->TarvoSDKUpdateType = tarvosdkpanel::describe(data, tarvoSDKStr("TarvoSDKtype"));
    view->TarvoSDKUpdateAlertView = tarvosdkpanel::addPanel(*view);
    ui::View& panel = *view->TarvoSDKUpdateAlertView;
    tarvosdkpanel::addTitleAndRule(panel, tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDKtitle")).value_or(""));
    tarvosdkpanel::addTextBlock(panel, tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDKcontent")).value_or(""));

    std::weak_ptr<TarvoSDKCheckUpdateView> weak = view;
    std::shared_ptr<ui::Button> update;
    // The comparison is with text, so only exactly "1" gets the close button. The two halves of
    // 160 points fill the 320-point width. In the other case TarvoSDKUpdateClose stays null.
    if (view->TarvoSDKUpdateType == "1") {
        view->TarvoSDKUpdateClose = tarvosdkpanel::addButton(panel, ui::Rect(0, 280, 160, 40), tarvoSDKStr("TarvoSDKclose"),
            tarvosdkpanel::greyFace(), ui::Color::blackColor(), ui::kRectCornerBottomLeft,
            call(weak, &TarvoSDKCheckUpdateView::TarvoSDKUpdateClosePressed));
        view->TarvoSDKUpdateClose->setTitleFont(ui::Font::systemFont(18));
        update = tarvosdkpanel::addButton(panel, ui::Rect(160, 280, 160, 40), tarvoSDKStr("TarvoSDKUpdateNow"),
            tarvosdkpanel::orangeFace(), ui::Color::whiteColor(), ui::kRectCornerBottomRight,
            call(weak, &TarvoSDKCheckUpdateView::TarvoSDKUpdatePressed));
    } else {
        update = tarvosdkpanel::addButton(panel, ui::Rect(0, 280, 320, 40), tarvoSDKStr("TarvoSDKUpdateNow"),
            tarvosdkpanel::orangeFace(), ui::Color::whiteColor(), ui::kRectCornerBottomLeft | ui::kRectCornerBottomRight,
            call(weak, &TarvoSDKCheckUpdateView::TarvoSDKUpdatePressed));
    }
    // Both branches assign update, so one call sets the font for either layout.
    update->setTitleFont(ui::Font::systemFont(18));
    return view;
}

void TarvoSDKCheckUpdateView::showTarvoSDKUpdateView(const std::shared_ptr<ui::View>& parent)
{
    TarvoSDKUpdateParent = parent;
    tarvosdkpanel::showOver(*this, parent);
}

void TarvoSDKCheckUpdateView::TarvoSDKUpdateClosePressed()
{
    foundation::systemLog("TarvoSDK TarvoSDKUpdateClosePressed--------");
    dismissTarvoSDKView(true);
}

void TarvoSDKCheckUpdateView::TarvoSDKUpdatePressed()
{
    foundation::systemLog("TarvoSDK self.update_url = " + TarvoSDKUpdateUrl);
    // Opened whatever canOpenURL would answer; the system refuses what it
    // cannot open.
    ui::Application::shared().openURL(TarvoSDKUpdateUrl);
    // A forced update stays on screen, so it cannot be passed by.
    if (TarvoSDKUpdateType == "1")
        dismissTarvoSDKView(true);
}

void TarvoSDKCheckUpdateView::dismissTarvoSDKView(bool)
{
    // The parent may hold the last shared pointer; self keeps the view alive until the removal has
    // finished.
    auto self = shared_from_this();
    removeFromSuperview();
}
