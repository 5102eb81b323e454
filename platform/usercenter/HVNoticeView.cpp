#include "platform/usercenter/HVNoticeView.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVUserController.h"

HVNoticeView::HVNoticeView()
{
    setBackgroundColor(ui::Color::blackColor());
}

void HVNoticeView::closeEvent()
{
    const auto& user = HVGlobal::global().userInfo();
    if (user && user->isAdverts) {
        HVGlobal::global().setLoginState(HVLoginStateVerified);
        auto advert = std::make_shared<HVAdvertView>();
        // The account picked for this login, not the user's default: the
        // notice may have been opened from the alt-account page.
        advert->setAltaccount(m_altaccount);
        if (auto controller = HVInterfaceHelper::userController())
            controller->setRootView(advert, true);
        return;
    }
    HVLoginRoute::processLoginWithSelectAccount(m_altaccount);
}
