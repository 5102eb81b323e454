/*
 * Gives access to the process's single channel branch and supplies the base class's few
 * non-trivial defaults. Lookups go through one loader, which the testing calls replace as a whole.
 */
#include "channel/core/TarvoSDKBranch.h"

#include "channel/core/TarvoSDKBranchLoader.h"
#include "channel/core/TarvoSDKTopController.h"

#include "os/ui/ViewController.h"

namespace {

// The loader of the process, replaced by the testing calls. A block that
// still holds the old branch keeps it alive on its own.
std::unique_ptr<TarvoSDKBranchLoader>& processLoader()
{
    static auto loader = std::make_unique<TarvoSDKBranchLoader>(tarvoSDKBranchClasses());
    return loader;
}

} // namespace

std::shared_ptr<TarvoSDKBranch> TarvoSDKBranch::branchTarvoSDKInstance()
{
    // The loader stays in place between calls, so repeated lookups ask the same one.
    return processLoader()->branch();
}

void TarvoSDKBranch::forgetTarvoSDKInstanceForTesting()
{
    processLoader() = std::make_unique<TarvoSDKBranchLoader>(tarvoSDKBranchClasses());
}

void TarvoSDKBranch::useTarvoSDKInstanceForTesting(std::shared_ptr<TarvoSDKBranch> branch)
{
    std::vector<TarvoSDKBranchClass> classes;
    // The real names are kept so that the configured name still finds a row; only the factories
    // change, each returning the given branch.
    for (const TarvoSDKBranchClass& real : tarvoSDKBranchClasses())
        classes.push_back({ real.name, [branch] { return branch; } });
    processLoader() = std::make_unique<TarvoSDKBranchLoader>(std::move(classes));
}

std::string TarvoSDKBranch::getTarvoSDKChannelSdkVersion()
{
    return "1";
}

std::shared_ptr<ui::View> TarvoSDKBranch::getTarvoSDKCurrentView()
{
    std::shared_ptr<ui::ViewController> controller = getTarvoSDKCurrentViewController();
    // With no controller on top there is no view to ask for.
    return controller ? controller->view() : nullptr;
}

std::shared_ptr<ui::ViewController> TarvoSDKBranch::getTarvoSDKCurrentViewController()
{
    return tarvoSDKTopViewController();
}
