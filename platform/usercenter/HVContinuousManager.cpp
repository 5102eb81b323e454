/*
 * Creates the shared manager on the first call and keeps it.
 */
#include "platform/usercenter/HVContinuousManager.h"

HVContinuousManager& HVContinuousManager::sharedInstance()
{
    static HVContinuousManager manager;
    return manager;
}
