/*
 * Hands out the process's one channel branch and gives branches their default version, view and
 * view controller. The loader behind processLoader() is shared state, which the testing functions
 * replace.
 */
#include "channel/TarvoSDKBranch.h"

#include "channel/TarvoSDKBranchLoader.h"
#include "channel/TarvoSDKTopController.h"

#include "os/ui/ViewController.h"

namespace {

// Returns a reference to the static pointer itself, so that a new loader can be assigned through
// it.
TarvoSDKBranchLoader*& processLoader()
{
    // Leaked on purpose: the branch lives as long as the process.
    static auto* loader = new TarvoSDKBranchLoader(tarvoSDKBranchClasses());
    return loader;
}

} // namespace

std::shared_ptr<TarvoSDKBranch> TarvoSDKBranch::branchTarvoSDKInstance()
{
    return processLoader()->branch();
}

void TarvoSDKBranch::forgetTarvoSDKInstanceForTesting()
{
    // The old loader is leaked like the first: blocks may still hold its branch.
    processLoader() = new TarvoSDKBranchLoader(tarvoSDKBranchClasses());
}

void TarvoSDKBranch::useTarvoSDKInstanceForTesting(std::shared_ptr<TarvoSDKBranch> branch)
{
    std::vector<TarvoSDKBranchClass> classes;
    // Each row keeps its real name but gets a factory that returns the supplied branch.
    for (const TarvoSDKBranchClass& real : tarvoSDKBranchClasses())
        classes.push_back({ real.name, [branch] { return branch; } });
    processLoader() = new TarvoSDKBranchLoader(std::move(classes));
}

std::string TarvoSDKBranch::getTarvoSDKChannelSdkVersion()
{
    return "1";
}

// Null when there is no current controller, so callers test the view before use.
std::shared_ptr<ui::View> TarvoSDKBranch::getTarvoSDKCurrentView()
{
    std::shared_ptr<ui::ViewController> controller = getTarvoSDKCurrentViewController();
    return controller ? controller->view() : nullptr;
}

std::shared_ptr<ui::ViewController> TarvoSDKBranch::getTarvoSDKCurrentViewController()
{
    return tarvoSDKTopViewController();
}
