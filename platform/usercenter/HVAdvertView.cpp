#include "platform/usercenter/HVAdvertView.h"

HVAdvertView::HVAdvertView()
{
    setBackgroundColor(ui::Color::blackColor());
}
