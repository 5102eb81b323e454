#pragma once

#include "platform/im_groups/HVLevelDetailModel.h"
#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/View.h"

#include <memory>
#include <optional>

namespace ui {
class Button;
class Image;
class ImageView;
class Label;
class ScrollView;
}

// "头衔和积分": the logged-in player's own title standing, laid over the
// view that opens it (not a page of the panel navigator): the picture of the
// titles and levels, the player's title points and the numbered rules for
// earning them. The opener adds it with its own bounds as frame and fades it
// in; the page builds itself and asks the platform for the player's
// standing once, on its first move to a superview. The back button fades it
// out and removes it. Main thread.
class HVLevelDetailView : public ui::View {
public:
    static constexpr double kFadeSeconds = 0.33;

    explicit HVLevelDetailView(const ui::Rect& frame);

    // Keeps the model and fills the page from it.
    void setData(const HVLevelDetailModel& data);
    const std::optional<HVLevelDetailModel>& data() const { return m_data; }
    // Fades the page out, then removes it.
    void backEvent();

    // The picture's height for a picture of that size: the available width
    // (the panel's less 110 in a landscape game, less 60 otherwise, both
    // scaled) times the picture's aspect; 0 without a picture or width.
    static double pictureHeightFor(ui::Size pictureSize);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::ImageView>& levelImageView() const { return m_levelImageView; }
    const std::shared_ptr<ui::Button>& coinButton() const { return m_coinButton; }
    const std::shared_ptr<ui::Label>& ruleLabel() const { return m_ruleLabel; }
    double pictureHeight() const { return m_pictureHeight; }

    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void setupUI();
    void requestLevelDetail();
    void pictureArrived(const std::shared_ptr<const ui::Image>& picture);
    static double availableWidth();

    bool m_built = false;
    bool m_requested = false;
    std::optional<HVLevelDetailModel> m_data;
    double m_pictureHeight = 0;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Label> m_imageTitleLabel;
    std::shared_ptr<ui::ImageView> m_levelImageView;
    std::shared_ptr<ui::Label> m_coinTitleLabel;
    std::shared_ptr<ui::Button> m_coinButton;
    std::shared_ptr<ui::Label> m_ruleTitleLabel;
    std::shared_ptr<ui::Label> m_ruleLabel;
};
