/*
 * Hosts the agreement alert in the middle of its view and relays the alert's acceptance to the
 * block set on the controller.
 */
#include "platform/login/HVAgreementController.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"

const std::shared_ptr<HVAgreementAlertView>& HVAgreementController::alertView()
{
    if (!m_alertView) {
        m_alertView = std::make_shared<HVAgreementAlertView>();
        m_alertView->setBackgroundColor(ui::Color::blackColor());
        m_alertView->setCornerRadius(dp(20));
        m_alertView->setClipsToBounds(true);
        // The controller owns the alert and the alert owns this block, so a strong pointer would
        // keep both alive for ever. The controller's block is looked up at the tap, so it may be
        // set after the alert is made.
        std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
        m_alertView->setAcceptBlock([weakSelf] {
            auto self = std::static_pointer_cast<HVAgreementController>(weakSelf.lock());
            if (self && self->m_acceptBlock)
                self->m_acceptBlock();
        });
    }
    return m_alertView;
}

unsigned HVAgreementController::supportedInterfaceOrientations() const
{
    return static_cast<unsigned>(HVConfigure::orientationMask());
}

void HVAgreementController::viewDidLoad()
{
    setupAlertView();
}

void HVAgreementController::setupAlertView()
{
    const auto& alert = alertView();
    view()->addSubview(alert);
    // With a device width of 390 dp and a view of 390 by 844, the side is 310 and the origin (40,
    // 267).
    const double side = HVInterfaceHelper::hv_deviceWidth() - dp(80);
    const ui::Rect bounds = view()->bounds();
    alert->setFrame(ui::Rect((bounds.size.width - side) / 2, (bounds.size.height - side) / 2, side, side));
}
