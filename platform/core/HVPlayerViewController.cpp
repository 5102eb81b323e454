/*
 * Answers the player's orientation query from the SDK's configuration on each call.
 */
#include "platform/core/HVPlayerViewController.h"

#include "platform/core/HVConfigure.h"

unsigned HVPlayerViewController::supportedInterfaceOrientations() const
{
    return static_cast<unsigned>(HVConfigure::orientationMask());
}
