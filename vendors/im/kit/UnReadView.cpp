#include "vendors/im/kit/UnReadView.h"

#include "os/ui/ViewDecorations.h"

namespace vendors::im {

UnReadView::UnReadView()
{
    setUserInteractionEnabled(false);
    setHidden(true);
}

void UnReadView::setNum(int32_t num)
{
    if (num <= 0) {
        setBadge(std::nullopt);
        setHidden(true);
        return;
    }
    ui::Badge badge;
    badge.text = num > kMaxShown ? std::to_string(kMaxShown) + "+" : std::to_string(num);
    // Measured at the corner first, then moved so the pill fills the view.
    setFrame({ frame().origin, { 0, 0 } });
    setBadge(badge);
    const ui::Size size = badgeFrame().size;
    setFrame({ frame().origin, size });
    badge.offset = { -size.width / 2, size.height / 2 };
    setBadge(badge);
    setHidden(false);
}

std::string UnReadView::text() const
{
    return badge() && !isHidden() ? badge()->text : "";
}

} // namespace vendors::im
