#include "platform/usercenter/HVMainPageView.h"

#include "platform/core/HVColor.h"

HVMainPageView::HVMainPageView()
{
    setBackgroundColor(hv_themeBgColor());
}
