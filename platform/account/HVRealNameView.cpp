#include "platform/account/HVRealNameView.h"

#include "platform/core/HVColor.h"

HVRealNameView::HVRealNameView()
{
    setBackgroundColor(hv_themeBgColor());
}
