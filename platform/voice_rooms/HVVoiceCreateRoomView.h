#pragma once

#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/ui/View.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
}

// The creation form on the preparation page: the user's avatar (the new
// room's cover), the room's name (3 to 10 UTF-16 units, spaces included,
// nothing trimmed) and "创建房间", which registers the room on the platform
// ("v1/Voice/add") and then opens it with the user as its owner. The button
// stays disabled while its request runs, and a reply that comes after the
// form made its room or left the page is dropped, so one form makes at most
// one room. Main thread; make it with std::make_shared.
class HVVoiceCreateRoomView : public ui::View {
public:
    HVVoiceCreateRoomView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::ImageView>& avatarImageview() const { return m_avatarImageview; }
    const std::shared_ptr<ui::TextField>& roomNameTextField() const { return m_roomNameTextField; }
    const std::shared_ptr<ui::Button>& submitButton() const { return m_submitButton; }

    // Pops the top page of the panel navigator, the preparation page.
    void backEvent();
    void submitButtonEvent();
    // Sends the creation request for the name in the field.
    void createVoiceRoom();
    // Opens the room the platform registered, with the user as its owner.
    void createRoomWithRoomId(int64_t roomId, int64_t roomIdShow);
    // The name rule, on every change and when editing ends.
    void textFieldEdittingChanged();
    void textFieldEditingDidEnd();

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void updateSubmitButton();
    void creationArrived(bool success, const nlohmann::json& data);
    // Puts the room screen of the record in that role in the form's place
    // on its page, with the page's bounds, and takes the form away.
    void openRoomScreen(const VoiceRoomInfo& roomInfo, int64_t role);

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_avatarImageview;
    std::shared_ptr<ui::TextField> m_roomNameTextField;
    std::shared_ptr<ui::Button> m_submitButton;
    // A creation request is running.
    bool m_creating = false;
    // The form has made its room.
    bool m_roomMade = false;
};
