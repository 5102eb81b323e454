/*
 * Takes a room name, asks the platform for a room and, on success, swaps itself for the room
 * screen on the same parent view. Control runs from submitButtonEvent through createVoiceRoom and
 * the reply handlers to creationArrived, then to createRoomWithRoomId and openRoomScreen.
 * m_creating covers the time a request is running and m_roomMade the time after a room exists;
 * together with the name they decide whether the button is enabled, so updateSubmitButton follows
 * changes to them.
 */
#include "platform/voice_rooms/HVVoiceCreateRoomView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/voice_rooms/HVVoiceFormParts.h"
#include "platform/voice_rooms/HVVoiceInteractionRoomView.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// The owner's role on the room screen.
constexpr int64_t kVoiceOwnerRole = 0;

// Names of 3 to 10 UTF-16 units.
bool isVoiceRoomNameAllowed(const std::string& name)
{
    // Counted in UTF-16 units, not bytes: "语音房" is 9 bytes in UTF-8 but 3 units, so it passes. A
    // character outside the basic plane, such as most emoji, counts as 2. Lengths 3 and 10 pass, 2
    // and 11 do not.
    const size_t length = hvLength(name);
    return length > 2 && length < 11;
}

// A reply value taken as text and read as an integer.
int64_t voiceReplyInteger(const nlohmann::json& value)
{
    // strtoll raises no error: "12ab" gives 12, text that does not start with a number gives 0,
    // and a number out of range gives the nearest limit.
    return std::strtoll(hv_descriptionOf(value).c_str(), nullptr, 10);
}

} // namespace

HVVoiceCreateRoomView::HVVoiceCreateRoomView()
{
    setupUI();
}

// Runs inside the constructor, where weak_from_this() is still empty, so the handlers here capture
// the plain pointer.
void HVVoiceCreateRoomView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("创建语音房间");
    m_avatarImageview = std::make_shared<ui::ImageView>();
    m_avatarImageview->setCornerRadius(dp(30));
    m_avatarImageview->setClipsToBounds(true);
    // The avatar is read once, when the form is built. The creation request and the room record
    // read the user again, so a later avatar change reaches them but not this picture.
    const auto& user = HVGlobal::global().userInfo();
    ui::ImageLoader::shared().setImage(*m_avatarImageview, user ? user->avatar : std::string(),
        hv_imagePathForResource("hv_suspension_icon"));

    m_roomNameTextField = hv_voiceTextField("请输入您的房间名(3~10个字符)");
    m_roomNameTextField->setAccessibilityIdentifier("voiceCreateRoom.name");
    m_roomNameTextField->setTextAlignment(ui::TextAlignment::Center);
    m_roomNameTextField->setReturnKeyType(ui::ReturnKeyType::Done);
    // Blank views of equal width on both sides keep long text off the edges without shifting the
    // centered name.
    m_roomNameTextField->setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(40))));
    m_roomNameTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
    m_roomNameTextField->setRightView(std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(40))));
    m_roomNameTextField->setRightViewMode(ui::TextFieldViewMode::Always);
    m_roomNameTextField->setTextDidChangeHandler([this](ui::TextField&) { textFieldEdittingChanged(); });
    m_roomNameTextField->setDidEndEditingHandler([this](ui::TextField&) { textFieldEditingDidEnd(); });
    // The return key only ends editing; it does not submit the form.
    m_roomNameTextField->setShouldReturnHandler([](ui::TextField& field) {
        field.resignFirstResponder();
        return true;
    });

    m_submitButton = std::make_shared<ui::Button>();
    m_submitButton->setTitle("创建房间");
    m_submitButton->setTitleFont(hv_regularFontOfSize(14));
    // A plain button's title is white.
    m_submitButton->setTitleColor(ui::Color::whiteColor());
    if (auto enabled = hv_imageWithColor(hv_themeColor()))
        m_submitButton->setBackgroundImage(*enabled);
    if (auto disabled = hv_imageWithColor(hv_colorWithColor(hv_themeColor(), 0.5)))
        m_submitButton->setBackgroundImage(*disabled, ui::ControlState::Disabled);
    m_submitButton->setCornerRadius(dp(20));
    m_submitButton->setClipsToBounds(true);
    // No name has been checked yet. From here on only updateSubmitButton enables the button.
    m_submitButton->setEnabled(false);
    m_submitButton->addTouchUpInsideAction([this](ui::Button&) { submitButtonEvent(); });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_avatarImageview, m_roomNameTextField, m_submitButton })
        addSubview(view);
}

