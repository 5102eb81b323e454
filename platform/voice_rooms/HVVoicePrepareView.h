#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/voice_rooms/HVVoiceRoomStateView.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>

// The page between the room list's add button and a new room: it asks the
// server at once whether the user may open voice rooms ("v1/Voice/power")
// and shows the creation form when the answer is 1, else the state view of
// the user's application, whose button applies ("v1/Voice/apply") and then
// asks again. A failed check pops the page while it is still the top page.
// Main thread; make it with std::make_shared.
class HVVoicePrepareView : public HVBaseView, public HVVoiceRoomStateViewDelegate {
public:
    HVVoicePrepareView();

    // The one child shown, the creation form or the state view; null until
    // the first permission reply.
    const std::shared_ptr<ui::View>& showView() const { return m_showView; }

    // The permission check, with the loading indicator on the top window.
    void requestRoomPermissions();
    void showCreateRoomView();
    void showStateRoomViewWithState(int64_t state);
    void voiceRoomStateViewApply(HVVoiceRoomStateView& stateView) override;

protected:
    void layoutSubviews() override;

private:
    void permissionArrived(const nlohmann::json& data);
    void showChild(std::shared_ptr<ui::View> child);
    // Pops the panel navigator when this page is its top page.
    void popWhileOnTop();

    std::shared_ptr<ui::View> m_showView;
    // Replies hold this weakly: the first check starts in the constructor,
    // before the page can hand out a shared pointer to itself.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
