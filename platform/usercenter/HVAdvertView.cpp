#include "platform/usercenter/HVAdvertView.h"

#include "platform/core/HVLoginRoute.h"

HVAdvertView::HVAdvertView()
{
    setBackgroundColor(ui::Color::blackColor());
}

void HVAdvertView::closeEvent()
{
    HVLoginRoute::processLoginWithSelectAccount(m_altaccount);
}
