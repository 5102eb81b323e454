#pragma once

#include <functional>
#include <memory>

class HVBaseView;

namespace ui {
class View;
}

// Pages that a page of a lower folder pushes although their classes live in
// a higher one (the settings page opens the phone-binding and password
// pages, the user page opens the account pages). The folder that owns a page
// installs its maker by name: the SDK entry does it when it registers, and
// tests do it themselves. Makers are installed explicitly rather than by
// static objects, which a static library may leave out of the program.
// Main thread.
enum class HVPageName {
    AccountManagement, // HVAccountManagementView
    RealNameForm,      // HVRealNameView with its default destination
    RealNameStatus,    // HVRealNameInfoView
    BindPhone,         // HVBindPhoneView with the binding style
    ResetPassword,     // HVResetPasswordView
    Setting,           // HVSettingView
};

// The main panel's tab pages that live in other folders than the main page.
// Their makers return tab pages (HVMainSubPageBaseView); the main page
// stands a plain tab page in for a name with no maker.
enum class HVTabPageName {
    Chat,   // the group-chat tab
    Gift,   // the gift-pack tab
    Coupon, // HVCouponPageView
};

class HVPageRoute {
public:
    // Returns a new page each call; never null.
    using Maker = std::function<std::shared_ptr<HVBaseView>()>;

    // Replaces the maker of the name; an empty maker removes it.
    static void install(HVPageName name, Maker maker);
    // A new page of the name, or null with a log line when no maker is
    // installed (the caller then opens nothing).
    static std::shared_ptr<HVBaseView> makePage(HVPageName name);
    // The same for the main panel's tab pages.
    using TabMaker = std::function<std::shared_ptr<ui::View>()>;
    static void installTab(HVTabPageName name, TabMaker maker);
    // A new tab page of the name, or null (without a log line: the caller
    // has a stand-in) when no maker is installed.
    static std::shared_ptr<ui::View> makeTabPage(HVTabPageName name);

    // Removes every maker.
    static void reset();
};
