#pragma once

#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
}
namespace vendors::im {
class GroupPendencyViewModel;
struct GroupPendencyCellData;
}

// The review page of one join request ("申请审核"), laid over the list: the
// applicant's avatar and name, the request text, and "拒绝" and "同意",
// which hand the request to the view model and close the page. Main thread;
// make it with std::make_shared.
class HVGroupPendencySigleView : public ui::View {
public:
    static constexpr double kFadeSeconds = 0.33;

    explicit HVGroupPendencySigleView(const ui::Rect& frame);

    void setPendencyData(std::shared_ptr<vendors::im::GroupPendencyCellData> data);
    const std::shared_ptr<vendors::im::GroupPendencyCellData>& pendencyData() const { return m_pendencyData; }
    void setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel) { m_viewModel = std::move(viewModel); }
    // Runs after the page handed its request on.
    void setHandledBlock(std::function<void()> block) { m_handled = std::move(block); }

    void acceptEvent();
    void rejectEvent();
    void backEvent();

    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    void layoutSubviews() override;

private:
    void setupUI();
    void answer(bool accept);

    std::shared_ptr<vendors::im::GroupPendencyViewModel> m_viewModel;
    std::shared_ptr<vendors::im::GroupPendencyCellData> m_pendencyData;
    std::function<void()> m_handled;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_rejectButton;
    std::shared_ptr<ui::Button> m_acceptButton;
    bool m_answered = false;
};

// The "拒绝" and "同意" buttons of the join-request pages.
std::shared_ptr<ui::Button> hv_pendencyAnswerButton(bool accept);
