#include "platform/usercenter/HVAdvertView.h"

#include "platform/login/HVLoginHelper.h"

HVAdvertView::HVAdvertView()
{
    setBackgroundColor(ui::Color::blackColor());
}

void HVAdvertView::closeEvent()
{
    HVLoginHelper::processLoginWithSelectAccount(m_altaccount);
}
