#include "channel/core/TarvoSDKBranchLoader.h"

#include "channel/branch/TarvoSDKBranch_Pellin.h"

const std::vector<TarvoSDKBranchClass>& tarvoSDKBranchClasses()
{
    // Each branch of the build gets one row: {"TarvoSDKBranch_<channel>",
    // factory}.
    static const std::vector<TarvoSDKBranchClass> classes = {
        { "TarvoSDKBranch_Pellin", [] { return std::make_shared<TarvoSDKBranch_Pellin>(); } },
    };
    return classes;
}
