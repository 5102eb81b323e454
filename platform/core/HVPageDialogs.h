#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class View;
}

// A page's alert() and confirm() as the SDK shows them, for every web view
// of the SDK (the panel's pages and the in-app browser): the SDK alert
// titled "提示" with the page's message over a dimmed host, "确定" alone for
// an alert, "取消" (NO) and "确定" (YES) for a confirm. A button closes the
// alert and then answers the page; a tap on the backdrop closes it and
// answers as "取消" does (an alert just ends), so the page never waits for
// ever. The page hears exactly one answer whichever way the alert closes.
// Without a host the page goes on at once, a confirm answering NO. Main
// thread.
class HVPageDialogs {
public:
    // Ends the dialog as a tap on its backdrop would, when it is still up:
    // for an owner whose host goes away under it. Safe to call at any time,
    // and more than once.
    using End = std::function<void()>;

    static End runAlert(const std::shared_ptr<ui::View>& host, const std::string& message,
        std::function<void()> completion);
    static End runConfirm(const std::shared_ptr<ui::View>& host, const std::string& message,
        std::function<void(bool)> completion);
};
