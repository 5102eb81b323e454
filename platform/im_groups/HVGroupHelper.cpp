/*
 * Carries out changes to chat groups and their members in two steps: the platform's server is
 * asked first, and only when it agrees is the same change made through the IM SDK. The public
 * methods prepare the parameters and the IM step, and shared helpers chain the two and report one
 * bool to the completion. The operations need a logged-in user; without one they complete with
 * false and send nothing. Joining also needs a bound phone, and the check for it can lead the
 * player to the binding page.
 */
#include "platform/im_groups/HVGroupHelper.h"

#include "platform/account/HVBindPhoneView.h"
#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVGameBaseInfo.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

using GroupHelperCompletion = HVGroupHelper::Completion;

// The one place where a completion is called, so callers may pass an empty one.
void groupHelperComplete(const GroupHelperCompletion& completion, bool succeeded)
{
    if (completion)
        completion(succeeded);
}

// The logged-in user's id; none when no user record exists.
std::optional<std::string> groupHelperUserId()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? std::optional<std::string>(user->userId) : std::nullopt;
}

// The IM step's blocks: success completes with true; failure shows the
// kit's toast and completes with false.
vendors::im::V2TIMSucc groupHelperImSucceeded(const GroupHelperCompletion& completion)
{
    // The capture copies the completion, because the reference passed in is gone by the time the
    // SDK answers.
    return [completion] { groupHelperComplete(completion, true); };
}

vendors::im::V2TIMFail groupHelperImFailed(const GroupHelperCompletion& completion)
{
    return [completion](int code, const std::string& desc) {
        vendors::im::ImKitToast::makeToastError(code, desc);
        groupHelperComplete(completion, false);
    };
}

// Sends a request and, when the server agrees, runs the IM step; any
// refusal or transport failure completes with false (the API client has
// shown its toast).
using GroupHelperRequest = HVRequestTask (*)(const HVParameters&, HVRequestSuccessBlock, HVRequestFailureBlock);
// Exactly one path is taken per answer: agreement hands over to imStep, which must then complete
// by itself, and the other two complete with false here. Nothing undoes the server's change if the
// IM step fails afterwards, so false does not prove that the server is unchanged.
void groupHelperServerThen(GroupHelperRequest request, const HVParameters& parameters, const GroupHelperCompletion& completion,
    std::function<void()> imStep)
{
    (void)request(parameters,
        [completion, imStep = std::move(imStep)](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json&) {
            if (success)
                imStep();
            else
                groupHelperComplete(completion, false);
        },
        [completion](const HVError&) { groupHelperComplete(completion, false); });
}

// Common path of the group's name, game binding and join option. The change comes twice, as server
// parameters and as an IM info record, and the caller must make the two agree.
void groupHelperUpdateInfo(const std::string& groupId, HVParameters parameters, const vendors::im::V2TIMGroupInfo& info,
    const GroupHelperCompletion& completion)
{
    const std::optional<std::string> userId = groupHelperUserId();
    if (!userId) {
        groupHelperComplete(completion, false);
        return;
    }
    // The ids common to these updates come first, then the change's own fields. Renaming group
    // "42" to "Foo" sends userId, groupId "42" and name "Foo".
    HVParameters keys = { { "userId", *userId }, { "groupId", groupId } };
    keys.update(parameters);
    // The info record is copied into the block, since the caller's local one ends long before the
    // server answers.
    groupHelperServerThen(&HVNetworkHelper::requestGroupInfoUpdateWithParameters, keys, completion, [info, completion] {
        vendors::im::V2TIMManager::sharedInstance().setGroupInfo(info, groupHelperImSucceeded(completion), groupHelperImFailed(completion));
    });
}

// The membership operations: the status on the server, then the IM step.
void groupHelperRecordThen(const std::string& groupId, const std::string& userId, const std::string& type,
    const GroupHelperCompletion& completion, std::function<void()> imStep)
{
    // Goes through the public status method, whose bool covers both a refusal and a transport
    // failure, so one test is enough here.
    HVGroupHelper::updateUserStatusAtGroup(groupId, userId, type,
        [completion, imStep = std::move(imStep)](bool agreed) {
            if (agreed)
                imStep();
            else
                groupHelperComplete(completion, false);
        });
}

