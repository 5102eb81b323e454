#pragma once

#include <memory>

class HVAlertButton;
class HVAlertView;
namespace ui {
class PopupPresenter;
}

// The touch tools' two-button dialog around an alert card: "取消" (faint,
// it only closes the dialog) and "确定" (red; the caller gives it its block)
// side by side under the card's content, presented fading and growing and
// not closed by a tap beside it. The presenter is not shown yet. Main
// thread.
struct HVTouchToolDialog {
    std::shared_ptr<ui::PopupPresenter> popup;
    std::shared_ptr<HVAlertButton> confirm;
};
HVTouchToolDialog hvTouchToolDialog(const std::shared_ptr<HVAlertView>& alert);
