#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

class TarvoSDKAdParams;
class TarvoSDKRewardAdProxyDelegate;
namespace ui {
class Application;
class View;
class ViewController;
}

// The base of a reward-ad adapter for an ad network. The adapter in use is
// found by name: "TarvoSDKRewardAdProxy_" followed by the Info entry
// "TarvoSDKParams" → "ProxyParams" → the table value of TarvoSDKproxyname,
// looked up among the registered adapter classes. The product registers none,
// so instance() answers null and the facade's ad flow stops before any
// video. This base does nothing (answering YES where a BOOL is asked). Main
// thread.
class TarvoSDKRewardAdProxy {
public:
    using Factory = std::function<std::shared_ptr<TarvoSDKRewardAdProxy>()>;

    virtual ~TarvoSDKRewardAdProxy() = default;

    // The adapter, made by the first call that finds its class and the same
    // object later; null while there is none (the next call looks again).
    static std::shared_ptr<TarvoSDKRewardAdProxy> instance();
    // Adds an adapter class under its full name ("TarvoSDKRewardAdProxy_…").
    static void registerTarvoSDKProxyClass(const std::string& name, Factory factory);
    // Tests only: forgets the adapter made and the classes registered.
    static void forgetTarvoSDKProxyForTesting();

    const std::shared_ptr<TarvoSDKRewardAdProxyDelegate>& delegateTarvoSDKRewardAdProxy() const { return m_delegate; }
    void setDelegateTarvoSDKRewardAdProxy(std::shared_ptr<TarvoSDKRewardAdProxyDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    // Set-up with the zone configuration; the base only logs.
    virtual void doTarvoSDKRewardAdProxyInit(const nlohmann::json& config);
    virtual void showTarvoSDKProxyAdVideo(const std::shared_ptr<TarvoSDKAdParams>& params);

    virtual bool applicationDidFinishLaunchingWithOptions(ui::Application&, const nlohmann::json&) { return true; }
    virtual bool applicationHandleOpenURL(ui::Application&, const std::string&) { return true; }
    virtual bool applicationOpenURLOptions(ui::Application&, const std::string&, const nlohmann::json&) { return true; }
    virtual bool applicationOpenURLSourceApplicationAnnotation(ui::Application&, const std::string&, const std::string&,
        const nlohmann::json&)
    {
        return true;
    }
    virtual void applicationWillResignActive(ui::Application&) {}
    virtual void applicationDidEnterBackground(ui::Application&) {}
    virtual void applicationWillEnterForeground(ui::Application&) {}
    virtual void applicationDidBecomeActive(ui::Application&) {}
    virtual void applicationWillTerminate(ui::Application&) {}

    // Offered to adapters: the controller on top and its view.
    std::shared_ptr<ui::ViewController> getTarvoSDKCurrentViewController();
    std::shared_ptr<ui::View> getTarvoSDKCurrentView();

private:
    std::shared_ptr<TarvoSDKRewardAdProxyDelegate> m_delegate;
};