void groupHelperPushBindPhone()
{
    auto bind = std::make_shared<HVBindPhoneView>();
    bind->setStyle(0);
    // Without a user controller there is no navigator to push onto, and the page is dropped.
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(bind, true);
}

} // namespace

void HVGroupHelper::updateGroupName(const std::string& name, const std::string& groupId, Completion completion)
{
    vendors::im::V2TIMGroupInfo info;
    info.groupID = groupId;
    // Only the id and the changed field are filled in; the other fields keep their defaults.
    info.groupName = name;
    groupHelperUpdateInfo(groupId, { { "name", name } }, info, completion);
}

// Binds the group to a game, or unbinds it when gameId is nullopt: the server is then sent gid
// "0", and the IM record gets no game data.
void HVGroupHelper::updateGroupBindGame(const std::optional<std::string>& gameId, const std::string& groupId,
    Completion completion)
{
    vendors::im::V2TIMGroupInfo info;
    info.groupID = groupId;
    // The binding travels to the IM SDK as text under the "groupdata" key of the group's custom
    // info.
    info.customInfo["groupdata"] = groupDataFor(gameId);
    groupHelperUpdateInfo(groupId, { { "gid", gameId.value_or("0") } }, info, completion);
}

void HVGroupHelper::updateGroupAddOpt(int64_t addOpt, const std::string& groupId, Completion completion)
{
    vendors::im::V2TIMGroupInfo info;
    info.groupID = groupId;
    info.groupAddOpt = static_cast<vendors::im::V2TIMGroupAddOpt>(addOpt);
    // The server knows two words, the IM SDK a number. 2 becomes "FreeAccess" and any other value,
    // such as 1, "NeedPermission", while the SDK receives the number itself.
    groupHelperUpdateInfo(groupId, { { "applyJoinOption", addOpt == 2 ? "FreeAccess" : "NeedPermission" } }, info,
        completion);
}

void HVGroupHelper::deleteGroup(const std::string& groupId, Completion completion)
{
    const std::optional<std::string> userId = groupHelperUserId();
    if (!userId) {
        groupHelperComplete(completion, false);
        return;
    }
    const HVParameters parameters = { { "uid", *userId }, { "groupId", groupId }, { "userId", *userId } };
    // The server must agree before the group is dissolved in the IM SDK, so a refusal leaves the
    // chat group standing.
    groupHelperServerThen(&HVNetworkHelper::requestGroupDistroyWithParameters, parameters, completion, [groupId, completion] {
        vendors::im::V2TIMManager::sharedInstance().dismissGroup(groupId, groupHelperImSucceeded(completion),
            groupHelperImFailed(completion));
    });
}

void HVGroupHelper::joinGroup(const std::string& groupId, Completion completion)
{
    // Differs from applyGroup in the status type and in sending no message; the IM call is the
    // same for both.
    enterGroup(groupId, std::string(), "join", completion);
}

void HVGroupHelper::applyGroup(const std::string& groupId, const std::string& applyMsg, Completion completion)
{
    enterGroup(groupId, applyMsg, "apply", completion);
}

// Shared by joining and applying: type is the status recorded on the server, message is what the
// IM SDK passes along with the request.
void HVGroupHelper::enterGroup(const std::string& groupId, const std::string& message, const std::string& type,
    const GroupHelperCompletion& completion)
{
    const std::optional<std::string> userId = groupHelperUserId();
    if (!userId) {
        groupHelperComplete(completion, false);
        return;
    }
    // Here the alert is the only answer: the completion is not called. A caller that holds state
    // until completion has to check the phone first, as the group card does before it marks itself
    // as joining.
    if (!checkBindPhone(kJoinPhoneMessage))
        return;
    groupHelperRecordThen(groupId, *userId, type, completion, [groupId, message, completion] {
        vendors::im::V2TIMManager::sharedInstance().joinGroup(groupId, message, groupHelperImSucceeded(completion),
            groupHelperImFailed(completion));
    });
}

