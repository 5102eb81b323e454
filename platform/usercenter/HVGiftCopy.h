#pragma once

#include <string>

namespace ui {
class View;
}

// What the gift pages share: copying a pack's code and the month-card
// pack's gradient. Main thread.

// Puts the text on the general pasteboard (and writes the copy into the
// run's transcript); true when the pasteboard then holds it.
bool hv_giftCopyText(const std::string& text);

// The copy buttons of a claimed pack: a present, non-blank code is copied
// and "复制成功！" shown on the top visible window; anything else does
// nothing.
void hv_giftCopyCardInfo(const std::string& cardInfo);

// A month-card pack's horizontal gradient over a clear background; any other
// pack's dark background without it.
void hv_giftApplyBackground(ui::View& view, bool isVip);
