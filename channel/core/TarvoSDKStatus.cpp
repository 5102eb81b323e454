/*
 * Provides the one shared status object, built on the first call.
 */
#include "channel/core/TarvoSDKStatus.h"

TarvoSDKStatus& TarvoSDKStatus::statusTarvoSDK()
{
    static TarvoSDKStatus status;
    return status;
}
