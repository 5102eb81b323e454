/*
 * Keeps the makers of pages, tab pages and page stacks in one map for each kind, and a single
 * maker for the join-request view. The install functions fill this registry, and the make
 * functions look a maker up and run it on every call, so no page is stored here. A result with
 * nothing to open is logged, except for tab pages.
 */
#include "platform/core/HVPageRoute.h"

#include "platform/core/HVBaseView.h"
#include "platform/core/HVLogManager.h"

#include "os/ui/View.h"

#include <map>
#include <string>

namespace {

std::map<HVPageName, HVPageRoute::Maker>& pageMakers()
{
    static std::map<HVPageName, HVPageRoute::Maker> makers;
    return makers;
}

std::map<HVTabPageName, HVPageRoute::TabMaker>& tabPageMakers()
{
    static std::map<HVTabPageName, HVPageRoute::TabMaker> makers;
    return makers;
}

std::map<HVPageStackName, HVPageRoute::StackMaker>& pageStackMakers()
{
    static std::map<HVPageStackName, HVPageRoute::StackMaker> makers;
    return makers;
}

HVPageRoute::GroupPendencyMaker& groupPendencyMaker()
{
    static HVPageRoute::GroupPendencyMaker maker;
    return maker;
}

const char* pageRouteName(HVPageName name)
{
    switch (name) {
    case HVPageName::AccountManagement:
        return "account management";
    case HVPageName::RealNameForm:
        return "real-name form";
    case HVPageName::RealNameStatus:
        return "real-name status";
    case HVPageName::BindPhone:
        return "bind phone";
    case HVPageName::ResetPassword:
        return "reset password";
    case HVPageName::Setting:
        return "settings";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new name lacks a case.
    return "unknown";
}

} // namespace

void HVPageRoute::install(HVPageName name, Maker maker)
{
    // Erasing on an empty maker keeps every stored maker callable; makePage calls what it finds
    // without a test, and an empty std::function would throw.
    if (maker)
        pageMakers()[name] = std::move(maker);
    else
        pageMakers().erase(name);
}

std::shared_ptr<HVBaseView> HVPageRoute::makePage(HVPageName name)
{
    auto found = pageMakers().find(name);
    std::shared_ptr<HVBaseView> page;
    if (found != pageMakers().end())
        page = found->second();
    // Also covers an installed maker that returned null; the log line is the same.
    if (!page) {
        HVLogManager::customLogWithFunction(__func__, __LINE__,
            std::string("no page installed for ") + pageRouteName(name) + "; nothing is opened");
    }
    return page;
}

void HVPageRoute::installTab(HVTabPageName name, TabMaker maker)
{
    if (maker)
        tabPageMakers()[name] = std::move(maker);
    else
        tabPageMakers().erase(name);
}

std::shared_ptr<ui::View> HVPageRoute::makeTabPage(HVTabPageName name)
{
    auto found = tabPageMakers().find(name);
    return found != tabPageMakers().end() ? found->second() : nullptr;
}

void HVPageRoute::installStack(HVPageStackName name, StackMaker maker)
{
    if (maker)
        pageStackMakers()[name] = std::move(maker);
    else
        pageStackMakers().erase(name);
}

std::vector<std::shared_ptr<HVBaseView>> HVPageRoute::makePageStack(HVPageStackName name)
{
    auto found = pageStackMakers().find(name);
    std::vector<std::shared_ptr<HVBaseView>> pages;
    if (found != pageStackMakers().end())
        pages = found->second();
    // Null pages are dropped and the others keep their order: {a, null, b} becomes {a, b}. A stack
    // of nulls alone therefore counts as not installed.
    std::erase(pages, nullptr);
    if (pages.empty()) {
        HVLogManager::customLogWithFunction(__func__, __LINE__,
            std::string("no pages installed for ") + (name == HVPageStackName::TouchTool ? "the touch tools" : "unknown")
                + "; nothing is opened");
    }
    return pages;
}

void HVPageRoute::installGroupPendency(GroupPendencyMaker maker)
{
    // Unlike in the maps, an empty maker is stored as it is, so makeGroupPendencyView tests it
    // before the call.
    groupPendencyMaker() = std::move(maker);
}

std::shared_ptr<ui::View> HVPageRoute::makeGroupPendencyView(
    const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel)
{
    std::shared_ptr<ui::View> view;
    if (groupPendencyMaker())
        view = groupPendencyMaker()(viewModel);
    if (!view)
        HVLogManager::customLogWithFunction(__func__, __LINE__, "no join-request page installed; nothing is opened");
    return view;
}

void HVPageRoute::reset()
{
    groupPendencyMaker() = nullptr;
    pageMakers().clear();
    tabPageMakers().clear();
    pageStackMakers().clear();
}
