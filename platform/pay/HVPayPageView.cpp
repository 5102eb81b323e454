#include "platform/pay/HVPayPageView.h"

#include "platform/core/HVColor.h"

HVPayPageView::HVPayPageView()
{
    setBackgroundColor(hv_themeBgColor());
}
