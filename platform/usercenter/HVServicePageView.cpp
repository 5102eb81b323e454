#include "platform/usercenter/HVServicePageView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVUserController.h"

HVServicePageView::HVServicePageView()
{
    setBackgroundColor(ui::Color::blackColor());
    m_backButton = std::make_shared<ui::Button>(ui::Rect(dp(10), dp(10), dp(30), dp(30)));
    if (auto image = hv_imagePathForResource("arrow_back"))
        m_backButton->setImage(*image);
    m_backButton->setAccessibilityIdentifier("hv_service_back");
    m_backButton->addTouchUpInsideAction([](ui::Button&) {
        if (auto controller = HVInterfaceHelper::userController())
            controller->popViewAnimated(true);
    });
    addSubview(m_backButton);
}
