#include "channel/TarvoSDKBranch.h"

#include "channel/TarvoSDKBranchLoader.h"
#include "channel/TarvoSDKTopController.h"

#include "os/ui/ViewController.h"

std::shared_ptr<TarvoSDKBranch> TarvoSDKBranch::branchTarvoSDKInstance()
{
    // Leaked on purpose: the branch lives as long as the process.
    static auto* loader = new TarvoSDKBranchLoader(tarvoSDKBranchClasses());
    return loader->branch();
}

std::string TarvoSDKBranch::getTarvoSDKChannelSdkVersion()
{
    return "1";
}

std::shared_ptr<ui::View> TarvoSDKBranch::getTarvoSDKCurrentView()
{
    std::shared_ptr<ui::ViewController> controller = getTarvoSDKCurrentViewController();
    return controller ? controller->view() : nullptr;
}

std::shared_ptr<ui::ViewController> TarvoSDKBranch::getTarvoSDKCurrentViewController()
{
    return tarvoSDKTopViewController();
}
