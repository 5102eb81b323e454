#pragma once

#include "platform/core/HVBaseView.h"

// The user centre: the panel's root once the game is entered. Its tabs are
// still to come. Main thread.
class HVMainPageView : public HVBaseView {
public:
    HVMainPageView();
};
