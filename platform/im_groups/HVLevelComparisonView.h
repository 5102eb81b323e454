#pragma once

#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

class HVLevelComparisonCell;

namespace ui {
class Button;
class ImageView;
class ScrollView;
}

// "头衔PK": the title comparison between another member of a chat group
// (the upper card, user 1 of the reply) and the player (the lower card,
// user 2), with a versus picture between them, filled from one request.
// The group chat page lays it over itself and calls setPkUser once; "积分详情"
// lays the player's own title detail page over it; the back button fades it
// out and removes it. Main thread.
class HVLevelComparisonView : public ui::View {
public:
    static constexpr double kFadeSeconds = 0.33;

    explicit HVLevelComparisonView(const ui::Rect& frame);

    // Keeps the member's user id and asks for the comparison.
    void setPkUser(const std::string& pkUser);
    const std::string& pkUser() const { return m_pkUser; }
    void requestComparisonData();
    // Lays the title detail page over this page, fading it in.
    void enterDetailView();
    // Fades the page out, then removes it (with any detail page on it).
    void backEvent();

    const std::shared_ptr<HVLevelComparisonCell>& otherCell() const { return m_otherCell; }
    const std::shared_ptr<HVLevelComparisonCell>& ownCell() const { return m_ownCell; }

    void layoutSubviews() override;

private:
    void setupUI();

    std::string m_pkUser;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::Button> m_detailButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<HVLevelComparisonCell> m_otherCell;
    std::shared_ptr<ui::ImageView> m_versusImageView;
    std::shared_ptr<HVLevelComparisonCell> m_ownCell;
};
