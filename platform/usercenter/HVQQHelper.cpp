/*
 * Builds the two QQ links and hands them to the system. Both join calls follow the same path:
 * check that QQ is installed, build the link, open it, and show a warning that names the step that
 * failed. A result of true means that the link was handed over, not that QQ has shown anything.
 */
#include "platform/usercenter/HVQQHelper.h"

#include "platform/core/HVProgressHUD.h"

#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"

namespace {

constexpr const char* kQQNotInstalled = "请先安装QQ客户端";

// Opens the link when the system can; false when it cannot.
bool openQQLink(const std::string& url)
{
    ui::Application& application = ui::Application::shared();
    if (!application.canOpenURL(url))
        return false;
    application.openURL(url);
    return true;
}

} // namespace

bool HVQQHelper::isInstalledQQ()
{
    return ui::Application::shared().canOpenURL("mqq://");
}

std::string HVQQHelper::conversationURL(const std::string& number)
{
    // Only the number is escaped; the rest is fixed text. For example, "12&a=b" goes in as
    // "12%26a%3Db" and stays one uin value.
    return "mqq://im/chat?chat_type=wpa&uin=" + foundation::percentEncodedQueryComponent(number)
        + "&version=1&src_type=web";
}

std::string HVQQHelper::groupURL(const std::string& group, const std::string& key)
{
    return "mqqapi://card/show_pslcard?src_type=internal&version=1&uin="
        + foundation::percentEncodedQueryComponent(group)
        + "&key=" + foundation::percentEncodedQueryComponent(key)
        + "&card_type=group&source=external&jump_from=webapi";
}

bool HVQQHelper::joinQQConversationWithNumber(const std::string& number)
{
    if (!isInstalledQQ()) {
        HVProgressHUD::hv_showWarn(kQQNotInstalled, nullptr);
        return false;
    }
    if (openQQLink(conversationURL(number)))
        return true;
    HVProgressHUD::hv_showWarn("无法打开QQ会话", nullptr);
    return false;
}

bool HVQQHelper::joinGroup(const std::string& group, const std::string& key)
{
    if (!isInstalledQQ()) {
        HVProgressHUD::hv_showWarn(kQQNotInstalled, nullptr);
        return false;
    }
    // This second check can still fail after the first has passed, because the installed test asks
    // about another scheme than the one this link uses.
    if (openQQLink(groupURL(group, key)))
        return true;
    HVProgressHUD::hv_showWarn("无法加入QQ群", nullptr);
    return false;
}
