#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <string>

namespace vendors::im {

// The IM UI kit's unread badge: the view layer's red pill with the count,
// "99+" above 99, sized to the pill; hidden at 0. Main thread.
class UnReadView : public ui::View {
public:
    static constexpr int32_t kMaxShown = 99;

    UnReadView();

    void setNum(int32_t num);
    // The text shown; "" while hidden.
    std::string text() const;
};

} // namespace vendors::im
