#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

class HVVoiceRoomStateView;

// Told when the state view's button asks to apply (or apply again) for the
// voice-room permission.
class HVVoiceRoomStateViewDelegate {
public:
    virtual ~HVVoiceRoomStateViewDelegate() = default;
    virtual void voiceRoomStateViewApply(HVVoiceRoomStateView&) { }
};

// Where the user's voice-room application stands, by the permission value:
// 0 not applied ("立即申请"), 2 under review (no button), 3 refused
// ("重新申请"); any other value shows empty texts with the button. A back
// button pops the preparation page. Main thread.
class HVVoiceRoomStateView : public ui::View {
public:
    HVVoiceRoomStateView();

    int64_t state() const { return m_state; }
    // Keeps the state and fills the texts and the button from it.
    void setState(int64_t state);
    // Not owned: the preparation page that holds this view.
    HVVoiceRoomStateViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(HVVoiceRoomStateViewDelegate* delegate) { m_delegate = delegate; }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Button>& doneButton() const { return m_doneButton; }

    // Pops the top page of the panel navigator, the preparation page.
    void backEvent();
    // Asks the delegate to apply.
    void doneButtonEvent();

protected:
    void layoutSubviews() override;

private:
    int64_t m_state = 0;
    HVVoiceRoomStateViewDelegate* m_delegate = nullptr;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailTextLabel;
    std::shared_ptr<ui::Button> m_doneButton;
};
