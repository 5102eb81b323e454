/*
 * Holds the fixed table of platform API paths with the body form of each, and looks entries up by
 * path. findPlatformPath scans the table that platformPaths builds on its first call. The service
 * uses the result twice: a null entry turns a request into a 404, and the entry's form decides
 * whether the body is opened with the cipher or split as form pairs. A path added here is
 * reachable at once and gets the default reply until the scenario or a model answers it.
 */
#include "tools/standin-server/PlatformPaths.h"

namespace standin {

// The vector is built during the first call, and other threads calling at that moment wait for it;
// afterwards it is only read, so requests need no lock here. The entries are views of string
// literals, which live as long as the program; a view of a temporary string would dangle.
const std::vector<PlatformPath>& platformPaths()
{
    // Written out here rather than shared with the client, so that a path or
    // a form the client gets wrong is answered with 404 or 400.
    static const std::vector<PlatformPath> paths {
        { "v1/Login/autoLogin", PlatformForm::Encrypted },
        { "v1/Login/accountLogin", PlatformForm::Encrypted },
        { "v1/Login/mobileLogin", PlatformForm::Encrypted },
        { "v1/Login/mobileOneLogin", PlatformForm::Encrypted },
        { "v1/Login/mobileOneRegister", PlatformForm::Encrypted },
        { "v1/Login/accountRegister", PlatformForm::Encrypted },
        { "v1/Login/checkUser", PlatformForm::Encrypted },
        { "v1/Login/mobileRegister", PlatformForm::Encrypted },
        { "v1/Login/changeSmsCheck", PlatformForm::Encrypted },
        { "v1/Login/changePasswordSms", PlatformForm::Encrypted },
        { "v1/Login/changePassword", PlatformForm::Encrypted },
        { "v1/Login/changeMobileSmsCheck", PlatformForm::Encrypted },
        { "v1/Login/changeMobile", PlatformForm::Encrypted },
        { "v1/Login/isAdmin", PlatformForm::Encrypted },
        { "v1/Login/getCpsName", PlatformForm::Form },
        { "v1/Login/forceUpdate", PlatformForm::Form },
        { "v1/Toolbox/send", PlatformForm::Encrypted },
        { "v1/Toolbox/setting", PlatformForm::Encrypted },
        { "v1/Toolbox/downBox", PlatformForm::Form },
        { "v1/RealName/check", PlatformForm::Encrypted },
        { "v1/RealName/getRealName", PlatformForm::Encrypted },
        { "v1/RealName/login", PlatformForm::Encrypted },
        { "v1/RealName/out", PlatformForm::Encrypted },
        { "v1/RealName/setTime", PlatformForm::Encrypted },
        { "v1/AltAccount/add", PlatformForm::Encrypted },
        { "v1/AltAccount/list", PlatformForm::Encrypted },
        { "v1/AltAccount/setDefault", PlatformForm::Encrypted },
        { "v1/Role/set", PlatformForm::Encrypted },
        { "v1/Pay/getMoney", PlatformForm::Encrypted },
        { "v1/Pay/index", PlatformForm::Encrypted },
        { "v1/Pay/getTradeNo", PlatformForm::Encrypted },
        { "v1/Remission/getDefault", PlatformForm::Encrypted },
        { "v1/Remission/index", PlatformForm::Encrypted },
        { "v1/Remission/take", PlatformForm::Encrypted },
        { "v1/Coupon/index", PlatformForm::Form },
        { "v1/Coupon/take", PlatformForm::Encrypted },
        { "v1/Gift/index", PlatformForm::Form },
        { "v1/Gift/take", PlatformForm::Encrypted },
        { "v1/Gift/tips", PlatformForm::Form },
        { "v1/game/index", PlatformForm::Form },
        { "v1/Service/index", PlatformForm::Form },
        { "v1/Notice/index", PlatformForm::Form },
        { "v1/Notice/setStatus", PlatformForm::Encrypted },
        { "v1/Tips/welfare", PlatformForm::Form },
        { "v1/DataStream/report", PlatformForm::Encrypted },
        { "v1/ChatTools/gameInfo", PlatformForm::Form },
        { "v1/ChatTools/getGroup", PlatformForm::Encrypted },
        { "v1/ChatTools/updateUser", PlatformForm::Encrypted },
        { "v1/ChatTools/updateGroup", PlatformForm::Encrypted },
        { "v1/ChatTools/takePacketsInfo", PlatformForm::Encrypted },
        { "v1/ChatTools/takePackets", PlatformForm::Encrypted },
        { "v1/ChatTools/packets", PlatformForm::Encrypted },
        { "v1/ChatTools/noticeList", PlatformForm::Form },
        { "v1/ChatTools/deleteGroup", PlatformForm::Encrypted },
        { "v1/ChatTools/sendSystemNotice", PlatformForm::Encrypted },
        { "v1/ChatTools/searchGroup", PlatformForm::Encrypted },
        { "v1/ChatTools/searchUser", PlatformForm::Encrypted },
        { "v1/ChatTools/customGroup", PlatformForm::Encrypted },
        { "v1/ChatTools/rankVs", PlatformForm::Encrypted },
        { "v1/ChatTools/rankExplain", PlatformForm::Form },
        { "v1/Voice/add", PlatformForm::Encrypted },
        { "v1/Voice/list", PlatformForm::Encrypted },
        { "v1/Voice/delete", PlatformForm::Encrypted },
        { "v1/Voice/power", PlatformForm::Encrypted },
        { "v1/Voice/apply", PlatformForm::Encrypted },
        { "v1/MouseClicker/feedback", PlatformForm::Encrypted },
        { "v1/MouseClicker/list", PlatformForm::Encrypted },
        { "v1/MouseClicker/save", PlatformForm::Encrypted },
        { "v1/MouseClicker/delete", PlatformForm::Encrypted },
        { "v1/MouseClicker/config", PlatformForm::Encrypted },
        { "v1/MouseClicker/configSave", PlatformForm::Encrypted },
    };
    // Handed out by reference because findPlatformPath returns pointers into this very vector;
    // with a copy they would dangle.
    return paths;
}

// The match is exact, case included: "v1/game/index" is found, "v1/Game/index" is not, although
// the other groups start with a capital. The caller cuts off the "/sdk/" prefix first.
const PlatformPath* findPlatformPath(std::string_view path)
{
    // Iterating by reference matters, since the address of the element is returned. The first
    // match wins, so a path listed twice would use only its first form.
    for (const PlatformPath& known : platformPaths()) {
        if (known.path == path)
            return &known;
    }
    // PlatformService::handle checks for this null before handleApi, which dereferences the result
    // unchecked.
    return nullptr;
}

} // namespace standin
