#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Image;
class Label;
class ScrollView;
}

// The channel SDK's own modal alert: a 320-point white panel over a veil that
// covers the screen, with an optional bold title, an optional message that
// scrolls beyond 240 points, and a cancel (result 1) and/or a confirm
// (result 2) button. A tap reports the button's result through the result
// block and removes the dialog; nothing else removes it. Make it with
// make(). Main thread.
class TarvoSDKAlterDialog : public ui::View {
public:
    using ResultBlock = std::function<void(int result)>;
    enum Result : int { kCancel = 1, kConfirm = 2 };

    // The dialog over the main screen's bounds, laid out and not yet shown.
    // Absent texts leave their part out.
    static std::shared_ptr<TarvoSDKAlterDialog> initTarvoSDKAlterDialog(const std::optional<std::string>& title,
        const std::optional<std::string>& message, const std::optional<std::string>& sureBtn,
        const std::optional<std::string>& cancleBtn);

    // Adds the dialog to the key window (nothing without one) with the
    // message aligned 0 left, 1 centre, 2 right, asks the window for the
    // light style and springs the panel from scale 0.9 to 1 over 0.25 s.
    void showTarvoSDKAlertView(int alignment);
    void setResultIndexTarvoSDK(ResultBlock block) { resultIndexTarvoSDK = std::move(block); }
    void buttonTarvoSDKEvent(ui::Button& button);

    // A label in rect with the text, centred, wrapping at characters with 3
    // points between lines, in bold 16 (title) or regular 13, sized to fit.
    static std::shared_ptr<ui::Label> GetTarvoSDKAdaptiveLable(const ui::Rect& rect, const std::string& text, bool isTitle);
    // A 1 × 1 point image of the colour.
    static std::shared_ptr<const ui::Image> imageWithTarvoSDKColor(const ui::Color& color);
    void creatShowTarvoSDKAnimation();

    ResultBlock resultIndexTarvoSDK;
    std::shared_ptr<ui::View> alertDialogViewTarvoSDK;
    std::shared_ptr<ui::Label> titleLbInDialogViewTarvoSDK;
    std::shared_ptr<ui::ScrollView> scrollViewInDialogViewTarvoSDK;
    std::shared_ptr<ui::Label> msgTarvoSDKLbl;
    std::shared_ptr<ui::Button> sureBtnTarvoSDK;
    std::shared_ptr<ui::Button> cancleBtnTarvoSDK;
    std::shared_ptr<ui::View> lineTarvoSDKView;
    std::shared_ptr<ui::View> verLineTarvoSDKView;

private:
    double layoutTitle(const std::string& title);
    double layoutMessage(const std::string& message, double titleBottom);
    void layoutButtons(const std::optional<std::string>& sure, const std::optional<std::string>& cancel, double top);
    std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const std::string& text, const ui::Color& face,
        const ui::Color& titleColor, unsigned corners, int tag);
};
