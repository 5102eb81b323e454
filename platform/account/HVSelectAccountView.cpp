#include "platform/account/HVSelectAccountView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVUserController.h"

HVSelectAccountView::HVSelectAccountView()
{
    setBackgroundColor(hv_themeBgColor());
}

void HVSelectAccountView::selectAccount(std::shared_ptr<HVGameAccountModel> account)
{
    const auto& user = HVGlobal::global().userInfo();
    if (user && user->isNoticeStatus) {
        HVGlobal::global().setLoginState(HVLoginStateVerified);
        auto notice = std::make_shared<HVNoticeView>();
        notice->setAltaccount(std::move(account));
        if (auto controller = HVInterfaceHelper::userController())
            controller->pushView(notice, true);
        return;
    }
    HVLoginRoute::processLoginWithSelectAccount(account);
}
