#include "platform/core/HVPageRoute.h"

#include "platform/core/HVBaseView.h"
#include "platform/core/HVLogManager.h"

#include <map>
#include <string>

namespace {

std::map<HVPageName, HVPageRoute::Maker>& pageMakers()
{
    static std::map<HVPageName, HVPageRoute::Maker> makers;
    return makers;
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
    }
    return "unknown";
}

} // namespace

void HVPageRoute::install(HVPageName name, Maker maker)
{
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
    if (!page) {
        HVLogManager::customLogWithFunction(__func__, __LINE__,
            std::string("no page installed for ") + pageRouteName(name) + "; nothing is opened");
    }
    return page;
}

void HVPageRoute::reset()
{
    pageMakers().clear();
}
