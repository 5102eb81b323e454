/*
 * Picks the adapter named in the app's Info, makes it through its registered factory and keeps it
 * for later calls. A class has to be registered before the instance() call that is to find it. The
 * remaining methods are the base's defaults and helpers for adapters.
 */
#include "channel/pay/TarvoSDKRewardAdProxy.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKTopController.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/ViewController.h"

#include <map>

namespace {

struct ProxySlot {
    // The adapter classes by full name; the product lists none.
    std::map<std::string, TarvoSDKRewardAdProxy::Factory> classes;
    // Stays null if a factory returns null, so the next instance() call runs the factory again.
    std::shared_ptr<TarvoSDKRewardAdProxy> proxy;
};

ProxySlot& slot()
{
    // Built on first use, so a registration made during static initialisation of another source
    // file also finds it ready.
    static ProxySlot slot;
    return slot;
}

std::string configuredName()
{
    // This copy must live until the name is built, since `value` points into it. A missing or
    // non-object level leaves `value` null.
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    const nlohmann::json* value = nullptr;
    if (params.is_object() && params.contains("ProxyParams") && params["ProxyParams"].is_object()) {
        const nlohmann::json& proxy = params["ProxyParams"];
        auto found = proxy.find(tarvoSDKStr("TarvoSDKproxyname"));
        if (found != proxy.end())
            value = &*found;
    }
    return "TarvoSDKRewardAdProxy_" + tarvoSDKTextForm(value);
}

} // namespace

std::shared_ptr<TarvoSDKRewardAdProxy> TarvoSDKRewardAdProxy::instance()
{
    ProxySlot& current = slot();
    if (current.proxy)
        return current.proxy;
    const std::string name = configuredName();
    auto found = current.classes.find(name);
    // An empty factory counts as not registered, because calling an empty std::function throws.
    if (found == current.classes.end() || !found->second) {
        foundation::systemLog("TarvoSDK " + name + " not exist");
        return nullptr;
    }
    foundation::systemLog("TarvoSDK " + name + " exist");
    current.proxy = found->second();
    return current.proxy;
}

void TarvoSDKRewardAdProxy::registerTarvoSDKProxyClass(const std::string& name, Factory factory)
{
    // Registering a name again replaces its factory, but an adapter already made stays in use.
    slot().classes[name] = std::move(factory);
}

void TarvoSDKRewardAdProxy::forgetTarvoSDKProxyForTesting()
{
    slot() = ProxySlot();
}

void TarvoSDKRewardAdProxy::doTarvoSDKRewardAdProxyInit(const nlohmann::json&)
{
    foundation::systemLog("TarvoSDK doTarvoSDKRewardAdProxyInit");
}

void TarvoSDKRewardAdProxy::showTarvoSDKProxyAdVideo(const std::shared_ptr<TarvoSDKAdParams>&)
{
}

std::shared_ptr<ui::ViewController> TarvoSDKRewardAdProxy::getTarvoSDKCurrentViewController()
{
    return tarvoSDKTopViewController();
}

std::shared_ptr<ui::View> TarvoSDKRewardAdProxy::getTarvoSDKCurrentView()
{
    std::shared_ptr<ui::ViewController> controller = getTarvoSDKCurrentViewController();
    return controller ? controller->view() : nullptr;
}
