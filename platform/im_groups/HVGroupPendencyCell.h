#pragma once

#include "os/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}
namespace vendors::im {
struct GroupPendencyCellData;
}

// A row of the join-request list: the applicant's round avatar, name and
// request text, and the accept button ("同意"; "已同意" or "已拒绝",
// disabled, once the request was answered here) as the accessory. The
// button runs the record's row action. Main thread.
class HVGroupPendencyCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGroupPendencyCell";

    HVGroupPendencyCell();
    ~HVGroupPendencyCell() override;

    void fillWithData(const std::shared_ptr<vendors::im::GroupPendencyCellData>& data);
    void agreeClick();
    void prepareForReuse() override;

    const std::shared_ptr<vendors::im::GroupPendencyCellData>& pendencyData() const { return m_pendencyData; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& addWordingLabel() const { return m_addWordingLabel; }
    const std::shared_ptr<ui::Button>& agreeButton() const { return m_agreeButton; }

    void layoutSubviews() override;

private:
    void setupUI();
    void stopObserving();
    void showAnswer();

    std::shared_ptr<vendors::im::GroupPendencyCellData> m_pendencyData;
    std::shared_ptr<ui::ImageView> m_avatarView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_addWordingLabel;
    std::shared_ptr<ui::Button> m_agreeButton;
    int m_acceptedToken = 0;
    int m_rejectedToken = 0;
};
