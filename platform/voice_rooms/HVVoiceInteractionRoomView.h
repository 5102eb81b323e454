#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/voice_rooms/HVVoiceMenuView.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vendors::voice_scenario {
class VoiceRoomClient;
}

namespace ui {
class Button;
class Label;
class PageControl;
class PopupPresenter;
}

class HVVoiceAnchorView;
class HVVoiceAudienceListView;
class HVVoiceLinkStateView;
class HVVoiceMenuItem;
class HVVoiceRoomMessageView;
class HVVoiceRoomViewModel;
class VoiceRoomInfo;

// The page of one voice room: the owner's header, seats 1 to 12 on two
// pages of a grid with its upright page indicator, the seat count, the
// audience strip, the room's messages, the exit button and the menu. The
// room's logic is its view model's, which the screen makes, owns and answers
// as delegate; the screen draws, opens the sheets and bottom panels the
// model asks for, and leaves the page when the model says so (an owner's
// room is first deleted on the platform). While the audio room's link is
// down a line under the seat count says so, with a button to try again once
// the room client gave up: a toast alone would fade and leave a room that
// looks whole and is silent.
//
// The room list pushes it on the panel navigator; the creation form puts it
// in its own place on the preparation page. Make it with
// roomViewWithRoomInfo. Main thread.
class HVVoiceInteractionRoomView final : public HVBaseView,
                                         public HVVoiceRoomViewModelDelegate,
                                         public HVVoiceMenuViewDelegate,
                                         private ui::CollectionViewDataSource,
                                         private ui::CollectionViewDelegate {
public:
    using VoiceRoomClient = vendors::voice_scenario::VoiceRoomClient;

    static constexpr int64_t kSeatPages = 2;

    // A screen for the room record in that role (0 the owner, who creates
    // the room; 1 a member, who enters it) with that audio quality, over the
    // shared voice-room client, or over the given one (a test's device). The
    // room is being created or entered when it returns; the caller sizes
    // and shows the screen.
    static std::shared_ptr<HVVoiceInteractionRoomView> roomViewWithRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo,
        int64_t role, int64_t toneQuality);
    static std::shared_ptr<HVVoiceInteractionRoomView> roomViewWithRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo,
        int64_t role, int64_t toneQuality, VoiceRoomClient& voiceRoom);

    // Use roomViewWithRoomInfo; public for std::make_shared.
    HVVoiceInteractionRoomView();
    ~HVVoiceInteractionRoomView() override;

    const std::shared_ptr<VoiceRoomInfo>& roomInfo() const { return m_roomInfo; }
    int64_t role() const { return m_role; }
    int64_t toneQuality() const { return m_toneQuality; }
    const std::shared_ptr<HVVoiceRoomViewModel>& viewModel() const { return m_viewModel; }

    const std::shared_ptr<ui::Button>& exitButton() const { return m_exitButton; }
    const std::shared_ptr<HVVoiceAnchorView>& anchorView() const { return m_anchorView; }
    const std::shared_ptr<ui::Label>& onSeatLabel() const { return m_onSeatLabel; }
    const std::shared_ptr<HVVoiceAudienceListView>& audienceListView() const { return m_audienceListView; }
    const std::shared_ptr<ui::CollectionView>& seatCollectionView() const { return m_seatCollectionView; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<HVVoiceRoomMessageView>& messageView() const { return m_messageView; }
    const std::shared_ptr<HVVoiceMenuView>& menuView() const { return m_menuView; }
    // The line under the seat count while the audio room's link is down;
    // hidden while it stands.
    const std::shared_ptr<HVVoiceLinkStateView>& linkStateView() const { return m_linkStateView; }
    // The last panel of each kind opened; each keeps its panel after it
    // closes.
    const std::shared_ptr<ui::PopupPresenter>& applyPopup() const { return m_applyPopup; }
    const std::shared_ptr<ui::PopupPresenter>& invitationPopup() const { return m_invitationPopup; }
    const std::shared_ptr<ui::PopupPresenter>& voiceEffectPopup() const { return m_voiceEffectPopup; }

    // Leaves the room through the view model, without asking.
    void exitButtonEvent();
    // The menu's entries for the current role and seat.
    std::vector<std::shared_ptr<HVVoiceMenuItem>> getMenuItems() const;
    // The owner's leaving: deletes the room on the platform with the loading
    // HUD up, then runs the completion whatever the answer.
    void destroyVoiceRoomHandler(std::function<void()> completion);

    // HVVoiceRoomViewModelDelegate. changeRoomWithRoomInfo and stopPlayBGM
    // keep the base's empty answers: the header and the total keep the
    // record the screen was made with, and the room plays no music.
    void popToPrevious() override;
    void refreshAnchorInfos() override;
    void onAnchorMute(bool isMute) override;
    void onSeatMute(bool isMute) override;
    void refreshMsgView() override;
    void recoveryVoiceSetting() override;
    void audienceListRefresh() override;
    void audiceneListWithShow(bool show) override;
    void refreshTakeInvitations() override;
    void refreshAudioLink() override;
    void showMessage(const std::string& message) override;
    void showActionSheetTitle(const std::string& title, const std::string& message,
        const std::vector<std::string>& actionTitles, const std::vector<ui::Color>& actionTitleColors,
        std::function<void(int64_t index)> action) override;
    void showAudienceAlertSeat(const std::shared_ptr<HVSeatInfoModel>& seat) override;

    // HVVoiceMenuViewDelegate.
    void menuViewClickItem(HVVoiceMenuView& menuView, const std::shared_ptr<HVVoiceMenuItem>& item) override;

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    void constructViewHierarchy();
    void setUp(std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role, int64_t toneQuality,
        std::shared_ptr<HVVoiceRoomViewModel> viewModel);
    // Counts the taken seats and shows the count.
    void recountSeats();
    // The seat grid's height: two rows of cells with their spacing.
    double seatGridHeight() const;
    // A bottom panel of the panel's width and the panels' height over this
    // screen.
    std::shared_ptr<ui::PopupPresenter> showBottomPanel(std::shared_ptr<ui::View> panel, ui::Size size);
    // Pops the top page of the panel navigator after telling the room list.
    static void leavePage();

    std::shared_ptr<VoiceRoomInfo> m_roomInfo;
    int64_t m_role = 0;
    int64_t m_toneQuality = 0;
    std::shared_ptr<HVVoiceRoomViewModel> m_viewModel;
    std::shared_ptr<ui::Button> m_exitButton;
    std::shared_ptr<HVVoiceAnchorView> m_anchorView;
    std::shared_ptr<ui::Label> m_onSeatLabel;
    std::shared_ptr<HVVoiceAudienceListView> m_audienceListView;
    std::shared_ptr<ui::CollectionView> m_seatCollectionView;
    std::shared_ptr<ui::PageControl> m_pageControl;
    std::shared_ptr<HVVoiceRoomMessageView> m_messageView;
    std::shared_ptr<HVVoiceMenuView> m_menuView;
    std::shared_ptr<HVVoiceLinkStateView> m_linkStateView;
    std::shared_ptr<ui::PopupPresenter> m_applyPopup;
    std::shared_ptr<ui::PopupPresenter> m_invitationPopup;
    std::shared_ptr<ui::PopupPresenter> m_voiceEffectPopup;
};
