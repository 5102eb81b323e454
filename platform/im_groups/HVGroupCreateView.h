#pragma once

#include "platform/im_groups/HVGroupCreateAvatar.h"
#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/CollectionView.h"
#include "os/ui/TextField.h"
#include "os/ui/View.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class ScrollView;
class Switch;
}

class HVTextView;

// The group name field: an insertion into a non-empty field is refused when
// the name would pass the limit (UTF-16 units); into an empty field anything
// goes (a pasted long name stays, the server decides). Main thread.
class HVGroupNameTextField : public ui::TextField {
public:
    static constexpr size_t kMaxLength = 10;

    void insertText(const std::string& utf8) override;
};

// "创建群聊": a player group made through the platform, laid over the chat tab
// page (not a page of the panel navigator). The player picks one of six
// stock avatars, names the group (10 characters), introduces it (30) and
// chooses whether it is bound to this game. "创建" needs 3 characters in both
// fields and a bound phone; it sends the avatar as JPEG in Base64, then, once
// the platform answers the new group's id, binds it when asked, writes the
// "groupCreate" marker into the group's local history and opens the group's
// chat page in the creation page's place. "创建" stays disabled while the
// request runs and after a creation, so one tap makes one group. Main
// thread; make it with std::make_shared.
class HVGroupCreateView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr int64_t kIntroductionMaxLength = 30;
    static constexpr size_t kMinLength = 3;
    static constexpr double kChatDelaySeconds = 1.0;
    static constexpr double kRemoveDelaySeconds = 0.4;
    static constexpr size_t kAvatarCount = 6;

    explicit HVGroupCreateView(const ui::Rect& frame);

    // The six stock avatars, made on first use.
    const std::vector<std::shared_ptr<HVGroupCreateAvatar>>& avatars();
    size_t selectedAvatar() const { return m_selectedAvatar; }

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<HVGroupNameTextField>& nameTextField() const { return m_nameTextField; }
    const std::shared_ptr<ui::Label>& nameCountLabel() const { return m_nameCountLabel; }
    const std::shared_ptr<HVTextView>& introductionTextView() const { return m_introductionTextView; }
    const std::shared_ptr<ui::Label>& introductionCountLabel() const { return m_introductionCountLabel; }
    const std::shared_ptr<ui::Button>& createButton() const { return m_createButton; }
    const std::shared_ptr<ui::Button>& helpButton() const { return m_helpButton; }
    const std::shared_ptr<ui::Switch>& bindSwitch() const { return m_bindSwitch; }

    void backEvent();
    void helpButtonEvent();
    void createGroupEvent();
    bool checkBindPhone() const;
    bool canCommit() const;
    void textFieldDidEditingChanged();

    // The "file" value of the creation request: the image as JPEG at quality
    // 1.0, in Base64 broken into lines of 64 characters each ended by CR LF,
    // behind "data:image/jpeg;base64,"; empty when the image gives no JPEG.
    static std::string avatarFileValue(const ui::Image& image);

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void setuNavigationBar();
    void setupUI();
    std::shared_ptr<ui::Label> addCaption(const std::string& text, double size, double alpha);
    void groupCreated(const std::string& groupId);
    void openChat(const std::string& groupId);
    void updateCreateButton();

    bool m_creating = false;
    bool m_created = false;
    size_t m_selectedAvatar = 0;
    std::vector<std::shared_ptr<HVGroupCreateAvatar>> m_avatars;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::Button> m_helpButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Label> m_avatarLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<HVGroupNameTextField> m_nameTextField;
    std::shared_ptr<ui::Label> m_nameCountLabel;
    std::shared_ptr<ui::Label> m_introductionLabel;
    std::shared_ptr<HVTextView> m_introductionTextView;
    std::shared_ptr<ui::Label> m_introductionCountLabel;
    std::shared_ptr<ui::Label> m_bindLabel;
    std::shared_ptr<ui::Label> m_bindTipLabel;
    std::shared_ptr<ui::Switch> m_bindSwitch;
    std::shared_ptr<ui::Button> m_createButton;
};
