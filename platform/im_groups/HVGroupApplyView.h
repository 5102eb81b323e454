#pragma once

#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

class HVGroupApplyView;
class HVTextView;
class HVTouchDownButton;

// Told when a join request of the page reached the group's managers.
class HVGroupApplyViewDelegate {
public:
    virtual ~HVGroupApplyViewDelegate() = default;
    virtual void groupApplyViewDidSend(HVGroupApplyView&) { }
};

// "申请入群": the join request of a group that admits members only with
// approval, laid over the group card in the card's superview (not a page of
// the panel navigator). The message box starts with "我是" and the player's
// nickname, holds at most 30 characters and shows its count; once edited,
// "发送" needs 3 characters. "发送" acts on touch-down and sends the request
// through HVGroupHelper::applyGroup; it stays disabled while the request
// runs, so one tap makes one request, and again after a success, when the
// page shows "入群申请发送成功！", closes 1.0 s later and then tells its
// delegate. A failure leaves the page open with its text. Main thread;
// make it with std::make_shared.
class HVGroupApplyView : public ui::View {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr int64_t kMaxLength = 30;
    static constexpr int64_t kMinLength = 3;
    static constexpr double kCloseDelaySeconds = 1.0;

    // Builds the page at once; the opener passes its host's bounds.
    explicit HVGroupApplyView(const ui::Rect& frame);

    const std::string& groupId() const { return m_groupId; }
    void setGroupId(const std::string& groupId) { m_groupId = groupId; }
    // Held weakly.
    void setDelegate(const std::weak_ptr<HVGroupApplyViewDelegate>& delegate) { m_delegate = delegate; }

    const std::shared_ptr<HVTextView>& textView() const { return m_textView; }
    const std::shared_ptr<HVTouchDownButton>& sendButton() const { return m_sendButton; }
    const std::shared_ptr<ui::Label>& numbersLabel() const { return m_numbersLabel; }

    // Fades the page out over 0.33 s, then removes it.
    void backEvent();
    void sendButtonEvent();

    void layoutSubviews() override;

private:
    void setupUI();
    void textDidChange();
    // Whether "发送" may be pressed now: not while a request runs, and after
    // the first edit only with enough characters.
    bool canSend() const;
    void requestFinished(bool succeeded);

    std::string m_groupId;
    std::weak_ptr<HVGroupApplyViewDelegate> m_delegate;
    bool m_edited = false;
    bool m_sending = false;
    bool m_sent = false;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::Label> m_captionLabel;
    std::shared_ptr<HVTextView> m_textView;
    std::shared_ptr<ui::Label> m_numbersLabel;
    std::shared_ptr<HVTouchDownButton> m_sendButton;
};
