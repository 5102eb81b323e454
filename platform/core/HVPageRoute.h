#pragma once

#include <functional>
#include <memory>
#include <vector>

class HVBaseView;

namespace ui {
class View;
}
namespace vendors::im {
class GroupPendencyViewModel;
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

// Stacks of pages a lower folder pushes together, bottom first.
enum class HVPageStackName {
    TouchTool, // the touch tools' home page, with the running point plan's settings page over it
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

    // The same for page stacks: the maker returns the pages bottom first.
    using StackMaker = std::function<std::vector<std::shared_ptr<HVBaseView>>()>;
    static void installStack(HVPageStackName name, StackMaker maker);
    // The pages of the name, or none with a log line when no maker is
    // installed (the caller then opens nothing).
    static std::vector<std::shared_ptr<HVBaseView>> makePageStack(HVPageStackName name);

    // The join-request list of a group, laid over a page: the maker returns
    // the list's view for the view model, not yet added to anything.
    using GroupPendencyMaker
        = std::function<std::shared_ptr<ui::View>(const std::shared_ptr<vendors::im::GroupPendencyViewModel>&)>;
    static void installGroupPendency(GroupPendencyMaker maker);
    // A new list view, or null with a log line when no maker is installed
    // (the caller then opens nothing).
    static std::shared_ptr<ui::View> makeGroupPendencyView(
        const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel);

    // Removes every maker.
    static void reset();
};
