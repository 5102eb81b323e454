#include "platform/touch_tools/HVContinuousManager.h"

HVContinuousManager& HVContinuousManager::sharedInstance()
{
    static HVContinuousManager manager;
    return manager;
}
