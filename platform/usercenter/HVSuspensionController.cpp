#include "platform/usercenter/HVSuspensionController.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"

#include "os/ui/Color.h"
#include "os/ui/View.h"

unsigned HVSuspensionController::supportedInterfaceOrientations() const
{
    return static_cast<unsigned>(HVConfigure::orientationMask());
}

void HVSuspensionController::userTapped()
{
    HVNotification::postNotificationName(HVNotification_userInterface_show);
}

void HVSuspensionController::viewDidLoad()
{
    // The ball window itself tracks the touches: taps and drags.
    view()->setBackgroundColor(ui::Color::clearColor());
    view()->setUserInteractionEnabled(false);
}