void HVGroupHelper::quitGroup(const std::string& groupId, Completion completion)
{
    const std::optional<std::string> userId = groupHelperUserId();
    if (!userId) {
        groupHelperComplete(completion, false);
        return;
    }
    // "quit" is recorded for the logged-in player, and the IM SDK's quit call takes only the group
    // id.
    groupHelperRecordThen(groupId, *userId, "quit", completion, [groupId, completion] {
        vendors::im::V2TIMManager::sharedInstance().quitGroup(groupId, groupHelperImSucceeded(completion), groupHelperImFailed(completion));
    });
}

void HVGroupHelper::kinckMemberAtGroup(const std::string& groupId, const std::string& userId, Completion completion)
{
    // A removal needs a logged-in user like every other change: without
    // one nobody could be answerable for it.
    if (!groupHelperUserId()) {
        groupHelperComplete(completion, false);
        return;
    }
    // The recorded userId is that of the member being removed, not of the logged-in player.
    groupHelperRecordThen(groupId, userId, "kicking", completion, [groupId, userId, completion] {
        vendors::im::V2TIMManager::sharedInstance().kickGroupMember(groupId, { userId }, kKickReason,
            [completion](const std::vector<vendors::im::V2TIMGroupMemberOperationResult>& results) {
                // The SDK call can succeed while the removal of a member does not, so the result
                // itself is examined. One id was passed, so the first entry is the one that
                // counts; an empty list counts as failure.
                groupHelperComplete(completion,
                    !results.empty() && results.front().result == vendors::im::V2TIM_GROUP_MEMBER_RESULT_SUCC);
            },
            groupHelperImFailed(completion));
    });
}

// Records a membership status on the server and leaves the IM SDK untouched. The operations above
// use it as their first step, with "join", "apply", "quit" or "kicking" as type.
void HVGroupHelper::updateUserStatusAtGroup(const std::string& groupId, const std::string& userId,
    const std::string& type, Completion completion)
{
    const HVParameters parameters = { { "userId", userId }, { "groupId", groupId }, { "type", type } };
    (void)HVNetworkHelper::requestGroupUserUpdateWithParameters(parameters,
        [completion](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            groupHelperComplete(completion, success);
        },
        [completion](const HVError&) { groupHelperComplete(completion, false); });
}

// Builds the JSON text for a bound game. Id "7" with a current game named "Demo" gives
// {"bindGameId":"7","bindGameName":"Demo"}; no id gives an empty string rather than an empty
// object.
std::string HVGroupHelper::groupDataFor(const std::optional<std::string>& gameId)
{
    if (!gameId || gameId->empty())
        return {};
    // The name is taken from the current game's record and not looked up by id, so gameId is
    // expected to be the current game's. Without a record the name is empty.
    const auto& game = HVGlobal::global().gameInfo();
    const nlohmann::json data = { { "bindGameId", *gameId }, { "bindGameName", game ? game->name : std::string() } };
    return data.dump();
}

bool HVGroupHelper::hasBoundPhone()
{
    const auto& user = HVGlobal::global().userInfo();
    // No user record counts as no phone, which also keeps the pointer from being read when it is
    // null.
    return user && !hv_isEmptyString(user->mobile);
}

// Answers at once and does not wait for the player: false means the alert was the reaction, and
// the action has to be started again after binding.
bool HVGroupHelper::checkBindPhone(const std::string& message)
{
    if (hasBoundPhone())
        return true;
    auto alert = HVAlertHelper::alertWithTitle("温馨提示", message, std::string("等会"), "立即绑定", nullptr,
        [](ui::PopupPresenter& presenter) {
            // The alert is closed before the binding page is pushed, so it does not stay on top of
            // it.
            presenter.dismiss();
            groupHelperPushBindPhone();
        });
    // With no visible window the alert cannot be shown, but the answer is still false.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
    return false;
}
