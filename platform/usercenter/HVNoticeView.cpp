#include "platform/usercenter/HVNoticeView.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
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
        advert->setAltaccount(user->altaccount);
        if (auto controller = HVInterfaceHelper::userController())
            controller->setRootView(advert, true);
        return;
    }
    // FIXME: hand m_altaccount to the post-login routing once it exists;
    // until then the notice stays open.
}
