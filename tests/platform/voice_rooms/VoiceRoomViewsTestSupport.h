/*
 * Lets voice room views be tested without a room client: a fake model serves lists that the test
 * fills and records what the views ask for, and a fixture supplies the screen, clock, images and
 * window. A test fills the model, puts a view on screen with it, taps, lets time pass and then
 * compares the recorded calls. Nothing moves on its own, since timers follow a manual clock that
 * the test must step. The fixture swaps the process-wide clock and bundle path during setup and
 * puts both back at teardown.
 */
#pragma once

#include "../core/PlatformCoreTestSupport.h"

#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVTakeSeatInvitation.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace voiceroomtest {

// A member as the room client knows it; no avatar URL unless given.
inline std::shared_ptr<vendors::voice_scenario::UserInfo> member(const std::string& id, const std::string& name,
    const std::string& avatar = {})
{
    auto user = std::make_shared<vendors::voice_scenario::UserInfo>();
    user->userId = id;
    user->userName = name;
    user->userAvatar = avatar;
    return user;
}

inline std::shared_ptr<HVAudienceInfoModel> audience(const std::string& id, const std::string& name, int64_t type)
{
    // Each call builds a new entry with its own user object, so two calls with the same id give
    // equal data but different pointers.
    auto entry = std::make_shared<HVAudienceInfoModel>();
    entry->userInfo = member(id, name);
    entry->type = type;
    return entry;
}

// The view model's side as the views see it: lists the test fills, and a
// record of what the views asked for.
class FakeViewsModel : public HVVoiceRoomViewsModel {
public:
    // Handed out by reference, so messages added later show through a reference a view already
    // holds. The two audience lists below are copied on each call, though their entries stay
    // shared.
    std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>>& msgEntityList() override { return messages; }
    std::vector<std::shared_ptr<HVAudienceInfoModel>> getRealMemberAudienceList() override { return audienceList; }
    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> getApplyAudienceList() override { return applyList; }
    std::map<std::string, std::shared_ptr<HVTakeSeatInvitation>>& mTakeSeatInvitationDic() override { return requests; }
    void clickSeatLockWithModel(const std::shared_ptr<HVSeatInfoModel>& seat, bool lock) override
    {
        // Only recorded: the seat itself is left unchanged. Keeping the pointer lets a test check
        // that the very same seat object came back.
        lockRequests.emplace_back(seat, lock);
    }
    void acceptTakeSeatWithIdentier(const std::string& userId) override { accepted.push_back(userId); }

    void addMessage(const std::string& content, const std::string& userName)
    {
        auto entity = std::make_shared<HVVoiceRoomMsgEntity>();
        entity->content = content;
        entity->userName = userName;
        messages.push_back(entity);
    }
    // Fills the apply list but not the request map, which setRequestCount fills; a test that needs
    // both must set both. For id "7" the invitation is "invite-7", so a user id and an invitation
    // id can't be mistaken for each other in what was accepted.
    void addRequest(const std::string& id, const std::string& name, int64_t seatIndex)
    {
        auto row = std::make_shared<HVVoiceApplyInfoModel>();
        row->audience = audience(id, name, HVAudienceInfoModel::TypePending);
        row->invitation = std::make_shared<HVTakeSeatInvitation>();
        row->invitation->identifier = "invite-" + id;
        row->invitation->seatIndex = seatIndex;
        applyList.push_back(row);
    }

    std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>> messages;
    std::vector<std::shared_ptr<HVAudienceInfoModel>> audienceList;
    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> applyList;
    std::map<std::string, std::shared_ptr<HVTakeSeatInvitation>> requests;
    // Pending requests from that many users.
    void setRequestCount(size_t count)
    {
        requests.clear();
        // A count of 3 gives the keys "u0", "u1" and "u2", each with a default invitation; earlier
        // requests are dropped first.
        for (size_t i = 0; i < count; ++i)
            requests["u" + std::to_string(i)] = std::make_shared<HVTakeSeatInvitation>();
    }
    std::vector<std::pair<std::shared_ptr<HVSeatInfoModel>, bool>> lockRequests;
    std::vector<std::string> accepted;
};

// A 375 × 812 screen at scale 2 (design points are points), the SDK's images
// from the assembled bundle and a shown window on the manual clock.
class VoiceRoomViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
        window->setFrame({ 0, 0, 375, 812 });
        window->setBackgroundColor(ui::Color::blackColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Gives work due within the next second its turn while the manual clock and the bundle are
        // still in place.
        runFor(std::chrono::seconds(1));
        window->setHidden(true);
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        foundation::setClock(nullptr);
    }

    void runFor(std::chrono::nanoseconds total)
    {
        using namespace std::chrono_literals;
        // Time moves in whole steps, so 25 ms runs three of them and advances 30 ms. The clock
        // moves before each pass of the loop, so that pass sees the new time.
        for (auto done = 0ns; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }
    // Adds the view to the window at the frame and lays it out.
    template<class ViewClass> std::shared_ptr<ViewClass> shown(std::shared_ptr<ViewClass> view, const ui::Rect& frame)
    {
        view->setFrame(frame);
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
    // A tap at a point of the screen, as a finger makes it.
    static void tapAt(ui::Point point)
    {
        // No time passes between the two phases; an effect that waits on the clock needs runFor
        // afterwards.
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, point, 1);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, point, 2);
    }
    // A tap in the middle of a view.
    static void tapView(const ui::View& view)
    {
        // Starts from the bounds because the conversion expects the view's own coordinates: a 40 ×
        // 20 view placed in the window at (100, 200) has its middle at (20, 10) and is tapped at
        // (120, 210).
        const ui::Rect box = view.bounds();
        tapAt(view.convertPoint({ box.midX(), box.midY() }, nullptr));
    }

    platformtest::ScreenScope m_screen { { 375, 812 }, 2 };
    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<FakeViewsModel> model = std::make_shared<FakeViewsModel>();
};

} // namespace voiceroomtest