void HVVoiceCreateRoomView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    // Each frame starts from the bottom of the one above, so the order matters. At a scale of 1
    // the back button ends at 50, the avatar spans 76 to 136, the name field 166 to 206 and the
    // submit button 256 to 296.
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, width);
    m_avatarImageview->setFrame(ui::Rect((width - dp(60)) / 2, m_backButton->frame().maxY() + dp(26), dp(60), dp(60)));
    m_roomNameTextField->setFrame(
        ui::Rect((width - dp(260)) / 2, m_avatarImageview->frame().maxY() + dp(30), dp(260), dp(40)));
    m_submitButton->setFrame(
        ui::Rect((width - dp(120)) / 2, m_roomNameTextField->frame().maxY() + dp(50), dp(120), dp(40)));
}

void HVVoiceCreateRoomView::updateSubmitButton()
{
    // The flags are tested along with the name because the field can still be edited while a
    // request runs; a valid name alone would enable the button again.
    m_submitButton->setEnabled(!m_creating && !m_roomMade && isVoiceRoomNameAllowed(m_roomNameTextField->text()));
}

void HVVoiceCreateRoomView::textFieldEdittingChanged()
{
    updateSubmitButton();
}

void HVVoiceCreateRoomView::textFieldEditingDidEnd()
{
    updateSubmitButton();
}

void HVVoiceCreateRoomView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVVoiceCreateRoomView::submitButtonEvent()
{
    createVoiceRoom();
}

void HVVoiceCreateRoomView::createVoiceRoom()
{
    // One request at a time, and none once the room is made: each success
    // would start another room in the room client.
    if (m_creating || m_roomMade)
        return;
    // Set before the request goes out: if a reply came during the call itself, setting it
    // afterwards would leave the form blocked.
    m_creating = true;
    updateSubmitButton();
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") }, { "name", m_roomNameTextField->text() },
        { "cover", user ? user->avatar : std::string() } };
    // The reply handlers must not keep a closed form alive; once it is gone, lock() gives null and
    // the reply is dropped. The pointer is typed as ui::View, hence the cast back, which holds
    // because it was taken from this object.
    std::weak_ptr<ui::View> weakForm = weak_from_this();
    (void)HVNetworkHelper::requestVoiceRoomCreateWithParameters(parameters,
        [weakForm](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (auto form = std::static_pointer_cast<HVVoiceCreateRoomView>(weakForm.lock()))
                form->creationArrived(success, data);
        },
        [weakForm](const HVError&) {
            // A failed request ends in creationArrived too, since that is where m_creating is
            // cleared. The empty object only fills the parameter.
            if (auto form = std::static_pointer_cast<HVVoiceCreateRoomView>(weakForm.lock()))
                form->creationArrived(false, nlohmann::json::object());
        });
}

void HVVoiceCreateRoomView::creationArrived(bool success, const nlohmann::json& data)
{
    m_creating = false;
    // A form that has left its page opens no room.
    const bool onPage = superview() != nullptr;
    // Both keys are checked before they are read, because operator[] on a const json object is
    // undefined for a missing key. is_object() also covers a reply whose data is null or an array.
    if (success && onPage && data.is_object() && data.contains("roomId") && data.contains("roomIdShow")) {
        createRoomWithRoomId(voiceReplyInteger(data["roomId"]), voiceReplyInteger(data["roomIdShow"]));
        return;
    }
    // A refusal or a failure (the API client has said why), or a reply
    // without the ids: the form stays for another try.
    updateSubmitButton();
}

void HVVoiceCreateRoomView::createRoomWithRoomId(int64_t roomId, int64_t roomIdShow)
{
    const auto& user = HVGlobal::global().userInfo();
    VoiceRoomInfo roomInfo(roomId, user ? user->userId : std::string(), kVoiceRoomMemberCount);
    roomInfo.ownerName = user ? user->safeNickName() : std::string();
    roomInfo.coverUrl = user ? user->avatar : std::string();
    roomInfo.roomName = m_roomNameTextField->text();
    roomInfo.needRequest = true;
    roomInfo.room_id_show = roomIdShow;
    // Set before the screen opens, so that any later createVoiceRoom call on this form returns at
    // once.
    m_roomMade = true;
    updateSubmitButton();
    openRoomScreen(roomInfo, kVoiceOwnerRole);
}

void HVVoiceCreateRoomView::openRoomScreen(const VoiceRoomInfo& roomInfo, int64_t role)
{
    // The form stays alive to the end of this call: its page may hold it
    // only as a subview.
    const std::shared_ptr<ui::View> form = shared_from_this();
    // Taken now, because removeFromSuperview below cuts the link to the page.
    const std::shared_ptr<ui::View> page = superview() ? superview()->shared_from_this() : nullptr;
    // The screen gets its own copy of the record; the caller's is a local variable that ends with
    // createRoomWithRoomId.
    auto screen = HVVoiceInteractionRoomView::roomViewWithRoomInfo(std::make_shared<VoiceRoomInfo>(roomInfo), role,
        kVoiceRoomToneQuality);
    if (page) {
        // The frame comes first, since the next line moves the pointer away and leaves it null.
        screen->setFrame(page->bounds());
        page->addSubview(std::move(screen));
    }
    setAlpha(0);
    removeFromSuperview();
}
