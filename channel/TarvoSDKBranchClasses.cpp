#include "channel/TarvoSDKBranchLoader.h"

const std::vector<TarvoSDKBranchClass>& tarvoSDKBranchClasses()
{
    // Each branch of the build gets one row: {"TarvoSDKBranch_<channel>",
    // factory}. The platform branch adds its row when it is built.
    static const std::vector<TarvoSDKBranchClass> classes;
    return classes;
}
