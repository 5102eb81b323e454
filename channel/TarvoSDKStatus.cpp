/*
 * Hands out the process's one status object, built on first use.
 */
#include "channel/TarvoSDKStatus.h"

TarvoSDKStatus& TarvoSDKStatus::statusTarvoSDK()
{
    static TarvoSDKStatus status;
    return status;
}
